#pragma once
// The record of a simulated machine, read back by tests and by `nivsim record`.
#include <string>
#include <vector>

#include "platform/Record.h"

namespace plat::sim {

// Everything the machine in hostDir has recorded, oldest first.
std::vector<RecordEvent> ReadRecord(const std::string& machineHostDir);

}  // namespace plat::sim
