// The room a set of packages takes once unpacked, from their archives' file headers.
#pragma once

// Bytes that the file entries of the selected packages take on `drive` (a letter) when
// "USERDIR" stands for `user_dir`: each file rounded up to whole allocation units of
// `unit` bytes. Names without a drive land on the install drive root's drive. Reads only
// headers; repositions the own executable stream like every archive walk.
double selected_unpacked_bytes(const char* user_dir, char drive, unsigned long unit);
