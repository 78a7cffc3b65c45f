// libFuzzer target: arbitrary bytes as a package region, walked and decoded the way the
// extraction driver does it (every file entry decoded, blocks discarded): block by block,
// or, for inputs whose first byte has bit 1 set, straight into heap pieces of exactly the
// size its upper bits pick, so that a write past a piece is caught. The region is
// followed in the file by the next package's marker and a false signature, which the
// reader must never see. Output per input is capped so that a header claiming gigabytes
// of garbage does not count as a hang.
//
// Most mutations of a header break its CRC and end the walk there. So for inputs whose
// first byte is even the header CRCs are set right first (the blocks are followed from
// position 0 by their sizes), which lets mutations of header fields and packed streams
// reach the decoder.
//
// The error boxes are answered here at once: the target stands in for the PM layer's
// WinMessageBox, so that thousands of boxes a second cost nothing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os2.h"

#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "core/state.h"
#include "tests/common/ace_header_crcs.h"

namespace {

const char tail[] = "KELPAR-ACE1 86-5236498~\x10\x00**ACE**";
const size_t output_cap = 8u << 20;

}  // namespace

ULONG WinMessageBox(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG) { return MBID_OK; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<unsigned char> file(data, data + size);
  file.insert(file.end(), tail, tail + sizeof tail - 1);
  ace_crc32_init();
  if (size > 0 && (data[0] & 1) == 0) qvxtest::fix_header_crcs(file.data(), size);
  FILE* stream = fmemopen(file.data(), file.size(), "rb");
  if (stream == nullptr) return 0;

  static unsigned char header[ACE_HEADER_BUFFER_SIZE];
  static unsigned char scratch[ACE_SCRATCH_BUFFER_SIZE];
  static std::uint32_t bits[DEC_BIT_BUFFER_WORDS];
  own_executable_stream = stream;
  package_archive_offset = 0;
  package_archive_size = (int)size;
  installation_state = INSTALL_RUNNING;
  extraction_error_code = 0;
  ace_reset_state();
  dec_reset_state();
  ace_header_buffer = header;
  ace_scratch_buffer = scratch;
  dec_bit_buffer = bits;
  dec_init();

  bool direct = size > 0 && (data[0] & 2) != 0;
  unsigned capacity = direct ? DEC_BLOCK_CAPACITY + (data[0] >> 2) * 1021u : DEC_BLOCK_CAPACITY;
  std::vector<unsigned char> piece(capacity);
  size_t produced = 0;
  ace_open();
  if (ace_find_archive()) {
    while (extraction_error_code == 0 && produced < output_cap && ace_next_header()) {
      if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
      dec_begin_file();
      unsigned n;
      while (extraction_error_code == 0 && produced < output_cap &&
             (n = direct ? dec_read_into(piece.data(), capacity) : dec_read_block(piece.data(), capacity)) != 0) {
        if (n > capacity) __builtin_trap();
        produced += n;
      }
    }
  }
  ace_rewind();
  if (std::ftell(stream) != 0) __builtin_trap();
  dec_release();
  std::fclose(stream);
  return 0;
}
