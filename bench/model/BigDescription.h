#pragma once
// A description of 5,000 subsystems: 100 top-level subsystems, each with a branch of children
// three levels deep, 20 view-only groups over the top level, one core subsystem that 4,000
// others depend on, and a chain of dependencies among the rest. Subsystem i names the archive
// "a<i % 300>.zip".
#include <string>

namespace bigdescription {

inline constexpr int kCount = 5000;
inline constexpr int kCore = 1;
inline constexpr int kFirstGroup = kCount - 19;  // 4981..5000 are the groups
inline constexpr int kWide = 4000;               // 2..4001 depend on the core

inline std::string Number(int i) {
  return std::to_string(i);
}

inline std::string DescriptionText() {
  std::string entries = "IDF-CPS-text\r\n\r\n[SubSystems]\r\n", sections;
  for (int i = 1; i <= kCount; ++i) {
    entries += "S" + Number(i) + "=" + Number(i) + "\r\n";
    sections += "[S" + Number(i) + "]\r\nShort name=Subsystem " + Number(i) + "\r\n";
    sections += "Archive=a" + Number(i % 300) + ".zip\r\n";
    if (i >= kFirstGroup) {
      sections += "ViewOnly=TRUE\r\n";
      continue;
    }
    if (i == kCore) continue;
    // 2..101 are top-level; every later one hangs under the one 100 before it.
    if (i > 101) sections += "Parent=" + Number(i - 100) + "\r\n";
    if (i >= 2 && i <= 101) sections += "ViewParent=" + Number(kFirstGroup + i % 20) + "\r\n";
    std::string depend = i <= kWide + 1 ? Number(kCore) : "";
    if (i > 2 && i % 7 == 0) depend += (depend.empty() ? "" : ",") + Number(i - 5);
    if (!depend.empty()) sections += "Depend=" + depend + "\r\n";
  }
  return entries + sections;
}

}  // namespace bigdescription
