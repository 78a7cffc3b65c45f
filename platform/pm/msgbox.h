// Message box buttons, for the back ends and the user script.
#pragma once

#include <vector>

#include "platform/os2/pm.h"

namespace pm {

// The buttons of a message box style, left to right (MBID_ values).
std::vector<ULONG> message_box_buttons(ULONG style);
// The button that MB_DEFBUTTON1/2/3 makes the default.
ULONG message_box_default(ULONG style);
// "OK", "Cancel", "Yes", ... as the buttons read.
const char* mbid_name(ULONG id);

}  // namespace pm
