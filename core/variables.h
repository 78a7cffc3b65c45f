// %NAME% variables: a fixed table of sixteen names bound to installer state, expanded
// in setup header texts, page texts and installation steps.
#pragma once

// A new heap string: `text` with every occurrence of `name` replaced by `value`, left to
// right without overlap (an inserted value is not searched again). The caller frees it.
char* replace_all(const char* text, const char* name, const char* value);

// A new heap string: `text` with the references of the variable table replaced by their
// current values, entry after entry in table order. The caller frees it.
char* expand_variables(const char* text);
