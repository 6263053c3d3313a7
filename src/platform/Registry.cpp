// The registry class over the back end's keys: key paths, value types and the exceptions.
#include "platform/Registry.h"

#include "platform/Exceptions.h"
#include "platform/RegistryImpl.h"

namespace plat {
namespace {

[[noreturn]] void FailedToSet(std::string_view name) {
  throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

[[noreturn]] void InvalidType(std::string_view name) {
  throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

}  // namespace

// Defined here rather than in the header because destroying the unique_ptr<Impl> needs Impl
// complete, and only RegistryImpl.h makes it so.
TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

// The path below the root that a key argument names: from the root when it begins with '\',
// else from the open key.
std::string TRegistry::ResolveKey(std::string_view key) const {
  std::string path;
  // Examples with "Software\A" open: "B\" gives "Software\A\B", "\X" gives "X", and "" gives
  // "Software\A" once the trailing backslash is stripped. With no key open, a relative key is
  // taken from the root.
  if (!key.empty() && key.front() == '\\') {
    path = key.substr(1);
  } else if (impl_ && !currentPath_.empty()) {
    path = currentPath_ + "\\" + std::string(key);
  } else {
    path = key;
  }
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

void TRegistry::SetRootKey(HKEY root) {
  // The open key and currentPath_ belong to the old root, so both are dropped before the root
  // changes.
  CloseKey();
  rootKey_ = root;
}

void TRegistry::CloseKey() {
  // Destroying the Impl closes the back end's key. Clearing the path makes later relative keys
  // resolve from the root.
  impl_.reset();
  currentPath_.clear();
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  const std::string path = ResolveKey(key);
  std::unique_ptr<Impl> opened = OpenRegistryKey(rootKey_, path, canCreate, false);
  // On failure the key that was open stays open and currentPath_ keeps its value.
  if (!opened) return false;
  impl_ = std::move(opened);
  currentPath_ = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  const std::string path = ResolveKey(key);
  // Writes through a key opened this way fail in SetValue and raise "Failed to set data".
  std::unique_ptr<Impl> opened = OpenRegistryKey(rootKey_, path, false, true);
  if (!opened) return false;
  impl_ = std::move(opened);
  currentPath_ = path;
  return true;
}

bool TRegistry::KeyExists(std::string_view key) {
  // Works on the resolved path from the root and leaves the open key as it is.
  return RegistryKeyExists(rootKey_, ResolveKey(key));
}

bool TRegistry::DeleteKey(std::string_view key) {
  return DeleteRegistryKey(rootKey_, ResolveKey(key));
}

bool TRegistry::HasSubKeys() {
  // False when no key is open, since GetKeyNames then gives an empty list.
  return !GetKeyNames().empty();
}

std::vector<std::string> TRegistry::GetKeyNames() {
  return impl_ ? impl_->SubKeyNames() : std::vector<std::string>{};
}

std::vector<std::string> TRegistry::GetValueNames() {
  return impl_ ? impl_->ValueNames() : std::vector<std::string>{};
}

bool TRegistry::ValueExists(std::string_view name) {
  uint32_t type = 0;
  std::string data;
  return impl_ && impl_->QueryValue(name, type, data);
}

TRegDataType TRegistry::GetDataType(std::string_view name) {
  uint32_t type = 0;
  std::string data;
  if (!impl_ || !impl_->QueryValue(name, type, data)) return rdUnknown;
  // Any other type, such as REG_MULTI_SZ or REG_NONE, maps to rdUnknown.
  switch (type) {
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    case REG_DWORD:
      return rdInteger;
    case REG_BINARY:
      return rdBinary;
    default:
      return rdUnknown;
  }
}

std::string TRegistry::ReadString(std::string_view name) {
  uint32_t type = 0;
  std::string data;
  // A missing value, or no open key, gives "", but an existing value of another type raises.
  // Cutting at the first NUL drops a stored terminator, so "abc\0" reads as "abc".
  if (!impl_ || !impl_->QueryValue(name, type, data)) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) InvalidType(name);
  return data.substr(0, data.find('\0'));
}

int32_t TRegistry::ReadInteger(std::string_view name) {
  uint32_t type = 0;
  std::string data;
  if (!impl_ || !impl_->QueryValue(name, type, data) || type != REG_DWORD || data.size() != 4)
    InvalidType(name);
  uint32_t value = 0;
  // Little-endian bytes are assembled from the last one down: 2A 00 00 00 gives 42, and FF FF FF
  // FF gives -1 after the signed cast.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return static_cast<int32_t>(value);
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  // The text goes to the back end without a terminating NUL. The same failure raises whether no
  // key is open or the back end refuses.
  if (!impl_ || !impl_->SetValue(name, REG_SZ, std::string(value))) FailedToSet(name);
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
  if (!impl_ || !impl_->SetValue(name, REG_EXPAND_SZ, std::string(value))) FailedToSet(name);
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
  std::string data(4, '\0');
  const auto v = static_cast<uint32_t>(value);
  // Little-endian bytes are stored from the lowest one up, so -2 is stored as FE FF FF FF, which
  // ReadInteger turns back into -2.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  if (!impl_ || !impl_->SetValue(name, REG_DWORD, data)) FailedToSet(name);
}

bool TRegistry::DeleteValue(std::string_view name) {
  // False when no key is open or the back end reports it could not delete the value.
  return impl_ && impl_->DeleteValue(name);
}

}  // namespace plat
