#pragma once
// The layer's behaviour tests, one source for both back ends. Each test works in a fresh place,
// the folder C:\NivLayer: in the simulated machine on the C: drive of a new machine, on Windows
// (Wine, each test program in a fresh prefix) made anew for each test. Paths are the same on
// both, so that results compare as they are.
//
// Where the back ends give different results for a case, the case gives both, with the reason
// in the source, and expects the result of the back end it runs on:
// - Differs(sim, windows, why): the sim differs from Windows (Microsoft's documentation decides
//   what Windows does; where Wine does it too, the Windows build shows it);
// - WineDiffers(windows, wine, why): Wine differs from Windows, and the sim does what Windows
//   does. The Windows build runs under Wine, so it expects Wine's result.
// The reasons are the list of differences (docs/windows.md).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Stream.h"

namespace layertest {

#ifdef NIV_PLATFORM_WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

constexpr const char* kDir = "C:\\NivLayer";

template <class T>
T Differs(T sim, T windows, const char* why) {
  (void)why;
  return kWindows ? windows : sim;
}

template <class T>
T WineDiffers(T windows, T wine, const char* why) {
  (void)why;
  return kWindows ? wine : windows;
}

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override;  // the back end's (sim/LayerPlace.cpp, win32/LayerPlace.cpp)
  void TearDown() override;

  static std::string P(std::string_view relative) {
    return std::string(kDir) + "\\" + std::string(relative);
  }
  // Copies a file of the build (a host path) to a Windows path of the place.
  static void Install(const std::string& hostFile, const std::string& windowsPath);

  static void Write(const std::string& path, const std::string& bytes,
                    uint16_t mode = plat::fmCreate) {
    plat::TFileStream f(path, mode);
    f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  static std::string Read(const std::string& path) {
    plat::TFileStream f(path, plat::fmOpenRead | plat::fmShareDenyNone);
    std::string bytes(static_cast<size_t>(f.Size()), '\0');
    f.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
  }
};

}  // namespace layertest
