// Registry keys through the ANSI registry API: the open key is an HKEY.
#include <vector>

#include "platform/RegistryImpl.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

using win32::RootKeyHandle;

// Owns one open key and closes it when destroyed. Each call on it reports a registry failure by
// returning an empty or false result, not by throwing.
class WinKey : public TRegistry::Impl {
 public:
  explicit WinKey(::HKEY key) : key_(key) {}
  ~WinKey() override { ::RegCloseKey(key_); }

  std::vector<std::string> SubKeyNames() override {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      // Enumeration stops at the first nonzero result, normally ERROR_NO_MORE_ITEMS after the last
      // subkey.
      if (::RegEnumKeyExA(key_, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
      // On success, size holds the name's length without the NUL, so the name is copied exactly.
      names.emplace_back(name, size);
    }
    return names;
  }

  std::vector<std::string> ValueNames() override {
    std::vector<std::string> names;
    // Asks the key for the length of its longest value name, so the buffer below is sized once for
    // every name.
    DWORD longest = 0;
    if (::RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &longest, nullptr, nullptr, nullptr) != 0)
      return names;
    // The reported length leaves out the terminating NUL, so extra room is added for it.
    std::vector<char> name(longest + 2);
    for (DWORD i = 0;; ++i) {
      DWORD size = static_cast<DWORD>(name.size());
      if (::RegEnumValueA(key_, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != 0)
        break;
      names.emplace_back(name.data(), size);
    }
    return names;
  }

  bool QueryValue(std::string_view name, uint32_t& type, std::string& data) override {
    const std::string n(name);
    for (;;) {
      DWORD kind = 0, size = 0;
      // The first call only learns the type and size. The second call fills a buffer of that size.
      if (::RegQueryValueExA(key_, n.c_str(), nullptr, &kind, nullptr, &size) != 0) return false;
      data.assign(size, '\0');
      LONG r = ::RegQueryValueExA(key_, n.c_str(), nullptr, &kind,
                                  reinterpret_cast<BYTE*>(data.data()), &size);
      if (r == ERROR_MORE_DATA) continue;  // it grew in between
      if (r != 0) return false;
      data.resize(size);
      type = kind;
      return true;
    }
  }

  // data holds the raw bytes of the value. The type is passed through unchanged, so binary and
  // numeric values are written as given.
  bool SetValue(std::string_view name, uint32_t type, const std::string& data) override {
    std::string bytes = data;
    // Strings are stored with their terminating NUL, as the registry expects them.
    if (type == REG_SZ || type == REG_EXPAND_SZ) bytes += '\0';
    return ::RegSetValueExA(key_, std::string(name).c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())) == 0;
  }

  bool DeleteValue(std::string_view name) override {
    return ::RegDeleteValueA(key_, std::string(name).c_str()) == 0;
  }

 private:
  ::HKEY key_;
};

// Deletes a key with everything below it (the NT family deletes only keys without subkeys).
LONG DeleteTree(::HKEY parent, const std::string& name) {
  ::HKEY key = nullptr;
  // On the first failure, the code is returned at once and the keys already removed stay deleted.
  LONG r = ::RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  if (r != 0) return r;
  WinKey open(key);
  // The names are gathered before any deletion, so removing subkeys cannot shift the indices of an
  // enumeration that is still running.
  for (const std::string& sub : open.SubKeyNames()) {
    r = DeleteTree(key, sub);
    if (r != 0) return r;
  }
  return ::RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

// With create set, RegCreateKeyExA opens an existing key or makes a new one with full access, and
// readOnly has no effect. Without it, the key must already exist.
std::unique_ptr<TRegistry::Impl> OpenRegistryKey(HKEY root, const std::string& path, bool create,
                                                 bool readOnly) {
  ::HKEY key = nullptr;
  LONG r;
  if (create) {
    r = ::RegCreateKeyExA(RootKeyHandle(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr);
  } else {
    r = ::RegOpenKeyExA(RootKeyHandle(root), path.c_str(), 0, readOnly ? KEY_READ : KEY_ALL_ACCESS,
                        &key);
  }
  // On failure the registry code becomes the kept error, and no key object is returned.
  if (r != 0) {
    SetLastError(static_cast<uint32_t>(r));
    return nullptr;
  }
  return std::make_unique<WinKey>(key);
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  ::HKEY key = nullptr;
  if (::RegOpenKeyExA(RootKeyHandle(root), path.c_str(), 0, KEY_READ, &key) != 0) return false;
  ::RegCloseKey(key);
  return true;
}

// Splits the path at its last backslash. For A\B\C, the key A\B is opened and C is deleted beneath
// it. A path without a backslash is deleted directly under the root.
bool DeleteRegistryKey(HKEY root, const std::string& path) {
  if (path.empty()) return false;  // a root key is not deleted
  const size_t slash = path.rfind('\\');
  ::HKEY parent = RootKeyHandle(root);
  std::unique_ptr<TRegistry::Impl> opened;
  if (slash != std::string::npos) {
    ::HKEY key = nullptr;
    if (::RegOpenKeyExA(parent, path.substr(0, slash).c_str(), 0, KEY_READ | KEY_WRITE, &key) != 0)
      return false;
    // Keeps the opened parent key alive until the delete finishes, then closes it when the
    // function returns.
    opened = std::make_unique<WinKey>(key);
    parent = key;
  }
  return DeleteTree(parent, slash == std::string::npos ? path : path.substr(slash + 1)) == 0;
}

}  // namespace plat
