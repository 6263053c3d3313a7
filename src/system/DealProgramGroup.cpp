/*
 * Creates or deletes a program group folder, in the Start menu's programs folder or on the
 * desktop, and the shortcut files in it. DealProgramGroup fills a TDealProgramGroupThread with the
 * task, group name, item lines and desktop flag, starts it and waits for it. The thread
 * initialises COM and runs RunTask through Synchronize, which dispatches to CreateGroup,
 * DeleteGroup or DeleteLinks. Every failure goes through RecordError: only the first error text is
 * kept, and Succeeded becomes false. Both values are then copied out to the caller.
 */
#include "system/DealProgramGroup.h"

#include <algorithm>
#include <memory>

#include "app/FileServices.h"
#include "app/Strings.h"
#include "app/SystemServices.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"
#include "platform/Text.h"
#include "system/ShortcutLine.h"

namespace niv {

namespace {

constexpr const char* kShellFoldersKey =
    "\\Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string kCrLf = "\r\n";

// The base folder as the machine records it: the folder of all users when there is one, else the
// user's own; "" when neither is recorded.
std::string BaseFolder(bool onDesktop) {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  const char* common = onDesktop ? "Common Desktop" : "Common Programs";
  if (reg.OpenKeyReadOnly(kShellFoldersKey) && reg.ValueExists(common))
    return reg.ReadString(common);
  // The machine key is closed before the root changes, so the user lookup opens its own key. That
  // lookup is also reached when the machine key opens but lacks the common value.
  reg.CloseKey();
  reg.SetRootKey(plat::HKEY_CURRENT_USER);
  const char* own = onDesktop ? "Desktop" : "Programs";
  if (reg.OpenKeyReadOnly(kShellFoldersKey) && reg.ValueExists(own)) return reg.ReadString(own);
  return "";
}

// Bytes are compared unsigned, so only space and control characters count as blank; bytes of 128
// and above do not.
bool IsBlankOrDot(char c) {
  return c == '.' || static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

bool IsSafeGroupName(const std::string& groupName) {
  if (plat::Trim(groupName).empty() || groupName.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= groupName.size()) {
    size_t end = groupName.find_first_of("\\/", start);
    if (end == std::string::npos) end = groupName.size();
    bool onlyDots = true;
    for (size_t i = start; i < end && onlyDots; ++i) onlyDots = IsBlankOrDot(groupName[i]);
    if (onlyDots) return false;
    start = end + 1;
  }
  return true;
}

bool IsSafeShortcutName(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  // An empty name is rejected, because all_of over no characters is true.
  return !std::all_of(name.begin(), name.end(), IsBlankOrDot);
}

// COM is released only when this thread's ComInitialize succeeded, on the exception path too,
// before the rethrow.
void TDealProgramGroupThread::Execute() {
  const bool com = plat::ComInitialize();
  try {
    Synchronize([this] { RunTask(); });
  } catch (...) {
    if (com) plat::ComUninitialize();
    throw;
  }
  if (com) plat::ComUninitialize();
}

// Only the first error's text survives; later calls change nothing, and Succeeded stays false.
void TDealProgramGroupThread::RecordError(const std::string& text) {
  if (!Succeeded) return;
  ErrorText = text;
  Succeeded = false;
}

void TDealProgramGroupThread::RunTask() {
  // Succeeded is reset here, so an error from an earlier run of the same object does not carry
  // over.
  Succeeded = true;
  try {
    switch (Task) {
      case pgCreate:
        CreateGroup();
        break;
      case pgDeleteGroup:
        DeleteGroup();
        break;
      case pgDeleteLinks:
        DeleteLinks();
        break;
      default:
        RecordError(plat::A("Неизвестное задание по изменению программной группы"));
    }
  } catch (const plat::Exception& e) {
    RecordError(plat::A("Ошибка при изменении программной группы ") + kCrLf + e.Message());
  }
}

// With no base folder recorded, the result is GroupName alone, a relative path. On an exception it
// returns "", and callers test Succeeded rather than the string.
std::string TDealProgramGroupThread::GroupFolder() {
  try {
    std::string base = BaseFolder(OnDesktop);
    if (!base.empty() && base.back() != '\\') base += '\\';
    return base + GroupName;
  } catch (const plat::Exception& e) {
    RecordError(plat::A("Ошибка при определении каталога программной группы ") + kCrLf +
                e.Message());
    return "";
  }
}

void TDealProgramGroupThread::CreateGroup() {
  const std::string failed = plat::A("Ошибка при создании программной группы ") + GroupName;
  if (!IsSafeGroupName(GroupName)) return RecordError(failed);
  const std::string folder = GroupFolder();
  if (!Succeeded) return;
  if (!ForceDirectories(folder)) return RecordError(failed);
  if (Items == nullptr) return;
  for (const std::string& line : *Items) {
    const TShortcutLine fields = TShortcutLine::Parse(line);
    // A bad item is recorded and skipped, and the remaining items are still created. A link object
    // that cannot be made ends the task, since every later item would fail the same way.
    if (!IsSafeShortcutName(fields.Name)) {
      RecordError(plat::A("Ошибка при добавлении программного элемента ") + fields.Name);
      continue;
    }
    std::unique_ptr<plat::TShellLink> link;
    try {
      link = plat::CreateShellLink();
    } catch (const plat::Exception& e) {
      RecordError(plat::A("Ошибка при добавлении программного элемента ") + fields.Name + kCrLf +
                  e.Message());
      return;
    }
    link->SetArguments(fields.Arguments);
    link->SetPath(fields.Target);
    link->SetWorkingDirectory(fields.WorkingDirectory());
    std::string iconFile;
    int32_t iconIndex = 0;
    fields.IconLocation(iconFile, iconIndex);  // a bad index ends the whole task
    link->SetIconLocation(iconFile, iconIndex);
    const std::string file = folder + "\\" + fields.Name + ".lnk";
    link->SetDescription(fields.Description);
    // A failed save is recorded, but the loop goes on with the next item.
    if (!link->Save(file)) RecordError("Error creation file " + file);
  }
}

void TDealProgramGroupThread::DeleteGroup() {
  const std::string failed = plat::A("Ошибка при удалении программной группы ") + GroupName;
  if (!IsSafeGroupName(GroupName)) return RecordError(failed);
  const std::string folder = GroupFolder();
  if (!Succeeded) return;
  if (!DeleteTree(folder, false)) RecordError(failed);
}

void TDealProgramGroupThread::DeleteLinks() {
  if (!IsSafeGroupName(GroupName))
    return RecordError(plat::A("Ошибка при удалении программной группы ") + GroupName);
  const std::string folder = GroupFolder();
  // A null Items list deletes nothing and counts as success.
  if (!Succeeded || Items == nullptr) return;
  for (const std::string& line : *Items) {
    const std::string name = TShortcutLine::Parse(line).Name;
    if (!IsSafeShortcutName(name)) {
      RecordError(plat::A("Ошибка при удалении ссылки. Не найдена ссылка ") + GroupName + "\\" +
                  name);
      continue;
    }
    const std::string file = StripTrailingBackslash(folder) + "\\" + name + ".lnk";
    // A shortcut that is already gone is not an error. A delete that fails ends the loop and
    // leaves the later shortcuts in place.
    if (plat::FileExists(file) && !plat::FileDelete(file)) {
      RecordError(plat::A("Ошибка при удалении ссылки. Не найдена ссылка ") + GroupName + "\\" +
                  name);
      return;
    }
  }
}

bool DealProgramGroup(uint8_t task, const std::string& groupName,
                      const std::vector<std::string>* items, std::string& error, bool onDesktop) {
  auto worker = std::make_unique<TDealProgramGroupThread>();
  worker->Task = task;
  worker->Items = items;
  worker->GroupName = groupName;
  worker->OnDesktop = onDesktop;
  // Items points into caller storage. This is sound only because WaitFor returns after the thread
  // has finished with it.
  worker->Resume();
  worker->WaitFor();
  error = worker->ErrorText;
  return worker->Succeeded;
}

void RegisterProgramGroups() {
  SetDealProgramGroup([](int task, const std::string& group, const std::vector<std::string>& items,
                         std::string& error, bool onDesktop) {
    // The task is narrowed to 8 bits, so a value such as 256 arrives as 0.
    return DealProgramGroup(static_cast<uint8_t>(task), group, &items, error, onDesktop);
  });
}

// An early shell-link creation on this thread. Its failure is ignored, and the destructor undoes
// the COM initialisation only when it succeeded.
TComSession::TComSession() : initialised_(plat::ComInitialize()) {
  try {
    plat::CreateShellLink();
  } catch (const plat::Exception&) {
    // Only an early load; the tasks report their own errors.
  }
}

TComSession::~TComSession() {
  if (initialised_) plat::ComUninitialize();
}

}  // namespace niv
