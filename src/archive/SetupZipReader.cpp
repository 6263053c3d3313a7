/*
 * Ties a zip reader's events to an install run: percentages move the run's progress bar and, once
 * the run reports a cancel, stop the extraction; members with a bad checksum and skipped members
 * raise the bad-member box and are counted; each finished file has its attributes trimmed and is
 * logged. StartExtraction resets the count and the cancel-log flag, so it must run before each
 * extraction.
 */
#include "archive/SetupZipReader.h"

#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "platform/Files.h"

namespace niv {

namespace {

constexpr TLangText kBadMember{"Плохой архив !!!", "Invalid archive"};

constexpr uint32_t kKeptAttributes = plat::faHidden | plat::faSysFile | plat::faArchive;

}  // namespace

TSetupZipReader::TSetupZipReader(TRunProgress& run, forms::TComponent* owner)
    : TZipReader(owner), run_(run) {}

void TSetupZipReader::AssignHandlers() {
  OnTotalPercentDone = [this](TZipReader& sender, int percent) {
    ProgressAndCancel(sender, percent);
  };
  OnBadCRC = [this](TZipReader&, uint32_t, uint32_t, int) { BadMember(); };
  OnSkippingFile = [this](TZipReader&, TSkipReason, const std::string&, int) { BadMember(); };
  OnEndUnZip = [this](TZipReader& sender, int fileIndex, const std::string& fName) {
    FileDone(sender, fileIndex, fName);
  };
}

void TSetupZipReader::StartExtraction() {
  badMembers_ = 0;
  cancelLogged_ = false;
}

void TSetupZipReader::ProgressAndCancel(TZipReader& sender, int percent) {
  run_.SetProgressPosition(percent);
  // A true return means the run goes on; only a refused report reaches the cancel below, which
  // repeats on each later report while the log line does not.
  if (run_.SetProgress(percent, run_.ProgressMessage(), run_.ProgressExtra())) return;
  if (!cancelLogged_) LogLine(" cancel archive operation");
  cancelLogged_ = true;
  sender.CancelExtraction();
}

void TSetupZipReader::BadMember() {
  ++badMembers_;
  LangMessageBox(kBadMember, "", MessageCaption, kErrorBoxFlags);
}

void TSetupZipReader::FileDone(TZipReader& sender, int fileIndex, const std::string& fName) {
  const uint32_t stored = sender.EntryAttributes(fileIndex);
  // With RetainAttributes the reader gave the file the stored read-only, hidden, system and
  // archive bits already; only a read-only one needs another change.
  if (!RetainAttributes || (stored & plat::faReadOnly))
    plat::FileSetAttr(fName, stored & kKeptAttributes);
  LogLine(" file " + fName + " was unzipped successful");
}

}  // namespace niv
