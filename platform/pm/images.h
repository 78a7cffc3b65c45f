// Pictures and pointers of the program's resources, decoded for the back ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os2/types.h"

namespace pm {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row 0 at the top
};

// The bitmap or pointer resource with this id, or nullopt.
std::optional<Image> load_image(ULONG resource_id);
// The resource id behind a pointer handle from WinLoadPointer (0: none).
ULONG pointer_resource(HPOINTER pointer);

}  // namespace pm
