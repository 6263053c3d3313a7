#pragma once
// TSetupZipReader: the archive reader of an install run. Its handlers report an extraction to
// the run: the position of the progress bar and the cancel request, members that come out bad,
// and each file written.
#include <string>

#include "app/RunProgress.h"
#include "archive/ZipReader.h"

namespace niv {

class TSetupZipReader : public TZipReader {
 public:
  // The reader reports to run, which must outlive it.
  explicit TSetupZipReader(TRunProgress& run, forms::TComponent* owner = nullptr);
  const char* ClassName() const override { return "TSetupZipReader"; }

  // Makes the handlers below the reader's events; the other events keep their defaults.
  void AssignHandlers();

  // OnTotalPercentDone: the position is the share of the archive's bytes written so far; a
  // report that says the run has been cancelled cancels the extraction (the reader stops at its
  // next input refill). " cancel archive operation" is logged once per extraction.
  void ProgressAndCancel(TZipReader& sender, int percent);
  // OnBadCRC, and OnSkippingFile for a member passed over (a path leading outside the
  // destination, a password it needs, a name the code page cannot hold, data overlapping another
  // member's): the bad-member box, once per member. The reader removes a bad member's file.
  void BadMember();
  // OnEndUnZip: the file keeps only the hidden, system and archive bits of the stored attributes
  // (so it is writable; archives made on Unix carry mode bits there), and is logged.
  void FileDone(TZipReader& sender, int fileIndex, const std::string& fName);

  // The members reported bad since StartExtraction, which the file copy stage calls before each
  // extraction.
  int BadMembers() const { return badMembers_; }
  void StartExtraction();

 private:
  TRunProgress& run_;
  int badMembers_ = 0;
  bool cancelLogged_ = false;
};

}  // namespace niv
