// Decoding speed: the installer's reader and decompressor against zlib's inflate (and
// libdeflate's, when it is installed) on the same files, side by side. The corpus is the compression benchmark's (files of this
// machine in sorted order: text, program binaries, already-compressed files, about 52 MB),
// in three groups. Each file becomes one entry of a non-solid archive made by qvxpack at
// its default level, and one zlib stream (level 9).
//
// Also: `bench_decode_bench --write-archives DIR` writes the three corpus archives to DIR
// (text.ace, binary.ace, compressed.ace); `bench_decode_bench --peak-memory ARCHIVE`
// decodes every entry of an archive file the way the installer does (reading it in place)
// and prints the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>
#ifdef QVX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/compress_corpus.h"
#include "tools/qvxpack/ace_archive.h"
#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "core/state.h"

namespace fs = std::filesystem;

namespace {

struct CorpusFile {
  std::vector<unsigned char> data;
  std::vector<unsigned char> deflated;
};

struct Category {
  std::vector<CorpusFile> files;
  std::vector<unsigned char> archive;
  size_t bytes = 0;
};

const char* const categories[] = {"text", "binary", "compressed"};

// The group of a corpus file, by the label its name begins with.
const char* category_of(const std::string& name) {
  if (name.starts_with("bin")) return "binary";
  if (name.starts_with("packed")) return "compressed";
  return "text";
}

std::vector<unsigned char> deflate_file(const std::vector<unsigned char>& data) {
  uLongf size = compressBound(data.size());
  std::vector<unsigned char> out(size);
  compress2(out.data(), &size, data.data(), data.size(), 9);
  out.resize(size);
  return out;
}

std::map<std::string, Category> build_categories() {
  std::map<std::string, Category> all;
  std::map<std::string, std::vector<qvxpack::archive_entry>> entries;
  for (compress_bench::corpus_file& f : compress_bench::build_corpus()) {
    const char* name = category_of(f.name);
    Category& c = all[name];
    entries[name].push_back({std::to_string(c.files.size()), f.data});
    c.bytes += f.data.size();
    c.files.push_back({std::move(f.data), {}});
    c.files.back().deflated = deflate_file(c.files.back().data);
  }
  for (const char* name : categories) {
    Category& c = all[name];
    std::string error;
    if (!qvxpack::write_archive(entries[name], qvxpack::archive_options{}, c.archive, error)) {
      std::fprintf(stderr, "cannot build the %s archive: %s\n", name, error.c_str());
      std::exit(1);
    }
    size_t deflated = 0;
    for (const CorpusFile& f : c.files) deflated += f.deflated.size();
    std::fprintf(stderr, "%s: %zu files, %.1f MB, archive %.1f MB, zlib -9 %.1f MB\n", name, c.files.size(),
                 c.bytes / 1e6, c.archive.size() / 1e6, deflated / 1e6);
  }
  return all;
}

std::map<std::string, Category>& corpus() {
  static std::map<std::string, Category> all = build_categories();
  return all;
}

// The installer's working storage for one package run.
struct Storage {
  std::vector<unsigned char> header = std::vector<unsigned char>(ACE_HEADER_BUFFER_SIZE);
  std::vector<unsigned char> scratch = std::vector<unsigned char>(ACE_SCRATCH_BUFFER_SIZE);
  std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(DEC_BIT_BUFFER_WORDS);
  std::vector<unsigned char> block = std::vector<unsigned char>(DEC_PIECE_CAPACITY);
};

// Walks the archive standing in `stream` and decodes every file entry as the installer's
// verify step does. Returns the bytes decoded; counts entries whose CRC does not match.
size_t decode_archive(FILE* stream, long size, int& crc_errors) {
  static Storage storage;
  own_executable_stream = stream;
  package_archive_offset = 0;
  package_archive_size = (int)size;
  extraction_error_code = 0;
  ace_reset_state();
  dec_reset_state();
  ace_header_buffer = storage.header.data();
  ace_scratch_buffer = storage.scratch.data();
  dec_bit_buffer = storage.bits.data();
  ace_crc32_init();
  dec_init();
  size_t total = 0;
  ace_open();
  if (ace_find_archive()) {
    while (extraction_error_code == 0 && ace_next_header()) {
      if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
      dec_begin_file();
      unsigned n;
      while (extraction_error_code == 0 && (n = dec_read_into(storage.block.data(), DEC_PIECE_CAPACITY)) != 0)
        total += n;
      if (dec_data_crc != ace_header_record.data_crc) crc_errors++;
    }
  }
  ace_rewind();
  dec_release();
  return total;
}

void BM_ace_decode(benchmark::State& state, const std::string& name) {
  Category& c = corpus()[name];
  FILE* stream = fmemopen(c.archive.data(), c.archive.size(), "rb");
  int crc_errors = 0;
  for (auto _ : state) {
    size_t n = decode_archive(stream, (long)c.archive.size(), crc_errors);
    if (n != c.bytes || crc_errors) {
      state.SkipWithError("decoded data differ");
      break;
    }
  }
  std::fclose(stream);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.bytes);
}

