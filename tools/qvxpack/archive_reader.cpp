/*
 * Walks an ACE archive held in a region of a stdio stream by driving the installer's own reader
 * and decompressor through their process-wide variables, and reports each file entry to callbacks.
 * package_run points those globals at buffers allocated for one walk and resets them on the way
 * out. walk_archive finds the archive header and steps header by header. For each entry it checks
 * whether the decompressor would accept it, decodes it in block-sized pieces and compares CRC and
 * size. The visitor and in-memory forms are adapters over the streaming form: one collects an
 * entry's pieces into a vector, the other opens a vector as a stream.
 */
#include "tools/qvxpack/archive_reader.h"

#include <memory>

#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "core/state.h"

namespace qvxpack {

namespace {

// Entries are decoded straight into a block of this size, a piece at a time.
constexpr unsigned block_capacity = DEC_PIECE_CAPACITY;

// Copies the header the reader parsed last, so it is only meaningful right after ace_next_header
// has returned true; the dictionary code is the low four bits of the parameter field.
entry_info info_from_record() {
  const AceHeaderRecord& h = ace_header_record;
  entry_info info;
  info.name = h.name;
  info.flags = h.header_flags;
  info.packed_size = h.packed_size;
  info.original_size = h.original_size;
  info.dos_time = h.file_time;
  info.attributes = h.attributes;
  info.data_crc = h.data_crc;
  info.method = h.method;
  info.quality = h.quality;
  info.dictionary_code = h.parameter & 15;
  return info;
}

// The refusals of the decompressor, told before it would show them in a message box.
entry_status refusal(const entry_info& info) {
  // Checked in this order, so an encrypted entry is reported as encrypted even when its method is
  // also unknown. Method 1 needs a dictionary of code + 10 bits: a code of 12 asks for 22 bits and
  // is refused when that exceeds DEC_MAX_DICTIONARY_BITS. Stored entries (method 0) skip the
  // dictionary check.
  if (info.flags & ACE_FLAG_ENCRYPTED) return entry_status::encrypted;
  if (info.method != 0 && info.method != 1) return entry_status::unknown_method;
  if (info.method == 1 && info.dictionary_code + 10 > DEC_MAX_DICTIONARY_BITS)
    return entry_status::dictionary_too_large;
  return entry_status::ok;
}

// Pulls decoded pieces of at most block_capacity bytes until the decompressor returns 0, and hands
// each piece to the block callback when one is set. An entry passes only when no error code was
// raised, the running CRC equals the stored one and the summed length equals original_size. For
// example, pieces of 2048, 2048 and 904 bytes add up to 5000 and pass against an original size of
// 5000.
entry_status decode_entry(const entry_info& info, const entry_handler& handler, unsigned char* block) {
  dec_begin_file();
  if (extraction_error_code != 0) return entry_status::dictionary_too_large;
  std::uint64_t size = 0;
  for (unsigned n; (n = dec_read_into(block, block_capacity)) != 0; size += n)
    if (handler.block) handler.block(block, n);
  bool good = extraction_error_code == 0 && dec_data_crc == info.data_crc && size == info.original_size;
  return good ? entry_status::ok : entry_status::crc_mismatch;
}

// The installer's working storage for one package run, released on every way out.
struct package_run {
  std::unique_ptr<unsigned char[]> header{new unsigned char[ACE_HEADER_BUFFER_SIZE]};
  std::unique_ptr<unsigned char[]> scratch{new unsigned char[ACE_SCRATCH_BUFFER_SIZE]};
  std::unique_ptr<std::uint32_t[]> bits{new std::uint32_t[DEC_BIT_BUFFER_WORDS]};
  std::unique_ptr<unsigned char[]> block{new unsigned char[block_capacity]};

