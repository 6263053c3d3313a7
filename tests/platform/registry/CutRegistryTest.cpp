// registry.reg cut short: every prefix of a fresh registry is refused, whether the cut falls
// between keys, between values, inside a line or inside a value that goes on over several lines.
// Apart from the thread tests: it parses the file eight thousand times.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "RegTestMachine.h"
#include "platform/sim/RegistryStore.h"

using namespace plat;
using regtest::FreshMachine;
using regtest::ReadFile;
using regtest::WriteFile;

namespace {

// A change is refused too and leaves the file as it is: a short file never passes for a smaller
// registry that the next change would save for good.
TEST(CutRegistry, EveryPrefixIsRefusedAndLeftAsItIs) {
  FreshMachine machine(false);
  const std::string file = machine.Dir() + "/registry.reg";
  const std::string whole = ReadFile(file);
  const std::string damaged = "The registry is damaged: " + file + ", line ";
  auto errorOf = [&](const std::function<void()>& access) {
    try {
      access();
    } catch (const sim::ERegistryDamaged& e) {
      return e.Message();
    }
    return std::string("(loaded)");
  };
  auto read = [&] { sim::ReadRegistry(machine.Dir(), [](const sim::RegTree&) {}); };
  auto change = [&] { sim::ChangeRegistry(machine.Dir(), [](sim::RegTree&) { return true; }); };
  ASSERT_EQ(errorOf(read), "(loaded)");
  // Every whole UTF-16 character; an odd number of bytes is refused as such.
  for (size_t cut = 0; cut < whole.size(); cut += 2) {
    const std::string prefix = whole.substr(0, cut);
    // A new file each time: the host flushes a file cut to nothing and written again on close.
    std::filesystem::remove(file);
    WriteFile(file, prefix);
    const std::string error = errorOf(read);
    ASSERT_EQ(error.rfind(damaged, 0), 0u)
        << "a registry.reg cut after " << cut << " bytes: " << error;
    if (cut % 64 == 0) {
      EXPECT_EQ(errorOf(change).rfind(damaged, 0), 0u) << cut;
      ASSERT_EQ(ReadFile(file), prefix);
    }
  }
  WriteFile(file, whole);
  EXPECT_EQ(errorOf(change), "(loaded)");
}

}  // namespace
