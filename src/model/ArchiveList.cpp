/*
 * Archive lists and size tables each keep an owning vector for order and spelling and a map from
 * case-folded name to index for lookup. AddArchivesOf walks a node tree and groups each named
 * archive's subsystem records under one entry. SumSizes looks each listed archive up in a size
 * table. The rounding helpers turn byte totals into K with a tenth added as margin, and K into M,
 * rounding halves to even.
 */
#include "model/ArchiveList.h"

#include <unordered_set>

#include "model/NumberList.h"
#include "platform/Text.h"

namespace niv {

std::string ArchiveKey(std::string_view name) {
  return plat::AnsiUpperCase(name);
}

TArchive* TArchiveList::Find(std::string_view name) const {
  auto it = byName_.find(ArchiveKey(name));
  return it == byName_.end() ? nullptr : entries_[it->second].get();
}

TArchive& TArchiveList::Append(std::string name) {
  byName_.emplace(ArchiveKey(name), entries_.size());  // an earlier entry of the name stays first
  entries_.push_back(std::make_unique<TArchive>(std::move(name)));
  return *entries_.back();
}

void TArchiveList::Clear() {
  byName_.clear();
  while (!entries_.empty()) entries_.pop_back();
}

void TArchiveList::Reindex() {
  byName_.clear();
  // emplace keeps the first index of a repeated key, so after entries are removed a name still
  // finds its earliest remaining entry.
  for (size_t i = 0; i < entries_.size(); ++i)
    byName_.emplace(ArchiveKey(entries_[i]->ArchiveName), i);
}

TArcSize* TArchiveSize::Find(std::string_view name) const {
  auto it = byName_.find(ArchiveKey(plat::Trim(name)));
  return it == byName_.end() ? nullptr : entries_[it->second].get();
}

TArcSize& TArchiveSize::Add(std::string_view name) {
  if (TArcSize* present = Find(name)) return *present;
  // The key is trimmed, but the stored name keeps any surrounding spaces it was passed with.
  byName_.emplace(ArchiveKey(plat::Trim(name)), entries_.size());
  entries_.push_back(std::make_unique<TArcSize>(TArcSize{std::string(name), 0}));
  return *entries_.back();
}

void TArchiveSize::Clear() {
  byName_.clear();
  entries_.clear();
}

void AddArchivesOf(const TCustomSysNode& root, TArchiveList& list, bool selected) {
  ForEachBelow(root, [&](TSysNode& node) {
    if (node.Info.Selected != selected) return;
    for (const std::string& name : SplitList(node.Info.Archives))
      AddArchive(list, plat::Trim(name), node.Info);
  });
}

void AddArchive(TArchiveList& list, std::string_view name, TSubsystemInfo& record) {
  TArchive* entry = list.Find(name);
  if (!entry) entry = &list.Append(std::string(name));
  entry->Records.push_back(&record);
}

TArchive* ArchiveAt(const TArchiveList& list, int index) {
  return index >= 0 && index < list.Count() ? &list.Item(index) : nullptr;
}

TSubsystemInfo* RecordAt(const TArchive& entry, int index) {
  return index >= 0 && index < entry.Count() ? entry.Records[static_cast<size_t>(index)] : nullptr;
}

void RemoveDuplicateArchives(TArchiveList& list) {
  std::unordered_set<std::string> seen;
  list.RemoveUnless([&](const TArchive& entry) {
    // insert reports false for a key already seen, so the first entry of each name is kept and
    // every later one is freed.
    return seen.insert(ArchiveKey(plat::Trim(entry.ArchiveName))).second;
  });
}

void AddSizeEntry(TArchiveSize& sizes, std::string_view name) {
  sizes.Add(name);
}

int64_t SumSizes(const TArchiveSize& sizes, const TArchiveList& list) {
  int64_t sum = 0;
  for (int i = 0; i < list.Count(); ++i) {
    if (const TArcSize* size = sizes.Find(list.Item(i).ArchiveName)) sum += size->UnpackedSize;
  }
  return sum;
}

int64_t RoundHalfEven(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  int64_t remainder = numerator % denominator;
  if (remainder < 0) {  // floor division, so that the rule below holds for negative numbers
    --quotient;
    remainder += denominator;
  }
  // Halves go to the even quotient: 15/10 gives 2 and 25/10 gives 2, while -15/10 floors to -2
  // with remainder 5 and stays -2.
  if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
    ++quotient;
  return quotient;
}

int64_t SizeKWithMargin(int64_t bytes) {
  // 5120 bytes give 56320/10240 = 5 remainder 5120, an exact half, so the odd 5 rounds up to 6 K.
  return RoundHalfEven(bytes * 11, 10240);
}

int64_t KToM(int64_t k) {
  // 1536 K is 1.5 M and rounds to 2; 2560 K is 2.5 M and also rounds to 2.
  return RoundHalfEven(k, 1024);
}

}  // namespace niv
