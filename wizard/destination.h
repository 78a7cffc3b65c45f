// The destination page: a drive list of drives with room for the product, a container
// of the subdirectories of the browse path, and the entry field with the directory
// that the installation will use.
#pragma once

#include "platform/os2.h"

enum { BROWSE_PATH_SIZE = 400, MAX_LISTED_DRIVES = 24, MIN_DRIVE_FREE_MB = 15 };

// The directory whose subdirectories the container lists; kept for the whole run.
extern char browse_path[BROWSE_PATH_SIZE];
// The drive number (1 = A) of each item of the drive list, in list order.
extern int drive_number_table[MAX_LISTED_DRIVES];
// The destination as the user last left it on the page (Next or Back); empty until
// then. A later visit shows it again instead of the previous installation's directory.
extern char typed_destination[BROWSE_PATH_SIZE];

// A record of the directory container: the standard record and the installer's own
// two fields.
struct DirectoryRecord {
  RECORDCORE core;
  HPOINTER icon;
  PSZ name;
};

void setup_directory_container(HWND container);
void fill_directory_container(HWND container);
void clear_directory_container(HWND container);

// The three points at which the wizard hands the page to this part.
void destination_page_init(HWND page);
void destination_drive_change(HWND page);
void destination_activate(HWND page, PNOTIFYRECORDENTER activation);

// Keeps the entry field's text as the typed destination (on leaving the page).
void remember_typed_destination(HWND page);
