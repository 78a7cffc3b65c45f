// Letter-case helpers for the 8-bit texts of paths and CONFIG.SYS lines (ASCII letters
// only, as the installer's texts are).
#pragma once

#include <cstddef>

// <0, 0 or >0 as the two texts compare without regard to case.
int compare_no_case(const char* a, const char* b);
// The same over at most the first `n` characters.
int compare_prefix_no_case(const char* a, const char* b, size_t n);
// Whether `text` contains `part`, both taken in upper case.
bool contains_no_case(const char* text, const char* part);
