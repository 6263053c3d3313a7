// The place of a layer test in the simulated machine: a new machine (folders, machine.ini and a
// fresh registry) chosen for the test process, with C:\NivLayer.
#include <stdlib.h>

#include <filesystem>

#include "LayerTest.h"
#include "platform/sim/Machine.h"

namespace layertest {
namespace {
std::string root;
}

void LayerTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "niv_layer_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root = pattern;
  const std::string machine = root + "/m";
  plat::sim::CreateMachineLayout(machine, {});
  plat::sim::WriteFreshRegistry(machine, {});
  plat::sim::UseMachine(machine);
  ASSERT_TRUE(plat::CreateDir(kDir));
}

void LayerTest::TearDown() {
  plat::sim::UseMachine("");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

void LayerTest::Install(const std::string& hostFile, const std::string& windowsPath) {
  const std::string host = plat::sim::HostPathOf(windowsPath);
  ASSERT_FALSE(host.empty()) << windowsPath;
  std::filesystem::copy_file(hostFile, host, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace layertest
