// The Cancel of the progress window against the library step: SUSPENDALL and RESUMEALL from the
// main thread while Perform runs in the install thread, which then unloads the libraries.
#include <chrono>
#include <thread>

#include "LoaderFixture.h"

namespace niv {
namespace {

using namespace setuplibtest;

TEST_F(LoaderTest, SuspendAndResumeReachALibraryInsidePerformAndUnloadingWaitsForThem) {
  TSysNode& a = Library("A", "slow=3 wait");
  auto loader = MakeLoader();
  ASSERT_TRUE(loader->LoadDlls());
  ASSERT_EQ(loader->SETALL(), 1);
  loader->ASKALL();
  uint8_t performed = 0;
  bool unloaded = false;
  std::thread install([&] {
    performed = loader->PERFORMALL();
    unloaded = loader->UNLOADDLLS();
  });
  {
    // A's Perform has made its first report and waits for a Cancel.
    std::unique_lock lock(record_.mutex);
    const bool reported = record_.changed.wait_for(lock, std::chrono::seconds(60),
                                                   [&] { return !record_.progress.empty(); });
    EXPECT_TRUE(reported);
  }
  {
    // As the Cancel does: the loader lock from SUSPENDALL to RESUMEALL.
    std::lock_guard cancel(loader->Lock());
    loader->SUSPENDALL();
    loader->RESUMEALL();
    EXPECT_EQ(loader->HandleRecords.size(), 1u) << "nothing is unloaded under the Cancel";
  }
  install.join();
  EXPECT_EQ(performed, 1);
  EXPECT_TRUE(unloaded);
  EXPECT_TRUE(a.Info.Selected);
  const auto lines = Lines();
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_LT(at(" setup: before calling UserSuspendThread :A"), at(" lib A: UserSuspendThread"));
  EXPECT_LT(at(" lib A: UserSuspendThread"), at(" setup: OUT procedure SUSPENDALL"));
  EXPECT_LT(at(" setup: IN procedure RESUMEALL"), at(" lib A: UserResumeThread"));
  EXPECT_LT(at(" lib A: UserResumeThread"), at(" lib A: progress 66 step 2 of 3 -> 1"));
  EXPECT_LT(at(" setup: Perform = TRUE  :A"), at(" setup: IN function UNLOADDLLS"));
}

}  // namespace
}  // namespace niv
