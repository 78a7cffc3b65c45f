// The wizard's pages (index = current page index, dialog id = 330 + index) and the
// controls that the dialog procedure touches.
#pragma once

#include "platform/os2.h"

enum WizardPage {
  PAGE_NOTICE = -1,
  PAGE_WELCOME = 0,
  PAGE_LICENCE = 1,
  PAGE_INSTALLATION_TYPE = 6,
  PAGE_DESTINATION = 7,
  PAGE_DRIVER_OPTIONS = 8,
  PAGE_CONFIRMATION = 9,
  PAGE_PROGRESS = 10,
  PAGE_COMPLETION = 11,
};

enum WizardControl {
  ID_EXIT = 258,
  ID_RULE = 348,
  ID_TITLE = 349,
  ID_TEXT1 = 356,
  ID_TEXT2 = 357,
  ID_TEXT3 = 358,
  ID_VIEW_README = 359,
  ID_LICENCE_TEXT = 360,
  ID_LICENCE_AGREE = 361,
  ID_CHOICE1 = 362,          // express / activate driver / reboot now
  ID_CHOICE2 = 363,          // custom / leave driver
  ID_DIRECTORY_LIST = 366,
  ID_DESTINATION = 367,
  ID_DRIVE_LIST = 368,
  ID_REBOOT_LATER = 368,     // the completion page
  ID_PROGRESS_SLIDER = 369,
  ID_BACK = 370,
  ID_NEXT = 371,
  ID_REBOOT_GROUP = 373,     // the completion page
  ID_LAYOUT_FIRST = 355,     // the page layout moves the controls 355..373
  ID_LAYOUT_LAST = 373,
  ID_WINDOW_ICON = 261,
  ID_DIRECTORY_ICON = 381,
};

// Messages of the worker threads to the current page window.
enum {
  WM_INSTALL_PROGRESS = WM_USER,
  WM_INSTALL_FINISHED = WM_USER + 1,
  WM_VIEWER_CLOSED = WM_USER + 2,
};

// Lays the page out for the side picture of the setup header (WM_INITDLG).
void layout_page(HWND page);

// The page contents of WM_INITDLG, after the common steps.
void init_page_contents(HWND page);

// The completion page: the outcome, and the restart only after a completed installation.
void init_completion(HWND page);
bool restart_offered();

// The work of the welcome page that every installation needs: the product package
// selected, and the display detection with its notice.
void select_product_packages();
void detect_display();
// Starts the installation thread; it reports to the current page window.
void start_installation();
// Ends the install log's section with "<End>" unless the removal already closed it.

// The directory of an express installation: "C:\QVX" on the boot drive.
enum { EXPRESS_PATH_SIZE = 8 };
void express_destination(char* path);

// Next, Back and Exit.
void wizard_next(HWND page);
void wizard_back(HWND page);
void wizard_exit(HWND page);

// The welcome page's button: shows the readme in the text viewer.
void view_readme(HWND page);

// The worker threads' messages.
void show_install_progress(HWND page);
void install_finished(HWND page);
void viewer_closed(HWND page);
