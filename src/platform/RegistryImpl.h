#pragma once
// What a back end gives the registry class: keys by root and path, and the open key. Paths are
// below the root, without a leading backslash; names compare without regard to ASCII case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace plat {

struct TRegistry::Impl {
  virtual ~Impl() = default;  // closes the key
  virtual std::vector<std::string> SubKeyNames() = 0;
  virtual std::vector<std::string> ValueNames() = 0;
  // The type and the raw bytes of a value; false when there is none.
  virtual bool QueryValue(std::string_view name, uint32_t& type, std::string& data) = 0;
  // False when the value cannot be written (a key opened read-only, a key deleted meanwhile).
  virtual bool SetValue(std::string_view name, uint32_t type, const std::string& data) = 0;
  virtual bool DeleteValue(std::string_view name) = 0;
};

// Opens a key, creating it (and the keys above it) when asked; nullptr when it cannot.
std::unique_ptr<TRegistry::Impl> OpenRegistryKey(HKEY root, const std::string& path, bool create,
                                                 bool readOnly);
bool RegistryKeyExists(HKEY root, const std::string& path);
bool DeleteRegistryKey(HKEY root, const std::string& path);  // with everything below it

}  // namespace plat
