// Inflate and CRC-32 throughput of the engine against zlib and libdeflate on the same data, in
// output bytes per second. Text: the project's own sources; binary: this program's executable;
// compressed: the deflated executable, deflated again. Every stream is deflated by zlib at level 6.
//
// Without options it runs each benchmark 9 times in random interleaving and ends with the ratios
// of the medians (ours/zlib, ours/libdeflate); Google Benchmark's options override that.
#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZlibOracle.h"
#include "archive/Crc32.h"
#include "archive/DecoderIO.h"
#include "archive/Inflate.h"

namespace {

// Reads the whole file as raw bytes through the stream buffer; the result is the file's content as
// one string.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// plain holds the uncompressed bytes that each benchmark must reproduce, and packed holds the raw
// deflate of plain that the inflate benchmarks decode.
struct TData {
  std::string plain, packed;
};

enum { kText, kBinary, kCompressed };

// Builds all three sets on the first call and returns the stored set afterwards, so every
// benchmark and repetition decodes the same bytes. kind must be kText, kBinary or kCompressed
// (0..2) to index sets.
const TData& Data(int kind) {
  static TData sets[3];
  static bool made = false;
  if (!made) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(NIV_SOURCE_DIR "/src"))
      if (e.is_regular_file()) files.push_back(e.path());
    // Sorting fixes the order of concatenation, so the text set does not depend on the order in
    // which the directory is listed.
    std::sort(files.begin(), files.end());
    for (auto& f : files) sets[kText].plain += ReadAll(f);
    sets[kBinary].plain = ReadAll("/proc/self/exe");
    sets[kCompressed].plain = niv::test::RawDeflate(sets[kBinary].plain, 9);
    for (auto& s : sets) s.packed = niv::test::RawDeflate(s.plain, 6);
    made = true;
  }
  return sets[kind];
}

// Hands out the string's bytes in pieces of at most max and returns 0 once they run out. It keeps
// a pointer into the string, so the string must outlive the source; the packed data of Data()
// does.
class TMemorySource : public niv::TByteSource {
 public:
  explicit TMemorySource(const std::string& s) : p_(s.data()), left_(s.size()) {}
  size_t Fill(uint8_t* dst, size_t max) override {
    size_t n = std::min(max, left_);
    std::memcpy(dst, p_, n);
    p_ += n;
    left_ -= n;
    return n;
  }

 private:
  const char* p_;
  size_t left_;
};

class TNullSink : public niv::TPieceSink {
 public:
  size_t total = 0;
  // Only counts the bytes. DoNotOptimize keeps the compiler from dropping the decoder's output.
  void Put(const uint8_t* data, size_t count) override {
    benchmark::DoNotOptimize(data);
    total += count;
  }
};

void BM_InflateOurs(benchmark::State& state) {
  const TData& d = Data(static_cast<int>(state.range(0)));
  // The inflater and window are built once and reused by every iteration, so their construction
  // stays outside the timed loop.
  static niv::TInflater inflater;
  static niv::TWindow window;
  for (auto _ : state) {
    TMemorySource source(d.packed);
    niv::TInputBuffer input(source);
    niv::TBitReader bits(input);
    TNullSink sink;
    window.Start(sink);
    if (inflater.Run(bits, window) != niv::TDecodeResult::Done) state.SkipWithError("bad data");
    window.Finish();
    if (sink.total != d.plain.size()) state.SkipWithError("wrong size");
  }
  // Throughput counts output bytes. For example, 100 iterations over a 2,000,000-byte plain set
  // report 200,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.plain.size()));
}

// zlib as a streaming inflater with an output buffer of the reader's piece size.
void BM_InflateZlib(benchmark::State& state) {
  const TData& d = Data(static_cast<int>(state.range(0)));
  std::string out(niv::kPieceSize, '\0');
  for (auto _ : state) {
    z_stream z{};
    // Negative window bits select zlib's raw deflate with a 32 KiB window, matching the headerless
    // streams from RawDeflate.
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.packed.data()));
    z.avail_in = static_cast<uInt>(d.packed.size());
    int r;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      r = inflate(&z, Z_NO_FLUSH);
      benchmark::DoNotOptimize(out.data());
    } while (r == Z_OK);
    if (r != Z_STREAM_END || z.total_out != d.plain.size()) state.SkipWithError("zlib failed");
    inflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.plain.size()));
}

// libdeflate works on whole buffers only: the output goes into one buffer of the full size.
void BM_InflateLibdeflate(benchmark::State& state) {
  const TData& d = Data(static_cast<int>(state.range(0)));
  std::string out(d.plain.size(), '\0');
  // One decompressor serves all iterations and is freed after the loop.
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t size = 0;
    if (libdeflate_deflate_decompress(decompressor, d.packed.data(), d.packed.size(), out.data(),
                                      out.size(), &size) != LIBDEFLATE_SUCCESS ||
        size != d.plain.size())
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(decompressor);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.plain.size()));
}

