#pragma once
// The loader with real test libraries (TestLibrary.c) in a fresh machine: the libraries are
// copied into C:\DIST, the current directory; the loader's log and progress callbacks record
// what they get, and an agent answers the boxes.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "SetupLibFixture.h"
#include "forms/Agent.h"
#include "forms/Application.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "setuplib/DllLoader.h"

namespace niv::setuplibtest {

struct TProgressValues {
  int32_t position;
  std::string message;
  uint32_t extra;
  bool operator==(const TProgressValues&) const = default;
};

// What the callbacks got, shared with the libraries' threads.
struct TCallbackRecord {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;
  std::vector<TProgressValues> progress;
  bool cancelled = false;       // the progress callback answers 0
  int cancelAfterReports = -1;  // cancelled once this many reports came in
};
inline TCallbackRecord* record = nullptr;

inline void NIVSETUP_CALL RecordLog(const char* text) {
  std::lock_guard lock(record->mutex);
  record->lines.emplace_back(text ? text : "");
}
inline int32_t NIVSETUP_CALL RecordProgress(int32_t position, const char* message, uint32_t extra) {
  std::lock_guard lock(record->mutex);
  record->progress.push_back({position, message ? message : "", extra});
  if (record->cancelAfterReports == static_cast<int>(record->progress.size()))
    record->cancelled = true;
  record->changed.notify_all();
  return record->cancelled ? 0 : 1;
}
inline void NIVSETUP_CALL RecordHide() {
  RecordLog(" [hide]");
}
inline void NIVSETUP_CALL RecordShow() {
  RecordLog(" [show]");
}

class LoaderTest : public LogMachineTest {
 protected:
  void SetUp() override {
    LogMachineTest::SetUp();
    record = &record_;
    // Boxes with one button are answered; questions take the answers a test gives (Answer).
    agent_.OnBox = [this](const forms::MessageBoxInfo& box) {
      if (box.Buttons().size() == 1) return forms::IDOK;
      if (answers_.empty()) return 0;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
    ASSERT_TRUE(plat::SetCurrentDir("C:\\DIST"));
  }
  void TearDown() override {
    record = nullptr;
    LogMachineTest::TearDown();
  }

  // A library of the machine in C:\DIST, a copy of a test library.
  static void Place(const std::string& name, const char* hostFile) {
    std::filesystem::copy_file(hostFile, plat::sim::HostPathOf("C:\\DIST\\" + name));
  }
  // A top-level subsystem S with the library s.dll (a copy of the full test library).
  TSysNode& Library(const std::string& shortName, const std::string& parameter = "") {
    std::string file;
    for (char c : shortName) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    file += ".dll";
    Place(file, SETUPLIB_TESTLIB);
    return AddNode(tree_, shortName, false, file, parameter);
  }

  std::unique_ptr<TDllLoader> MakeLoader(uint8_t regime = 1, TLanguage language = lgEnglish) {
    auto loader = std::make_unique<TDllLoader>();
    loader->Tree = &tree_;
    loader->SetRegime(regime);
    loader->MessageLanguage = static_cast<uint8_t>(language);
    loader->QuestionsLevel = regime == 1 ? 1 : 0;
    loader->InstallDir = "C:\\NIVTest";
    loader->LogPrefix = "setup";
    loader->LogCallback = RecordLog;
    loader->ProgressCallback = RecordProgress;
    loader->HideProgressCallback = RecordHide;
    loader->ShowProgressCallback = RecordShow;
    return loader;
  }

  // The answer to the next question.
  void Answer(int code) { answers_.push_back(code); }

  std::vector<std::string> Lines() {
    std::lock_guard lock(record_.mutex);
    return record_.lines;
  }
  bool Logged(const std::string& line) {
    auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool LoggedStart(const std::string& start) {
    auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
  // The texts of the boxes shown (UTF-8), with their flags.
  std::vector<std::pair<std::string, uint32_t>> Boxes() const {
    std::vector<std::pair<std::string, uint32_t>> boxes;
    for (const auto& b : agent_.Boxes()) boxes.emplace_back(plat::Cp1251ToUtf8(b.Text), b.Flags);
    return boxes;
  }

  std::deque<int> answers_;
  TCallbackRecord record_;
  TSysTree tree_;
  forms::TApplication application_;
  forms::RecordingAgent agent_;
  forms::ScopedAgent scope_{agent_};
};

constexpr uint32_t kErrorFlags = 0x2010;
constexpr uint32_t kQuestionFlags = 0x2024;
constexpr uint32_t kWarningFlags = 0x2030;

}  // namespace niv::setuplibtest
