// Platform-internal: where the Workplace Shell store of the machine lives.
#pragma once

#include <string>

namespace os2 {

// Host path of the store "X:\OS2\WPSOBJ.TXT" on the boot drive ("" when the boot drive
// is not mapped).
std::string wps_store_path();

}  // namespace os2
