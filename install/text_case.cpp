/*
 * Compares texts letter by letter through toupper. compare_no_case is the prefix form with no
 * length limit, so it stops at the first difference or at a shared terminator.
 */
#include "install/text_case.h"

#include <cctype>
#include <cstring>

static int upper(char c) { return toupper((unsigned char)c); }

int compare_no_case(const char* a, const char* b) { return compare_prefix_no_case(a, b, (size_t)-1); }

int compare_prefix_no_case(const char* a, const char* b, size_t n) {
  for (; n > 0; a++, b++, n--) {
    int d = upper(*a) - upper(*b);
    if (d != 0 || *a == '\0') return d;
  }
  return 0;
}

bool contains_no_case(const char* text, const char* part) {
  size_t n = strlen(part);
  for (; ; text++) {
    size_t i = 0;
    while (i < n && text[i] != '\0' && upper(text[i]) == upper(part[i])) i++;
    // An empty part matches at once.
    if (i == n) return true;
    if (*text == '\0') return false;
  }
}
