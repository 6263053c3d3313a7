#pragma once
// The archives of a tree of subsystems and the unpacked sizes of the archives of a description.
//
// A subsystem names its ZIP archives in its "Archive" key; several subsystems may share one. An
// archive list holds each archive once, with the records of the subsystems that use it, in the
// order they were added. A size table holds the unpacked size of every archive a description
// names. Archive names compare without regard to letter case; an entry keeps the spelling of
// its first occurrence. Sizes are 64-bit, so a distribution beyond 2 GB counts right.
//
// Measuring the archives needs the archive reader: CollectArchiveSizes and ComputeSizes live in
// archive/ArchiveSizes.h.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/SysNode.h"

namespace niv {

// One archive and the subsystems that name it (not owned).
class TArchive {
 public:
  explicit TArchive(std::string name) : ArchiveName(std::move(name)) {}
  std::string ArchiveName;  // as written at its first occurrence, trimmed
  std::vector<TSubsystemInfo*> Records;
  int Count() const { return static_cast<int>(Records.size()); }
};

// Archives in order of their first occurrence; owns them.
class TArchiveList {
 public:
  TArchiveList() = default;
  ~TArchiveList() { Clear(); }
  TArchiveList(const TArchiveList&) = delete;
  TArchiveList& operator=(const TArchiveList&) = delete;

  int Count() const { return static_cast<int>(entries_.size()); }
  TArchive& Item(int index) const { return *entries_.at(static_cast<size_t>(index)); }
  // The first entry whose name equals name, letter case ignored; none when there is none.
  TArchive* Find(std::string_view name) const;
  // A new last entry.
  TArchive& Append(std::string name);
  // Keeps the entries for which keep holds, in order; frees the others.
  template <class Keep>
  void RemoveUnless(Keep&& keep);
  // Frees the entries from the last to the first.
  void Clear();

 private:
  void Reindex();
  std::vector<std::unique_ptr<TArchive>> entries_;
  std::unordered_map<std::string, size_t> byName_;  // folded name -> first entry
};

// The unpacked size of one archive, in bytes.
struct TArcSize {
  std::string ArchiveName;
  int64_t UnpackedSize = 0;
};

// Unpacked sizes of archives, each name once (trimmed, letter case ignored); owns its entries.
class TArchiveSize {
 public:
  TArchiveSize() = default;
  TArchiveSize(const TArchiveSize&) = delete;
  TArchiveSize& operator=(const TArchiveSize&) = delete;

  // Put in front of an archive name when its size is read; empty: names are opened as written
  // (relative to the current directory, the distribution's while the wizard runs).
  std::string ArchiveDir;

  int Count() const { return static_cast<int>(entries_.size()); }
  TArcSize& Item(int index) const { return *entries_.at(static_cast<size_t>(index)); }
  // The entry of that name (both trimmed, letter case ignored); none when there is none.
  TArcSize* Find(std::string_view name) const;
  // A new last entry of size 0, unless one of that name exists; gives the entry of the name.
  TArcSize& Add(std::string_view name);
  void Clear();

 private:
  std::vector<std::unique_ptr<TArcSize>> entries_;
  std::unordered_map<std::string, size_t> byName_;  // trimmed folded name -> entry
};

// The key under which names compare: ANSI upper case (Latin and Cyrillic letters).
std::string ArchiveKey(std::string_view name);

// For every node below root whose Selected equals selected, depth first: the names of its
// "Archive" value, each trimmed, added with AddArchive in order. "a,,b" gives a, an empty name
// and b; a trailing comma adds nothing.
void AddArchivesOf(const TCustomSysNode& root, TArchiveList& list, bool selected);
// The entry of that name (a new last one when there is none) gets the record.
void AddArchive(TArchiveList& list, std::string_view name, TSubsystemInfo& record);
// None when the index is out of range.
TArchive* ArchiveAt(const TArchiveList& list, int index);
TSubsystemInfo* RecordAt(const TArchive& entry, int index);
// Frees every entry whose name (trimmed, letter case ignored) an earlier entry has already.
void RemoveDuplicateArchives(TArchiveList& list);
// TArchiveSize::Add.
void AddSizeEntry(TArchiveSize& sizes, std::string_view name);
// The unpacked sizes of the list's archives, each entry of the list once; a name the table
// does not know adds 0.
int64_t SumSizes(const TArchiveSize& sizes, const TArchiveList& list);

// The space the unpacked bytes need on disk, with a tenth more as margin, in K:
// round-half-even(bytes * 11 / 10240), in exact integer arithmetic.
int64_t SizeKWithMargin(int64_t bytes);
// K in M (units of 1024 K), rounded half to even.
int64_t KToM(int64_t k);
// numerator / denominator rounded to the nearest integer, halves to even (denominator > 0).
int64_t RoundHalfEven(int64_t numerator, int64_t denominator);

template <class Keep>
void TArchiveList::RemoveUnless(Keep&& keep) {
  std::vector<std::unique_ptr<TArchive>> kept;
  for (auto& entry : entries_) {
    if (keep(*entry)) kept.push_back(std::move(entry));
  }
  // The removed ones are freed here, the last first.
  while (!entries_.empty()) entries_.pop_back();
  entries_ = std::move(kept);
  Reindex();
}

}  // namespace niv
