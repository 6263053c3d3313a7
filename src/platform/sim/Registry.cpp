// Registry keys of the simulated machine: each operation reads or changes the machine's
// registry.reg, so a key opened here sees what other processes did since.
#include "platform/Exceptions.h"
#include "platform/RegistryImpl.h"
#include "platform/sim/Machine.h"
#include "platform/sim/RegistryStore.h"

namespace plat {
namespace {

using sim::RegKey;
using sim::RegTree;

std::string MachineDir() {
  return sim::CurrentMachineDir();
}

// Changes the registry; false when the change cannot be saved. A damaged registry.reg is not
// a failure of the one call: it goes on to the caller.
bool Change(const std::function<bool(RegTree&)>& change) {
  try {
    sim::ChangeRegistry(MachineDir(), change);
    return true;
  } catch (const sim::ERegistryDamaged&) {
    throw;
  } catch (const ERegistryException&) {
    return false;
  }
}

// The open key is its root and path; the machine's registry is read again at each use.
class SimKey : public TRegistry::Impl {
 public:
  SimKey(HKEY root, std::string path, bool readOnly)
      : root_(root), path_(std::move(path)), readOnly_(readOnly) {}

  std::vector<std::string> SubKeyNames() override {
    std::vector<std::string> names;
    sim::ReadRegistry(MachineDir(), [&](const RegTree& tree) {
      if (const RegKey* key = tree.Find(root_, path_))
        for (const auto& sub : key->SubKeys()) names.push_back(sub->Name());
    });
    return names;
  }

  std::vector<std::string> ValueNames() override {
    std::vector<std::string> names;
    sim::ReadRegistry(MachineDir(), [&](const RegTree& tree) {
      if (const RegKey* key = tree.Find(root_, path_))
        for (const auto& value : key->Values()) names.push_back(value.name);
    });
    return names;
  }

  bool QueryValue(std::string_view name, uint32_t& type, std::string& data) override {
    bool found = false;
    sim::ReadRegistry(MachineDir(), [&](const RegTree& tree) {
      const RegKey* key = tree.Find(root_, path_);
      const sim::RegValue* value = key != nullptr ? key->FindValue(name) : nullptr;
      if (value == nullptr) return;
      found = true;
      type = value->type;
      data = value->data;
    });
    return found;
  }

  bool SetValue(std::string_view name, uint32_t type, const std::string& data) override {
    if (readOnly_ || !sim::RegNameStorable(name)) return false;
    bool keyFound = false;
    const bool saved = Change([&](RegTree& tree) {
      RegKey* key = tree.Find(root_, path_);
      keyFound = key != nullptr;
      return keyFound && key->SetValue(name, type, data);
    });
    return saved && keyFound;  // a key deleted since it was opened is not brought back
  }

  bool DeleteValue(std::string_view name) override {
    if (readOnly_) return false;
    bool deleted = false;
    return Change([&](RegTree& tree) {
             RegKey* key = tree.Find(root_, path_);
             deleted = key != nullptr && key->DeleteValue(name);
             return deleted;
           }) &&
           deleted;
  }

 private:
  HKEY root_;
  std::string path_;
  bool readOnly_;
};

}  // namespace

std::unique_ptr<TRegistry::Impl> OpenRegistryKey(HKEY root, const std::string& path, bool create,
                                                 bool readOnly) {
  bool opened = false;
  if (create) {
    // A key that cannot be created fails as RegCreateKeyEx does.
    if (!Change([&](RegTree& tree) {
          bool created = false;
          opened = tree.Create(root, path, &created) != nullptr;
          return created;
        }))
      return nullptr;
  } else {
    opened = RegistryKeyExists(root, path);
  }
  if (!opened) return nullptr;
  return std::make_unique<SimKey>(root, path, readOnly);
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  bool exists = false;
  sim::ReadRegistry(MachineDir(),
                    [&](const RegTree& tree) { exists = tree.Find(root, path) != nullptr; });
  return exists;
}

bool DeleteRegistryKey(HKEY root, const std::string& path) {
  bool deleted = false;
  return Change([&](RegTree& tree) {
           deleted = tree.Delete(root, path);
           return deleted;
         }) &&
         deleted;
}

}  // namespace plat
