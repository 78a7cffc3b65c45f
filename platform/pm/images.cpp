// Bitmaps and pointers: the BMP images of the resources, and WinLoadPointer.
#include "platform/pm/images.h"

#include "platform/os2/pm.h"
#include "platform/pm/pm_internal.h"
#include "resources/resources.h"

namespace pm {

namespace {

// A pointer handle is this base plus the resource id, so pointer_resource can get the id back.
constexpr HPOINTER POINTER_BASE = 0x40000;

const qvx_image_resource* find_resource(ULONG id) {
  for (unsigned i = 0; i < qvx_image_resource_count; ++i)
    if (qvx_image_resources[i].id == id) return &qvx_image_resources[i];
  return nullptr;
}

// Little-endian reads; the top byte is widened to uint32_t before the shift into bit 24.
uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

std::optional<Image> load_image(ULONG resource_id) {
  const qvx_image_resource* r = find_resource(resource_id);
  // Uncompressed 8-bit BMP with a 256-colour palette, bottom row first.
  if (!r || r->size < 54 + 1024 || r->data[0] != 'B' || r->data[1] != 'M') return std::nullopt;
  const unsigned char* d = r->data;
  uint32_t offset = u32(d + 10);
  auto width = static_cast<int32_t>(u32(d + 18));
  auto height = static_cast<int32_t>(u32(d + 22));
  // The bit count must be 8 and the compression 0; a negative height, meaning a top-down image, is
  // refused.
  if (u16(d + 28) != 8 || u32(d + 30) != 0 || width <= 0 || height <= 0) return std::nullopt;
  // Stored rows are padded to 4 bytes: a width of 5 gives 8.
  size_t row = (static_cast<size_t>(width) + 3) & ~size_t{3};
  if (offset + row * height > r->size) return std::nullopt;
  Image img{width, height, std::vector<uint32_t>(size_t(width) * height)};
  const unsigned char* pal = d + 54;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Output row y reads stored row height-1-y; palette entries are stored blue, green, red.
      const unsigned char* c = pal + 4 * d[offset + size_t(height - 1 - y) * row + x];
      img.rgb[size_t(y) * width + x] = uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }
  return img;
}

ULONG pointer_resource(HPOINTER pointer) {
  return pointer > POINTER_BASE ? pointer - POINTER_BASE : 0;
}

}  // namespace pm

using namespace pm;

HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id) {
  if (module != 0 || !find_resource(id)) {
    set_last_error(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // Resource id 5 gives the handle 0x40005.
  return POINTER_BASE + id;
}

// This gives TRUE for any handle above the base and frees nothing.
BOOL WinDestroyPointer(HPOINTER pointer) { return pointer_resource(pointer) != 0; }
