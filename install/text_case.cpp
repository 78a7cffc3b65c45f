#include "install/text_case.h"

#include <cctype>
#include <cstring>

static int upper(char c) { return toupper((unsigned char)c); }

int compare_no_case(const char* a, const char* b) {
  for (;; a++, b++) {
    int d = upper(*a) - upper(*b);
    if (d != 0 || *a == '\0') return d;
  }
}

bool contains_no_case(const char* text, const char* part) {
  size_t n = strlen(part);
  for (; ; text++) {
    size_t i = 0;
    while (i < n && text[i] != '\0' && upper(text[i]) == upper(part[i])) i++;
    if (i == n) return true;
    if (*text == '\0') return false;
  }
}
