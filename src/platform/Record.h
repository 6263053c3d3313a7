#pragma once
// The record of what the machine "saw": message boxes, runs, restarts, broadcasts, shell opens.
// It is the simulated machine's: there every process of the machine appends to it, and tests and
// people read it (platform/sim/Record.h). On Windows an event is recorded only when the
// environment variable NIV_RECORD names a file to append it to; otherwise nothing is kept.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct RecordEvent {
  std::string kind;  // "msgbox", "restart", "broadcast", "shellopen", ...
  std::vector<std::pair<std::string, std::string>> fields;  // texts in the ANSI code page
  std::string Field(std::string_view name) const;           // "" when absent
};

// Appends to the record where one is kept; does nothing where none is.
void AppendRecord(const RecordEvent& event);

// One event as a line of a record file (with its line feed), and back.
std::string FormatRecordLine(const RecordEvent& event);
RecordEvent ParseRecordLine(std::string_view line);

}  // namespace plat
