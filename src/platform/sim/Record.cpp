// The simulated machine's record, "record.log" in the machine folder, one event a line in the
// record's line format. Each line is appended in one write under an exclusive lock of the file,
// so lines of different processes never interleave.
#include "platform/sim/Record.h"

#include <fstream>

#include "platform/sim/HostFiles.h"
#include "platform/sim/Machine.h"

namespace plat {

void AppendRecord(const RecordEvent& event) {
  std::string dir = sim::CurrentMachineDir();
  if (dir.empty()) return;
  sim::AppendToHostFile(dir + "/record.log", FormatRecordLine(event));
}

namespace sim {

std::vector<RecordEvent> ReadRecord(const std::string& machineHostDir) {
  std::vector<RecordEvent> events;
  std::ifstream in(machineHostDir + "/record.log", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    events.push_back(ParseRecordLine(line));
  }
  return events;
}

}  // namespace sim
}  // namespace plat
