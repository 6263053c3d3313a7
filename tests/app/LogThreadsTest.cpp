// The one log of a run is written by the main thread and the install thread without a lock.
#include <set>
#include <thread>

#include "MachineFixture.h"
#include "app/LogFile.h"

namespace niv {
namespace {

using LogThreadsInMachine = testing::MachineTest;

// Each round starts without the file, so that both threads race to create it: the first lines
// are where a creator and an opener meet.
TEST_F(LogThreadsInMachine, TwoThreadsSharingTheLogLoseNoLine) {
  constexpr int kLines = 200;
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "C:\\WINDOWS\\TEMP\\nivinst" + std::to_string(round) + ".log";
    TLogFile log;
    log.SetFileName(name);
    log.WriteHeader = false;
    log.FormatString = false;
    auto writer = [&log](char who) {
      for (int i = 0; i < kLines; ++i) log.WriteLine(who + std::to_string(i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    std::istringstream in(HostBytes(name));
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      ASSERT_EQ(line.back(), '\r');
      lines.insert(line);
    }
    EXPECT_EQ(lines.size(), 2u * kLines);
  }
}

}  // namespace
}  // namespace niv
