/*
 * Rewrites the machine PATH. ChangeSystemPath picks the registry route on the NT family and the
 * autoexec.bat route otherwise, and turns a raised plat::Exception into false with its message.
 * After a registry change, the self-freeing notifier thread has the main thread send the settings
 * broadcast.
 */
#include "system/PathChanges.h"

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace niv {

namespace {

constexpr const char* kEnvironmentKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr size_t kShortPathBuffer = 255;

}  // namespace

TChangeEnvironmentThread::TChangeEnvironmentThread() : forms::TThread(true) {
  // The creator never deletes the notifier: it frees itself after Execute, which is why
  // ChangeSystemPath waits through the static WaitFor.
  FreeOnTerminate = true;
}

void TChangeEnvironmentThread::Execute() {
  Synchronize([] { plat::BroadcastSettingChange("Environment"); });
}

void ChangeNTPath(const std::string& directory, bool add) {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(kEnvironmentKey, true)) return;
  const std::string old = reg.ReadString("Path");
  std::string list;
  size_t start = 0;
  // The loop runs once past the last ";", so the final item is taken too, and items left empty by
  // ";;" or a trailing ";" are dropped. Example: old "A;b;;C", directory "B", add gives list
  // "A;C", then "B;A;C".
  while (start <= old.size()) {
    size_t end = old.find(';', start);
    if (end == std::string::npos) end = old.size();
    const std::string item = old.substr(start, end - start);
    if (!item.empty() && !plat::AnsiSameText(item, directory)) {
      if (!list.empty()) list += ';';
      list += item;
    }
    start = end + 1;
  }
  if (add) list = directory + ";" + list;
  plat::SetEnv("Path", list);
  reg.WriteExpandString("Path", list);
}

bool ChangeSystemPath(const std::string& directory, bool add, bool makeBackup, bool broadcast,
                      std::string& error) {
  try {
    if (plat::GetOSVersion().PlatformId == plat::VER_PLATFORM_WIN32_NT) {
      ChangeNTPath(directory, add);
      if (broadcast) {
        auto* notify = new TChangeEnvironmentThread;
        notify->Resume();
        // This may run on a thread other than the main one, so the notifier may have ended and
        // freed itself already: the static wait checks that before it touches it.
        forms::TThread::WaitFor(notify);
      }
    } else {
      ChangeAutoexecPath(directory, add, makeBackup);
    }
    return true;
  } catch (const plat::Exception& e) {
    error = e.Message();
    return false;
  }
}

std::string ShortPathOf(const std::string& path) {
  const std::string shortPath = plat::ShortPathName(path);
  if (shortPath.empty() || shortPath.size() >= kShortPathBuffer) return path;
  return shortPath;
}

}  // namespace niv
