#include "model/TreeLists.h"

#include <exception>
#include <unordered_set>

#include "forms/StringList.h"
#include "model/NumberList.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace niv {
namespace {

// Only nodes whose Selected is false are passed on. The children of any node are still visited
// whatever that node's own flag is.
template <class Visit>
void ForEachDeselected(const TCustomSysNode& root, Visit visit) {
  ForEachBelow(root, [&](const TSysNode& node) {
    if (!node.Info.Selected) visit(node.Info);
  });
}

// field picks which list of the record is read, CheckFiles or ReqFiles. If an exception stops the
// walk, the names appended before it stay in list.
void ListFileNames(const TCustomSysNode& root, std::vector<std::string>& list,
                   std::string TSubsystemInfo::*field) {
  try {
    ForEachDeselected(root, [&](const TSubsystemInfo& info) {
      for (const std::string& item : SplitList(info.*field)) {
        std::string name = plat::Trim(item);
        if (!name.empty()) list.push_back(std::move(name));
      }
    });
  } catch (const std::exception&) {
    // what was listed stays
  }
}

}  // namespace

void ListDeselectedNames(const TCustomSysNode& root, std::vector<std::string>& lines) {
  ForEachDeselected(root, [&](const TSubsystemInfo& info) { lines.push_back(info.ShortName); });
}

void ListLinks(const TCustomSysNode& root, std::vector<std::string>& list, TLinkKind kind) {
  constexpr std::string_view kMenu = "?menu";
  constexpr std::string_view kDesktop = "?desktop";
  try {
    ForEachDeselected(root, [&](const TSubsystemInfo& info) {
      for (const std::string& item : SplitList(info.Links, '*')) {
        // An empty item between two '*' separators is skipped rather than listed as an empty link.
        if (item.empty()) continue;  // no link is defined there
        const bool menu = item.ends_with(kMenu);
        if (menu && kind == lkMenu) list.push_back(item.substr(0, item.size() - kMenu.size()));
        // Any item that does not end in "?menu" counts as a desktop link and loses its last 8
        // characters. For example, "Calc?desktop" becomes "Calc", and an item of 8 characters or
        // fewer becomes an empty string.
        if (!menu && kind == lkDesktop)
          list.push_back(item.size() > kDesktop.size()
                             ? item.substr(0, item.size() - kDesktop.size())
                             : std::string());
      }
    });
  } catch (const std::exception&) {
    // what was listed stays
  }
}

void ListCheckFiles(const TCustomSysNode& root, std::vector<std::string>& list) {
  ListFileNames(root, list, &TSubsystemInfo::CheckFiles);
}

void ListReqFiles(const TCustomSysNode& root, std::vector<std::string>& list) {
  ListFileNames(root, list, &TSubsystemInfo::ReqFiles);
}

namespace {

template <class List>
void IntoStringList(forms::TStringList& into, List list) {
  // The whole list is built first and only then appended to the string list, in the same order.
  std::vector<std::string> items;
  list(items);
  for (std::string& item : items) into.Add(std::move(item));
}

}  // namespace

void ListDeselectedNames(const TCustomSysNode& root, forms::TStringList& lines) {
  IntoStringList(lines, [&](auto& items) { ListDeselectedNames(root, items); });
}

void ListLinks(const TCustomSysNode& root, forms::TStringList& list, TLinkKind kind) {
  IntoStringList(list, [&](auto& items) { ListLinks(root, items, kind); });
}

void ListCheckFiles(const TCustomSysNode& root, forms::TStringList& list) {
  IntoStringList(list, [&](auto& items) { ListCheckFiles(root, items); });
}

void ListReqFiles(const TCustomSysNode& root, forms::TStringList& list) {
  IntoStringList(list, [&](auto& items) { ListReqFiles(root, items); });
}

void AddDependentsOf(const TSysNode& node, std::string& list) {
  std::unordered_set<std::string> listed;
  // The numbers already in list are trimmed and marked as seen. For example, if list is "3,5" and
  // the node's Dependents is "5, 7", list becomes "3,5,7".
  for (const std::string& item : SplitList(list)) listed.insert(plat::Trim(item));
  auto add = [&](const TSysNode& n) {
    for (const std::string& item : SplitList(n.Info.Dependents)) {
      std::string number = plat::Trim(item);
      if (number.empty() || !listed.insert(number).second) continue;
      if (!list.empty()) list += ',';
      list += number;
    }
  };
  add(node);
  ForEachBelow(node, add);
}

std::string ListDependentsOf(const TCustomSysNode& root) {
  std::string list;
  // All top-level children share one list, so a number reached again in a later subtree is not
  // added a second time.
  for (const std::unique_ptr<TSysNode>& child : root.Children()) AddDependentsOf(*child, list);
  return list;
}

bool WriteInstalledValues(const TCustomSysNode& root, plat::TRegistry& key, TInstalledValues kind) {
  try {
    ForEachBelow(root, [&](const TSysNode& node) {
      const TSubsystemInfo& info = node.Info;
      // A value that already exists is left as it is, and a value is deleted only if it exists.
      // Selected and PriorSelected are checked on every node at every depth.
      if (kind == ivWriteInstalled && info.Selected && !key.ValueExists(info.ShortName))
        key.WriteString(info.ShortName, "Installed");
      else if (kind == ivDeleteRemoved && !info.PriorSelected && key.ValueExists(info.ShortName))
        key.DeleteValue(info.ShortName);
    });
  } catch (const std::exception&) {
    // the values written so far stay
  }
  // The result is true even when the walk stopped on an exception.
  return true;
}

}  // namespace niv