// CRC-32 over the executable, in the reader's pieces of 16000 bytes.
template <typename Update>
void Crc32Bench(benchmark::State& state, Update update) {
  const std::string& s = Data(kBinary).plain;
  for (auto _ : state) {
    uint32_t crc = 0;
    // Feeds the executable in pieces of kPieceSize with a shorter last piece. For example, 40,000
    // bytes become pieces of 16,000, 16,000 and 8,000.
    for (size_t at = 0; at < s.size(); at += niv::kPieceSize)
      crc = update(crc, s.data() + at, std::min(niv::kPieceSize, s.size() - at));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Crc32Ours(benchmark::State& state) {
  Crc32Bench(state,
             [](uint32_t crc, const char* p, size_t n) { return ~niv::UpdateCrc32(~crc, p, n); });
}

void BM_Crc32OursTables(benchmark::State& state) {
  Crc32Bench(state, [](uint32_t crc, const char* p, size_t n) {
    return ~niv::UpdateCrc32Tables(~crc, p, n);
  });
}

void BM_Crc32Zlib(benchmark::State& state) {
  Crc32Bench(state, [](uint32_t crc, const char* p, size_t n) {
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
  });
}

void BM_Crc32Libdeflate(benchmark::State& state) {
  Crc32Bench(state, [](uint32_t crc, const char* p, size_t n) {
    return static_cast<uint32_t>(libdeflate_crc32(crc, p, n));
  });
}

// The arguments kText, kBinary and kCompressed are 0, 1 and 2. With ArgName the runs are named
// "BM_InflateOurs/kind:0" and so on, the names that Finalize looks up.
BENCHMARK(BM_InflateOurs)->ArgName("kind")->Arg(kText)->Arg(kBinary)->Arg(kCompressed);
BENCHMARK(BM_InflateZlib)->ArgName("kind")->Arg(kText)->Arg(kBinary)->Arg(kCompressed);
BENCHMARK(BM_InflateLibdeflate)->ArgName("kind")->Arg(kText)->Arg(kBinary)->Arg(kCompressed);
BENCHMARK(BM_Crc32Ours);
BENCHMARK(BM_Crc32OursTables);
BENCHMARK(BM_Crc32Zlib);
BENCHMARK(BM_Crc32Libdeflate);

// The console report, and at the end the ratios of the median throughputs.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Keeps plain runs and the median aggregate and skips the other aggregates. A later run with
      // the same name replaces the stored speed.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed_[run.run_name.str()] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio of median throughputs   %12s %12s\n", "ours/zlib", "ours/libdeflate");
    const char* kinds[] = {"text", "binary", "compressed"};
    // Builds the names "/kind:0" to "/kind:2" to match the registration above, with one row for
    // each data kind.
    for (int k = 0; k < 3; ++k) {
      std::string arg = "/kind:" + std::to_string(k);
      Row(std::string("inflate ") + kinds[k], "BM_InflateOurs" + arg, "BM_InflateZlib" + arg,
          "BM_InflateLibdeflate" + arg);
    }
    Row("crc-32", "BM_Crc32Ours", "BM_Crc32Zlib", "BM_Crc32Libdeflate");
    // The table-based CRC is compared against the same zlib and libdeflate runs as the default
    // CRC.
    Row("crc-32 by tables", "BM_Crc32OursTables", "BM_Crc32Zlib", "BM_Crc32Libdeflate");
  }

 private:
  void Row(const std::string& what, const std::string& ours, const std::string& zlib,
           const std::string& libdeflate) {
    // A row is left out when any of its three runs was not stored, for example when
    // --benchmark_filter excluded one of them.
    if (!speed_.count(ours) || !speed_.count(zlib) || !speed_.count(libdeflate)) return;
    std::printf("%-29s %12.2f %12.2f\n", what.c_str(), speed_[ours] / speed_[zlib],
                speed_[ours] / speed_[libdeflate]);
  }
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  // Copies argv so that default options can be appended. The option strings live until main
  // returns, which covers Initialize's use of the pointers.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=9";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  // The defaults apply only when no argument is given at all. Any option, even an unrelated one,
  // disables all three.
  if (argc == 1) {
    args.push_back(repetitions.data());
    args.push_back(aggregates.data());
    args.push_back(interleave.data());
  }
  int count = static_cast<int>(args.size());
  // Initialize removes the options it recognizes and lowers count. Anything left over is reported
  // and ends the program with 1.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
