// The text that marks a program as this installer's stub. The stub carries it in its
// image; the payload builder refuses any other program as a stub.
#pragma once

#define STUB_MARK_TEXT "Lumetra Quorvix installer stub, payload format 1"
