#pragma once
// The one entry for shortcut and program-group work. A task object hands its task to the main
// thread, the thread that initialised COM at start-up, and DealProgramGroup waits until it has
// run there: from another thread the caller blocks; on the main thread the wait runs the task
// itself, so the start-up can call it before any window exists.
#include <cstdint>
#include <string>
#include <vector>

#include "forms/Thread.h"

namespace niv {

enum TProgramGroupTask : uint8_t { pgCreate = 0, pgDeleteGroup = 1, pgDeleteLinks = 2 };

class TDealProgramGroupThread : public forms::TThread {
 public:
  TDealProgramGroupThread() : forms::TThread(true) {}
  const char* ClassName() const override { return "TDealProgramGroupThread"; }

  uint8_t Task = pgCreate;
  const std::vector<std::string>* Items = nullptr;  // shortcut lines, not owned; may be absent
  std::string GroupName;
  bool OnDesktop = false;
  bool Succeeded = true;  // true until the first error
  std::string ErrorText;  // the first error's message

  // The task itself, in the thread that calls it (Execute runs it in the main thread).
  void RunTask();

 protected:
  void Execute() override;

 private:
  void RecordError(const std::string& text);
  // The folder of the group below the desktop or the programs menu; "" with an error recorded
  // when it cannot be determined.
  std::string GroupFolder();
  void CreateGroup();
  void DeleteGroup();
  void DeleteLinks();
};

// Runs one task and waits for it: true when it succeeded, else error holds its first error.
bool DealProgramGroup(uint8_t task, const std::string& groupName,
                      const std::vector<std::string>* items, std::string& error, bool onDesktop);

// Whether a group name may name a folder below the desktop or the programs menu: not empty when
// trimmed, no ":", and no part (between "\" or "/") made only of dots and blanks. Any other name
// could lead to the base folder itself or above it.
bool IsSafeGroupName(const std::string& groupName);
// Whether a shortcut name names a file in the group's folder itself: no "\", "/" or ":", and
// not made only of dots and blanks (nor empty). A refused name is an error of its line; the other
// lines are still made or deleted.
bool IsSafeShortcutName(const std::string& name);

// Registers DealProgramGroup as the start-up's shortcut service (RemoveContinueLink).
void RegisterProgramGroups();

// COM of the main thread for the whole run: initialised when the program starts, with one shell
// link object made and dropped (any error ignored) so that the shell's link support is loaded
// early, and shut down when the program ends if its initialisation succeeded.
class TComSession {
 public:
  TComSession();
  ~TComSession();
  TComSession(const TComSession&) = delete;
  TComSession& operator=(const TComSession&) = delete;

 private:
  bool initialised_ = false;
};

}  // namespace niv
