/*
 * Loads an archive's directory into directory_, plus a sorted view_ when SortMode asks for one.
 * The path is ReadZipDirectory to OpenArchive to ReadDirectory. ReadDirectory either follows the
 * end record found by FindEndRecord to the central headers, or falls back to RebuildByScan
 * (FindLocalSignature, ScanLocalHeaders, then a merge of any central headers that follow).
 * stream_, endCentral_ and the volume fields are shared throughout. ReadArchive and SkipArchive
 * cross into later volumes through FetchVolume. The Entry accessors read through view_ whenever it
 * exists.
 */
#include "archive/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/BufferStream.h"
#include "forms/Application.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"

namespace niv {

namespace {

constexpr int64_t kEndSearchWindow = 65528;
// A name whose extension is ".EXE" starts the local-header scan at this offset.
constexpr int64_t kExeScanStart = 14000;
// Scan distance between message pumps and cancel checks.
constexpr int64_t kScanBreathEvery = 10240;
// Skips up to this size are read into a stack buffer.
constexpr int64_t kSmallSkip = 4096;

uint64_t FileDateOf(const std::string& name) {
  // An undated file gives 0, so two files that cannot be dated compare as unchanged.
  plat::FileTime time = 0;
  return plat::FileGetModTime(name, time) ? time : 0;
}

}  // namespace

TZipReader::TZipReader(forms::TComponent* owner) : TComponent(owner) {
  // The default next-volume handler is installed here; Loaded installs it again if it has been
  // cleared.
  OnGetNextDisk = [this](TZipReader& s, int n, std::string& f) { DefaultGetNextDisk(s, n, f); };
}

TZipReader::~TZipReader() {
  CloseArchiveStream();
}

void TZipReader::Loaded() {
  thisVersion_ = 217;
  if (!OnGetNextDisk)
    OnGetNextDisk = [this](TZipReader& s, int n, std::string& f) { DefaultGetNextDisk(s, n, f); };
}

void TZipReader::SetZipName(const std::string& name) {
  // A name ending in '?' raises EUserCanceled and leaves the current archive untouched.
  if (!name.empty() && name.back() == '?')
    throw EUserCanceled("User canceled setting zip file name.");
  // The same name, compared case-insensitively, keeps the open stream and the loaded directory.
  if (plat::AnsiSameText(name, zipName_)) return;
  CloseArchiveStream();
  ForgetDirectory();
  zipName_ = name;
}

void TZipReader::SetDestDir(const std::string& dir) {
  if (dir == "?") throw EUserCanceled("User canceled Set Desination Directory");
  destDir_ = dir;
  // DestDir drops a trailing backslash, whereas RootDir below always ends in one.
  if (!destDir_.empty() && destDir_.back() == '\\') destDir_.pop_back();
}

void TZipReader::SetRootDir(const std::string& dir) {
  rootDir_ = dir;
  if (!rootDir_.empty() && rootDir_.back() != '\\') rootDir_ += '\\';
}

void TZipReader::SetSortMode(TZipSortMode mode) {
  sortMode_ = mode;
  // Re-sorts at once when a directory is loaded.
  if (directory_) BuildView();
}

// ---- Directory access ----------------------------------------------------------------------

int TZipReader::EntryCount() const {
  return directory_ ? directory_->Count() : 0;
}

const TZipHeaderInfo& TZipReader::Entry(int index) const {
  // With no directory, any index is reported as out of range.
  if (!directory_) RaiseIndexOutOfRange(index);
  return view_ ? view_->Items(index) : directory_->Items(index);
}

std::string TZipReader::EntryName(int index) const {
  return Entry(index).FileName;
}
std::string TZipReader::EntryPath(int index) const {
  return Entry(index).FilePath;
}
uint32_t TZipReader::EntrySize(int index) const {
  return Entry(index).UncompressedSize;
}
uint32_t TZipReader::EntryAttributes(int index) const {
  return Entry(index).ExternalAttributes;
}

TDateTime TZipReader::EntryDateTime(int index) const {
  // A date that names no real moment is shown as the current time.
  return DosDateTimeToDateTime(Entry(index).ModifDateTime).value_or(NowDateTime());
}

void TZipReader::BuildView() {
  view_.reset();
  // The view holds pointers into directory_, so it must be reset before directory_ changes, as
  // ForgetDirectory does.
  if (sortMode_ == ByNone || !directory_) return;
  view_ = std::make_unique<TSortedZipView>(sortMode_);
  for (int i = 0; i < directory_->Count(); ++i) view_->Add(&directory_->Items(i));
}

// ---- Opening and closing -------------------------------------------------------------------

void TZipReader::ReadZipDirectory() {
  cancel_ = false;
  OpenArchive();
  if (!KeepZipOpen) CloseArchiveStream();
}

void TZipReader::OpenArchive() {
  // The first volume named by the user is opened with deny-write sharing.
  if (!stream_) OpenVolume(zipName_, true);
  // A loaded directory whose file date has not changed is reused without being read again.
  if (directory_ && FileDateOf(zipName_) == zipFileDate_) return;
  try {
    ReadDirectory();
  } catch (const EBadZipFile&) {
    // These two exceptions come after CloseZip has already run. Any other exception closes the
    // stream and drops the directory but keeps zipName_.
    throw;  // the component is closed already
  } catch (const EIncompleteZip&) {
    throw;
  } catch (...) {
    CloseArchiveStream();
    ForgetDirectory();
    throw;
  }
}

void TZipReader::CloseArchiveStream() {
  stream_.reset();
}

void TZipReader::ForgetDirectory() {
  view_.reset();
  directory_.reset();
  endCentral_ = TEndCentral();
  rebuilt_ = false;
  multiVolumeMode_ = mvSingle;
  volumeInUse_ = 0;
  volumeCount_ = 0;
  lastVolumeName_.clear();
}

void TZipReader::CloseZip() {
  CloseArchiveStream();
  ForgetDirectory();
  zipName_.clear();
}

// CloseZip clears zipName_ as well, so a later read needs the name to be set again.
void TZipReader::FailBadZip() {
  CloseZip();
  throw EBadZipFile("Not a valid zip file!");
}

// ---- Reading the directory -----------------------------------------------------------------

void TZipReader::ReadDirectory() {
  // The date is taken before reading, so OpenArchive can later spot a file that has changed since.
  zipFileDate_ = FileDateOf(zipName_);
  ForgetDirectory();
  directory_ = std::make_unique<TSortedZip>();
  volumeCount_ = 1;
  if (!FindEndRecord()) {
    // The handler may change the mode, and the choice stays in IncompleteZipMode for later reads.
    TIncompleteZipMode mode = IncompleteZipMode;
    if (OnInCompleteZip) OnInCompleteZip(*this, mode);
    IncompleteZipMode = mode;
    if (mode == izAssumeMulti) {
      CloseZip();
      throw EIncompleteZip("Incomplete Zip File");
    }
    RebuildByScan();
  } else {
    // Disk numbers are 0-based. For example, ThisDiskNumber 2 gives volumeInUse_ 2 and
    // volumeCount_ 3.
    if (endCentral_.ThisDiskNumber > 0) {
      bool removable = zipName_.size() > 2 && zipName_[1] == ':' &&
                       plat::DriveType(zipName_.substr(0, 3)) == plat::DRIVE_REMOVABLE;
      multiVolumeMode_ = removable ? mvSpanned : mvSplit;
      volumeInUse_ = endCentral_.ThisDiskNumber;
      volumeCount_ = endCentral_.ThisDiskNumber + 1;
      // The file that was opened holds the end record, so DefaultGetNextDisk names it again for
      // the last volume.
      lastVolumeName_ = zipName_;
    }
    // A count of 0 with a directory of some size is checked as well: the count may be short.
    if (endCentral_.TotalEntries > 0 || endCentral_.CentralSize >= kCentralHeaderSize) {
      if (multiVolumeMode_ != mvSingle && endCentral_.CentralStartDisk != volumeInUse_)
        FetchVolume(endCentral_.CentralStartDisk + 1);
      uint8_t signature[4] = {};
      stream_->Seek(endCentral_.CentralOffset, plat::soBeginning);
      // If no central signature sits at the recorded offset, a nonzero count triggers a scan,
      // while a count of 0 leaves the directory empty.
      if (stream_->Read(signature, 4) == 4 && GetU32(signature) == kCentralHeaderSignature) {
        stream_->Seek(endCentral_.CentralOffset, plat::soBeginning);
        ReadCentralHeaders(endCentral_.TotalEntries, false);
      } else if (endCentral_.TotalEntries > 0) {
        RebuildByScan();
      }
    }
    if (multiVolumeMode_ != mvSingle && endCentral_.CommentLength > 0 &&
        volumeInUse_ != volumeCount_ - 1) {
      // The comment was taken with the end record; coming back keeps the last volume in use.
      FetchVolume(volumeCount_);
    }
  }
  BuildView();
}

// Looks for the end record from the end of the file backwards, within the last 65528 bytes.
bool TZipReader::FindEndRecord() {
  int64_t size = stream_->Size();
  if (size < kEndCentralSize) return false;
  // Files shorter than the window are read whole.
  int64_t window = std::min(size, kEndSearchWindow);
  std::vector<uint8_t> buffer(static_cast<size_t>(window));
  stream_->Seek(size - window, plat::soBeginning);
  int32_t got = stream_->Read(buffer.data(), static_cast<int32_t>(window));
  if (got != window) return false;
  // The search starts at the last place a full record fits and moves backwards, so the signature
  // nearest the end wins. The 'P' byte is tested first as a cheap filter.
  for (int64_t i = window - kEndCentralSize; i >= 0; --i) {
    const uint8_t* p = buffer.data() + i;
    if (p[0] != 'P' || GetU32(p) != kEndCentralSignature) continue;
    endCentral_.ReadFields(p);
    // The comment fills the end of the file; a length beyond the file is cut to what is there.
    int64_t room = window - (i + kEndCentralSize);
    // room is the byte count after the record. For example, a record starting 30 bytes from the
    // end leaves room 8, so a recorded length of 100 becomes 8.
    int64_t length = std::min<int64_t>(endCentral_.CommentLength, room);
    endCentral_.CommentLength = static_cast<uint16_t>(length);
    endCentral_.Comment.assign(reinterpret_cast<const char*>(buffer.data() + window - length),
                               static_cast<size_t>(length));
    endCentral_.CommentPosition = size - length;
    return true;
  }
  return false;
}

// Reads from the archive; in a multi-volume set a short read goes on at the next volume.
int32_t TZipReader::ReadArchive(void* buffer, int32_t count, bool spanning) {
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t got = stream_->Read(out, count);
  // volumeInUse_ is 0-based and FetchVolume is 1-based, so +2 names the next volume. At the last
  // volume the short count is returned.
  while (spanning && got < count && multiVolumeMode_ != mvSingle &&
         volumeInUse_ + 1 < volumeCount_) {
    FetchVolume(volumeInUse_ + 2);
    got += stream_->Read(out + got, count - got);
  }
  return got;
}

bool TZipReader::SkipArchive(int64_t count, bool spanning) {
  if (count == 0) return true;
  if (count <= kSmallSkip) {  // read through the buffer rather than seek and drop it
    uint8_t scratch[kSmallSkip];
    return ReadArchive(scratch, static_cast<int32_t>(count), spanning) == count;
  }
  int64_t position = stream_->Position();
  int64_t size = stream_->Size();
  // A skip that stays inside the current volume is a plain seek.
  if (position + count <= size) {
    stream_->Seek(position + count, plat::soBeginning);
    return true;
  }
  // On a single volume, a skip past the end returns false without moving.
  if (!spanning || multiVolumeMode_ == mvSingle) return false;
  std::vector<uint8_t> scratch(static_cast<size_t>(count));
  return ReadArchive(scratch.data(), static_cast<int32_t>(count), true) == count;
}

// One central header at the current position. False, with the stream back where the header
// began, when it cannot be read completely.
bool TZipReader::ReadCentralHeader(TZipHeaderInfo& entry, bool spanning, int64_t& position) {
  int64_t start = position;
  int64_t consumed = kCentralHeaderSize;
  // The starting volume shows whether a spanned read moved to another volume.
  int startVolume = volumeInUse_;
  uint8_t header[kCentralHeaderSize];
  bool ok = ReadArchive(header, kCentralHeaderSize, spanning) == kCentralHeaderSize &&
            GetU32(header) == kCentralHeaderSignature;
  if (ok) {
    entry.ReadCentralFields(header);
    entry.CentralOffset = static_cast<uint32_t>(start);
    // The stored length is taken here, before SetStoredName replaces FileNameLength, so consumed
    // matches the bytes on disk.
    std::string name(entry.FileNameLength, '\0');
    consumed +=
        static_cast<int64_t>(name.size()) + entry.ExtraFieldLength + entry.FileCommentLength;
    std::string extra(entry.ExtraFieldLength, '\0');
    ok = ReadArchive(name.data(), static_cast<int32_t>(name.size()), spanning) ==
             static_cast<int32_t>(name.size()) &&
         ReadArchive(extra.data(), static_cast<int32_t>(extra.size()), spanning) ==
             static_cast<int32_t>(extra.size());
    if (ok) entry.SetStoredName(name, extra);
    if (ok && entry.FileCommentLength > 0) {
      std::string comment(entry.FileCommentLength, '\0');
      ok = ReadArchive(comment.data(), static_cast<int32_t>(comment.size()), spanning) ==
           static_cast<int32_t>(comment.size());
      if (ok) entry.FileComment = std::move(comment);
    }
  }
  if (!ok) {
    // A seek back is possible only while still on the starting volume; otherwise the stream stays
    // on the newer volume.
    if (volumeInUse_ == startVolume) stream_->Seek(start, plat::soBeginning);
    return false;
  }
  // After a change of volume, the next header follows on the new volume at its current position.
  position = volumeInUse_ == startVolume ? start + consumed : stream_->Position();
  return true;
}

void TZipReader::ReadCentralHeaders(int count, bool afterScan) {
  // After a scan, reads never leave the current volume.
  bool spanning = !afterScan && multiVolumeMode_ != mvSingle;
  int64_t position = stream_->Position();
  for (int i = 0; i < count; ++i) {
    auto entry = std::make_unique<TZipHeaderInfo>();
    if (!ReadCentralHeader(*entry, spanning, position)) {
      if (afterScan) return;  // the scanned records keep their local headers' data
      FailBadZip();
    }
    if (!afterScan) {
      AddEntry(std::move(entry));
      continue;
    }
    // A central header with no scanned counterpart is dropped. A matched record takes the central
    // fields (attributes, comment, maker) but keeps the local-header offset that the scan found.
    int found = directory_->IndexOf(*entry);
    if (found < 0) continue;
    TZipHeaderInfo& record = directory_->Items(found);
    uint32_t scannedOffset = record.RelOffLocalHdr;
    record.Assign(*entry);
    record.RelOffLocalHdr = scannedOffset;
  }
  // An end record that counts fewer entries than its directory holds (another central header
  // follows the last one counted) describes a damaged archive, not a smaller one.
  uint8_t signature[4];
  // This check runs only for a directory found through the end record.
  if (!afterScan && stream_->Read(signature, 4) == 4 &&
      GetU32(signature) == kCentralHeaderSignature)
    FailBadZip();
}

void TZipReader::AddEntry(std::unique_ptr<TZipHeaderInfo> entry) {
  if (directory_->Count() >= kMaxEntries)
    throw plat::EListError("The archive has more than " + std::to_string(kMaxEntries) +
                           " members; no more than that can be read");
  directory_->Add(std::move(entry));
}

// ---- Rebuilding the directory by scanning for local headers --------------------------------

// Pending user-interface messages are let through only on the main thread; an extraction on
// another thread learns of a cancel through the flag alone.
void TZipReader::LetMessagesThrough() {
  if (forms::Application && forms::Application->IsMainThread())
    forms::Application->ProcessMessages();
}

bool TZipReader::FindLocalSignature() {
  int64_t start = plat::ExtractFileExt(zipName_) == ".EXE" ? kExeScanStart : 0;
  int64_t size = stream_->Size();
  if (start >= size) return false;
  stream_->Seek(start, plat::soBeginning);
  // Three spare bytes hold the tail carried over from the previous block.
  std::vector<uint8_t> block(65536 + 3);
  int64_t position = start;  // file offset of block[0]
  int32_t kept = 0;          // bytes carried over from the previous block
  int64_t nextBreath = start + kScanBreathEvery;
  while (true) {
    int32_t got = stream_->Read(block.data() + kept, 65536);
    if (got <= 0) return false;
    int32_t valid = kept + got;
    // The bound guarantees 4 readable bytes at i.
    for (int32_t i = 0; i + 3 < valid; ++i) {
      int64_t offset = position + i;
      // Messages are pumped and the cancel flag checked once per kScanBreathEvery bytes of file
      // offset; exchange clears the flag it reads.
      if (DoProcessMessages && offset >= nextBreath) {
        nextBreath += kScanBreathEvery;
        LetMessagesThrough();
        if (cancel_.exchange(false)) throw EUserCanceled("User Aborted Operation");
      }
      if (block[i] == 'P' && GetU32(&block[i]) == kLocalHeaderSignature) {
        stream_->Seek(offset, plat::soBeginning);
        return true;
      }
    }
    // The last 3 bytes are carried forward so a signature split across two reads is still found.
    // For example, position 0 and valid 65536 give kept 3 and a new position of 65533.
    kept = std::min<int32_t>(3, valid);
    std::memmove(block.data(), block.data() + valid - kept, static_cast<size_t>(kept));
    position += valid - kept;
  }
}

// Reads consecutive local headers from the current position into the directory.
void TZipReader::ScanLocalHeaders() {
  int64_t position = stream_->Position();
  int64_t size = stream_->Size();
  while (true) {
    stream_->Seek(position, plat::soBeginning);
    uint8_t header[kLocalHeaderSize];
    if (stream_->Read(header, kLocalHeaderSize) != kLocalHeaderSize ||
        GetU32(header) != kLocalHeaderSignature)
      break;
    auto record = std::make_unique<TZipHeaderInfo>();
    record->ReadLocalFields(header);
    // A header counts only when its name and extra field are there as well.
    std::string name(record->FileNameLength, '\0');
    std::string extra(record->ExtraFieldLength, '\0');
    if (stream_->Read(name.data(), static_cast<int32_t>(name.size())) !=
            static_cast<int32_t>(name.size()) ||
        stream_->Read(extra.data(), static_cast<int32_t>(extra.size())) !=
            static_cast<int32_t>(extra.size()))
      break;
    record->SetStoredName(name, extra);
    record->RelOffLocalHdr = static_cast<uint32_t>(position);
    // The next header follows the fixed header, name, extra field and compressed data, plus 16
    // bytes for a data descriptor when flag bit 3 is set.
    int64_t next = position + kLocalHeaderSize + name.size() + extra.size() +
                   record->CompressedSize + (record->HasDataDescriptor() ? 16 : 0);
    AddEntry(std::move(record));
    // The member is kept even when its data runs past the file or past 32-bit offsets, but
    // scanning stops there.
    if (next > size || next > 0xFFFFFFFFLL) {
      position = next;
      break;
    }
    position = next;
  }
  if (position <= size) stream_->Seek(position, plat::soBeginning);
  // CentralOffset records where the scan ended, held to 32 bits. RebuildByScan compares it with
  // the stream position to decide whether central headers follow.
  endCentral_.CentralOffset = static_cast<uint32_t>(std::min<int64_t>(position, 0xFFFFFFFF));
}

void TZipReader::RebuildByScan() {
  directory_->Clear();
  // A rebuilt directory always treats the archive as a single volume.
  multiVolumeMode_ = mvSingle;
  volumeInUse_ = 0;
  volumeCount_ = 1;
  if (!FindLocalSignature()) FailBadZip();
  ScanLocalHeaders();
  if (directory_->Count() == 0) FailBadZip();  // not one complete local header
  // The 16-bit count is held at 0xFFFF.
  endCentral_.TotalEntries = static_cast<uint16_t>(std::min(directory_->Count(), 0xFFFF));
  endCentral_.ThisDiskNumber = 0;
  endCentral_.CentralStartDisk = 0;
  // The positions agree only when the scan ended within the file. The merge then stops quietly at
  // the first header that cannot be read.
  if (stream_->Position() == endCentral_.CentralOffset)
    ReadCentralHeaders(directory_->Count(), true);
  rebuilt_ = true;
}

}  // namespace niv
