// Block-wise import of a text file into a multi-line entry field.
#include "wizard/mle_import.h"

namespace {
const int import_buffer_size = 1024;
}

void import_text(HWND mle, FILE* file) {
  char buffer[import_buffer_size];
  WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(import_buffer_size));
  IPT insertion_point = -1;  // the end; each import moves it behind the new text
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
    WinSendMsg(mle, MLM_IMPORT, MPFROMP(&insertion_point), MPFROMLONG(count));
}
