#pragma once
// The checker's view of a subsystem tree: what the setup program makes of a description.
#include <iosfwd>
#include <string>

#include "description/IDFTextFile.h"

namespace niv {

// Loads the tree of the description and describes it for people, in UTF-8: one subsystem per
// line, indented two blanks a level by depth, then the messages loading would have shown, then
// the outcome. Lines deeper than kTreeReportIndentLevels keep that indent and begin with
// "(depth N) ", so that a long chain of parents gives a report that grows with the number of
// subsystems only. The report is written as it is made. result is 0 when the tree loaded, 1
// when loading failed.
constexpr size_t kTreeReportIndentLevels = 16;
void WriteTreeReport(const TIDFTextFile& description, std::ostream& out, int& result);
// The same report as a text.
std::string TreeReport(const TIDFTextFile& description, int& result);

// `nividf tree FILE`: reads the description from a host file, prints its report; gives the
// exit code (2 when the file cannot be read as a description).
int RunTreeCommand(const std::string& hostFile);

}  // namespace niv
