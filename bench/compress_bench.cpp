// Compression benchmark: qvxpack's archive size and speed on a corpus of at least 50 MB
// against gzip -9 and zstd -19 run as programs on the same bytes (one file holding the
// whole corpus, the way a solid archive sees it). See bench/README.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/compress_corpus.h"
#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/archive_reader.h"

namespace {

namespace fs = std::filesystem;

std::vector<qvxpack::archive_entry> corpus_entries;
std::size_t corpus_bytes = 0;
fs::path work_dir;
fs::path corpus_path;

void prepare() {
  std::vector<compress_bench::corpus_file> files = compress_bench::build_corpus();
  work_dir = fs::temp_directory_path() / ("qvx-compress-bench-" + std::to_string(getpid()));
  fs::create_directories(work_dir);
  corpus_path = work_dir / "corpus.bin";
  std::ofstream blob(corpus_path, std::ios::binary);
  for (compress_bench::corpus_file& f : files) {
    blob.write(reinterpret_cast<const char*>(f.data.data()), std::streamsize(f.data.size()));
    corpus_bytes += f.data.size();
    std::string name = "F" + std::to_string(corpus_entries.size());
    corpus_entries.push_back({name, std::move(f.data), 0, qvxpack::attribute_archive});
  }
}

void report(benchmark::State& state, std::uintmax_t packed) {
  state.SetBytesProcessed(std::int64_t(corpus_bytes) * std::int64_t(state.iterations()));
  state.counters["corpus_MB"] = double(corpus_bytes) / 1e6;
  state.counters["packed_MB"] = double(packed) / 1e6;
  state.counters["ratio_pct"] = 100.0 * double(packed) / double(corpus_bytes);
}

void BM_qvxpack(benchmark::State& state, bool solid) {
  qvxpack::archive_options options;
  options.level = int(state.range(0));
  options.solid = solid;
  std::vector<unsigned char> archive;
  for (auto _ : state) {
    std::string error;
    if (!qvxpack::write_archive(corpus_entries, options, archive, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // The installer's own decoder must read every entry back.
  qvxpack::archive_summary summary;
  std::string error;
  bool all_ok = true;
  qvxpack::walk_archive(
      archive, true,
      [&](const qvxpack::entry_info&, const std::vector<unsigned char>*, qvxpack::entry_status s) {
        all_ok &= s == qvxpack::entry_status::ok;
        return all_ok;
      },
      summary, error);
  if (!all_ok) state.SkipWithError("the archive does not decode");
  report(state, archive.size());
}

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `command` (with the corpus file as input) and measures its output file. Its time
// is the CPU time of the program, as ours is our CPU time: the machine may be shared.
void BM_program(benchmark::State& state, const char* program, const char* options) {
  fs::path out = work_dir / (std::string(program) + ".out");
  std::string command = std::string(program) + " " + options + " -c '" + corpus_path.string() +
                        "' > '" + out.string() + "'";
  for (auto _ : state) {
    double before = children_cpu_seconds();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError((std::string(program) + " failed or is missing").c_str());
      return;
    }
    state.SetIterationTime(children_cpu_seconds() - before);
  }
  report(state, fs::file_size(out));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  prepare();
  auto unit = benchmark::kSecond;
  benchmark::RegisterBenchmark("gzip -9", BM_program, "gzip", "-9")->Iterations(1)->Unit(unit)->UseManualTime();
  benchmark::RegisterBenchmark("zstd -19", BM_program, "zstd", "-19 -q -T1")->Iterations(1)->Unit(unit)->UseManualTime();
  benchmark::RegisterBenchmark("qvxpack solid", BM_qvxpack, true)->DenseRange(1, 5)->Iterations(1)->Unit(unit);
  benchmark::RegisterBenchmark("qvxpack non-solid", BM_qvxpack, false)->Arg(qvxpack::default_level)->Iterations(1)->Unit(unit);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir, ec);
  return 0;
}