  // The reader and decompressor states are reset before the globals receive this run's buffers,
  // and the CRC table is set up last. Offset and size fit an int because walk_archive refuses
  // anything beyond 0x7FFFFFFF before building a run.
  package_run(std::FILE* stream, long offset, long size) {
    own_executable_stream = stream;
    package_archive_offset = int(offset);
    package_archive_size = int(size);
    extraction_error_code = 0;
    ace_reset_state();
    dec_reset_state();
    ace_header_buffer = header.get();
    ace_scratch_buffer = scratch.get();
    dec_bit_buffer = bits.get();
    ace_crc32_init();
  }
  // The destructor body runs before the unique_ptr members are destroyed, so dec_release and the
  // resets run while the globals still point at live buffers; the pointers are cleared before that
  // memory is freed.
  ~package_run() {
    dec_release();
    ace_reset_state();
    dec_bit_buffer = nullptr;
    own_executable_stream = nullptr;
  }
};

}  // namespace

const char* status_text(entry_status status) {
  switch (status) {
    case entry_status::not_decoded: return "not decoded";
    case entry_status::ok: return "ok";
    case entry_status::crc_mismatch: return "CRC check error";
    case entry_status::encrypted: return "encrypted (not supported)";
    case entry_status::unknown_method: return "unknown method";
    case entry_status::dictionary_too_large: return "dictionary too large";
  }
  return "?";
}

bool walk_archive(std::FILE* stream, long offset, long size, bool decode,
                  const entry_handler& handler, archive_summary& summary, std::string& error) {
  // Rejected before package_run is built, since package_run narrows both values to int.
  if (offset < 0 || size < 0 || offset > 0x7FFFFFFF || size > 0x7FFFFFFF) {
    error = "the archive lies beyond 2 GiB";
    return false;
  }
  // Cleared first so that a failed walk leaves no counts from an earlier one.
  summary = {};
  package_run run(stream, offset, size);
  ace_open();
  if (!ace_find_archive()) {
    error = "no ACE archive header found";
    return false;
  }
  summary.solid = ace_archive_state.solid;
  summary.volume = ace_archive_state.volume_number;
  summary.creation_time = ace_archive_state.creation_time;
  if (summary.volume != 0) {
    error = "the archive is volume " + std::to_string(summary.volume) + " of a set";
    return false;
  }
  // The decompressor is only set up when entries will be decoded; a listing reads headers alone.
  if (decode) dec_init();

  // Where the next header starts, to tell the end of the archive from a damaged header.
  long next = std::ftell(stream) - offset;
  while (ace_next_header()) {
    const AceHeaderRecord& h = ace_header_record;
    // Each header adds 4 bytes plus its header_size, plus added_size when ACE_FLAG_ADDED_SIZE is
    // set: a header of 40 bytes with 1000 added bytes moves next on by 1044.
    next += 4 + long(h.header_size) + ((h.header_flags & ACE_FLAG_ADDED_SIZE) ? long(h.added_size) : 0);
    if (h.header_type != ACE_HEADER_FILE) {
      ++summary.other_headers;
      continue;
    }
    ++summary.file_headers;
    entry_info info = info_from_record();
    entry_status status = decode ? refusal(info) : entry_status::not_decoded;
    if (handler.begin) handler.begin(info);
    if (status == entry_status::ok) status = decode_entry(info, handler, run.block.get());
    // end must be set, because it is called for every file entry, refused and listed ones
    // included.
    bool go_on = handler.end(info, status);
    // A refused entry would end the installer's walk; so it ends this one.
    if (!go_on || (decode && status != entry_status::ok && status != entry_status::crc_mismatch))
      return true;
    // Cleared so that the next entry's checks do not see this entry's error.
    extraction_error_code = 0;
  }
  // Counts the bytes from the first position no header was parsed at to the region's end: with
  // size 5000 and next 4990, 10 bytes are reported; a next at or past size gives 0.
  summary.unread_bytes = next < size ? size - next : 0;
  return true;
}

bool walk_archive(std::FILE* stream, long offset, long size, bool decode,
                  const entry_visitor& visit, archive_summary& summary, std::string& error) {
  // The vector is reused across entries: begin clears it and block appends to it. end passes it
  // only for an ok entry, and passes null for refused, failed or listed ones.
  std::vector<unsigned char> data;
  entry_handler collect{
      [&](const entry_info&) { data.clear(); },
      [&](const unsigned char* block, std::size_t n) { data.insert(data.end(), block, block + n); },
      [&](const entry_info& info, entry_status status) {
        return visit(info, status == entry_status::ok ? &data : nullptr, status);
      }};
  return walk_archive(stream, offset, size, decode, collect, summary, error);
}

bool walk_archive(const std::vector<unsigned char>& archive, bool decode,
                  const entry_visitor& visit, archive_summary& summary, std::string& error) {
  // The stream is opened read-only, so casting away const does not let the archive be written. An
  // empty vector is given a one-byte buffer since fmemopen may refuse size 0, while the walk still
  // receives the true size.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
      fmemopen(const_cast<unsigned char*>(archive.data()), archive.size() ? archive.size() : 1, "rb"),
      &std::fclose);
  if (!stream) {
    error = "cannot read the archive from memory";
    return false;
  }
  return walk_archive(stream.get(), 0, long(archive.size()), decode, visit, summary, error);
}

}  // namespace qvxpack
