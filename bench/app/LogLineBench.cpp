// Appends lines to the setup log through the log file of the program (the machine's open with its
// share check, the append and the close, for every line, as an install writes two lines a file)
// and with plain POSIX calls (open with O_APPEND, write, close), in the same run and on the same
// drive, taking turns line by line, and prints the times and their ratio.
//   bench_log_line [LINES] [ROUNDS]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/LogFile.h"
#include "platform/sim/Machine.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Line(int i) {
  return " file C:\\NIVSystems\\DATA\\d" + std::to_string(i % 40) + "\\f" + std::to_string(i) +
         ".txt was unzipped successful";
}

void PosixLine(const std::string& path, const std::string& text) {
  const std::string bytes = "[01.02.2026 10:11:12.1314]:" + text + "\r\n";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) < 0) std::abort();
  ::close(fd);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string root = (std::filesystem::temp_directory_path() / "niv_bench_XXXXXX").string();
  if (!mkdtemp(root.data())) return 1;
  const std::string machine = root + "/m";
  plat::sim::CreateMachineLayout(machine, {});
  plat::sim::UseMachine(machine);
  std::vector<double> layerTotal, posixTotal, layerLines, posixLines;
  for (int r = 0; r < rounds; ++r) {
    niv::TLogFile log;
    log.SetFileName("C:\\WINDOWS\\TEMP\\nivinst" + std::to_string(r) + ".log");
    log.WriteHeader = false;
    const std::string posixPath = machine + "/drives/C/posix" + std::to_string(r) + ".log";
    double layer = 0, posix = 0;
    for (int i = 0; i < lines; ++i) {
      const std::string text = Line(i);
      auto t0 = Clock::now();
      log.WriteLine(text);
      auto t1 = Clock::now();
      PosixLine(posixPath, text);
      auto t2 = Clock::now();
      layerLines.push_back(std::chrono::duration<double>(t1 - t0).count());
      posixLines.push_back(std::chrono::duration<double>(t2 - t1).count());
      layer += layerLines.back();
      posix += posixLines.back();
    }
    layerTotal.push_back(layer);
    posixTotal.push_back(posix);
  }
  const double l = Median(layerTotal), p = Median(posixTotal);
  std::printf("lines per run: %d, rounds: %d\n", lines, rounds);
  std::printf("log file: %.3f s (%.1f us a line)\n", l, l * 1e6 / lines);
  std::printf("posix:    %.3f s (%.1f us a line)\n", p, p * 1e6 / lines);
  std::printf("ratio log/posix: %.2f; median line: log %.1f us, posix %.1f us\n", l / p,
              Median(layerLines) * 1e6, Median(posixLines) * 1e6);
  std::filesystem::remove_all(root);
  return 0;
}