// Inflates every file of the group into `out`; false when a stream fails.
bool inflate_all(const Category& c, std::vector<unsigned char>& out) {
  for (const CorpusFile& f : c.files) {
    out.resize(f.data.size());
    uLongf size = out.size();
    if (uncompress(out.data(), &size, f.deflated.data(), f.deflated.size()) != Z_OK || size != f.data.size())
      return false;
    benchmark::DoNotOptimize(out.data());
  }
  return true;
}

#ifdef QVX_HAVE_LIBDEFLATE
// The same streams through libdeflate, whole buffer to whole buffer (its only way).
bool libdeflate_all(const Category& c, std::vector<unsigned char>& out) {
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (const CorpusFile& f : c.files) {
    out.resize(f.data.size());
    size_t size = 0;
    if (libdeflate_zlib_decompress(decompressor, f.deflated.data(), f.deflated.size(), out.data(), out.size(),
                                   &size) != LIBDEFLATE_SUCCESS ||
        size != f.data.size())
      return false;
    benchmark::DoNotOptimize(out.data());
  }
  return true;
}
#endif

void BM_zlib_inflate(benchmark::State& state, const std::string& name) {
  Category& c = corpus()[name];
  std::vector<unsigned char> out;
  for (auto _ : state) {
    if (!inflate_all(c, out)) {
      state.SkipWithError("inflate failed");
      return;
    }
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.bytes);
}

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Both sides in turn within every iteration, so that other work on a shared machine
// slows both alike; the counters compare the fastest turn of each side (MB of output
// per CPU second) and give their ratio (above 1: ours is faster).
void BM_side_by_side(benchmark::State& state, const std::string& name) {
  Category& c = corpus()[name];
  FILE* stream = fmemopen(c.archive.data(), c.archive.size(), "rb");
  std::vector<unsigned char> out;
  double fastest_ace = 1e30;
  double fastest_zlib = 1e30;
  double fastest_libdeflate = 1e30;
  int crc_errors = 0;
  for (auto _ : state) {
    double start = thread_seconds();
    size_t n = decode_archive(stream, (long)c.archive.size(), crc_errors);
    double middle = thread_seconds();
    bool inflated = inflate_all(c, out);
    double end = thread_seconds();
#ifdef QVX_HAVE_LIBDEFLATE
    inflated = inflated && libdeflate_all(c, out);
    fastest_libdeflate = std::min(fastest_libdeflate, thread_seconds() - end);
#endif
    if (n != c.bytes || crc_errors || !inflated) {
      state.SkipWithError("decoded data differ");
      break;
    }
    fastest_ace = std::min(fastest_ace, middle - start);
    fastest_zlib = std::min(fastest_zlib, end - middle);
  }
  std::fclose(stream);
  state.counters["ace_MBps"] = (double)c.bytes / fastest_ace / 1e6;
  state.counters["zlib_MBps"] = (double)c.bytes / fastest_zlib / 1e6;
  state.counters["ace_vs_zlib"] = fastest_zlib / fastest_ace;
  if (fastest_libdeflate < 1e30) {
    state.counters["libdeflate_MBps"] = (double)c.bytes / fastest_libdeflate / 1e6;
    state.counters["ace_vs_libdeflate"] = fastest_libdeflate / fastest_ace;
  }
}

int peak_memory(const char* path) {
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  FILE* stream = (std::fopen)(path, "rb");
  if (stream == nullptr) {
    std::perror(path);
    return 1;
  }
  std::fseek(stream, 0, SEEK_END);
  long size = std::ftell(stream);
  int crc_errors = 0;
  size_t total = decode_archive(stream, size, crc_errors);
  std::fclose(stream);
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  std::printf("decoded %zu bytes from %ld, %d CRC errors\npeak resident memory: %ld KiB before, %ld KiB after\n",
              total, size, crc_errors, before.ru_maxrss, after.ru_maxrss);
  return crc_errors ? 1 : 0;
}

}  // namespace

int write_archives(const char* dir) {
  for (const char* name : categories) {
    fs::path p = fs::path(dir) / (std::string(name) + ".ace");
    const auto& a = corpus()[name].archive;
    FILE* out = (std::fopen)(p.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(a.data(), 1, a.size(), out) == a.size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", p.c_str());
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return peak_memory(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--write-archives") == 0) return write_archives(argv[2]);
  for (const char* name : categories) {
    benchmark::RegisterBenchmark((std::string("ace_decode/") + name).c_str(), BM_ace_decode, std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("zlib_inflate/") + name).c_str(), BM_zlib_inflate, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* name : categories)
    benchmark::RegisterBenchmark((std::string("side_by_side/") + name).c_str(), BM_side_by_side, std::string(name))
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
