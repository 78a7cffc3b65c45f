/*
 * Reads host files, either whole into a vector or through a FILE* in pieces, so large installers
 * are searched without loading them. memory_file opens a byte vector as a FILE* with POSIX
 * fmemopen, so the piece-wise functions also work on data already in memory.
 */
#include "tools/qvxpack/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qvxpack {

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Reads to end of file; reaching the end sets eof and fail, so only bad marks a real read error.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

std::size_t find_in_file(std::FILE* file, std::string_view text) {
  constexpr std::size_t piece = 64 * 1024;
  std::vector<char> window(piece + text.size());
  std::size_t kept = 0, window_offset = 0;
  if (text.empty() || std::fseek(file, 0, SEEK_SET) != 0) return std::string::npos;
  for (;;) {
    std::size_t n = std::fread(window.data() + kept, 1, window.size() - kept, file);
    std::string_view seen(window.data(), kept + n);
    std::size_t at = seen.find(text);
    if (at != std::string_view::npos) return window_offset + at;
    if (n == 0) return std::string::npos;
    // The last text.size()-1 bytes carry over, enough for a match split across two reads: for a
    // 4-byte text 3 bytes stay, and window_offset remains the file offset of window[0].
    std::size_t keep = std::min(text.size() - 1, seen.size());
    std::memmove(window.data(), seen.data() + seen.size() - keep, keep);
    window_offset += seen.size() - keep;
    kept = keep;
  }
}

std::string read_file_at(std::FILE* file, std::size_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  if (std::fseek(file, long(offset), SEEK_SET) != 0) return {};
  // Shrinks to what fread delivered, so a read past the end yields fewer bytes.
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  return bytes;
}

file_handle memory_file(const std::vector<unsigned char>& bytes) {
  static unsigned char nothing = 0;
  unsigned char* data = bytes.empty() ? &nothing : const_cast<unsigned char*>(bytes.data());
  // An empty stream still needs a buffer of one byte; it reads as empty ("r" mode
  // takes the size given, so the size is the real one where there are bytes).
  return file_handle(fmemopen(data, bytes.empty() ? 1 : bytes.size(), "rb"), &std::fclose);
}

}  // namespace qvxpack
