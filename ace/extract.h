// The extraction driver: walks one located package archive and writes its file entries
// through file output, or unpacks one named file of package 0 for the wizard.
#pragma once

enum { DESTINATION_PATH_MAX = 511 };

// Clears the archive reader's, the decompressor's and the driver's state before a
// package walk (after locate_package, before extract_package).
void reset_extraction_state();

// Extracts every file entry of the located package (entry_name null), or only the file
// entries whose destination path equals entry_name, compared without regard to case.
// The outcome is in the installer state: installation state, failure kind, files.
void extract_package(const char* entry_name);

// Makes the boot drive's root the current drive and directory.
void change_to_boot_root();

// Unpacks one file of package 0 into the boot drive's root for the wizard's own use.
void extract_wizard_file(const char* name);

// Decodes the current entry into an open handle, then tests its data CRC. Returns the
// number of bytes written.
unsigned long write_entry(int handle);
// Decodes the current entry without writing it (keeps a solid dictionary in step),
// then tests its data CRC.
void verify_entry();
