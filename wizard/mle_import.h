// Block-wise import of a text file into a multi-line entry field.
#pragma once

#include "platform/os2.h"
#include "platform/crt.h"

// Reads the open file to its end in blocks of 1024 bytes and appends each block to the
// MLE at its insertion point (CR LF text, the MLE's default import format).
void import_text(HWND mle, FILE* file);
