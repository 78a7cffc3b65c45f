// The installer payload behind the program image: the setup header and one package
// archive per package, found by searching the own executable for their markers.
#pragma once

// The two marker texts in letter-nibble form (every byte as two letters 'A' + high
// nibble, 'A' + low nibble), so that the plain markers occur only in the payload.
extern const char* const header_marker_nibbles;    // the setup header marker
extern const char* const package_marker_nibbles;   // the package marker, without its number

// Decodes a letter-nibble text into a new heap string of half its length (a last
// unpaired letter is ignored). The caller frees it.
char* decode_marker(const char* nibbles);

// File offset of the first occurrence of `marker` in the own executable stream, or -1.
long find_marker(const char* marker);

// Parses the setup header into the installer state. Returns 1 when the header's '~'
// closed it with all fields up to the package count, 0 otherwise. Ends the process
// (exit code 2) when the header marker is missing.
int load_setup_header();

// Positions the own executable stream at the first byte of package `package`'s archive
// and sets the package state. Returns 1; 0 after telling the user when the package
// marker is missing (a damaged installer): the caller ends its work as failed.
int locate_package(int package);
