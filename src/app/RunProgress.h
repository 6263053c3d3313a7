#pragma once
// The progress record of a run as its steps see it: a position (0 to 100), a message and an extra
// value that the progress window shows, and the answer whether the run goes on. The install
// thread keeps the record under its lock; a step stores into it and reports, and stops its work
// once a report says that the run has been cancelled.
#include <cstdint>
#include <string>
#include <string_view>

namespace niv {

class TRunProgress {
 public:
  virtual ~TRunProgress() = default;

  // Stores the three values together; true while the run goes on, false once it has been
  // cancelled.
  virtual bool SetProgress(int32_t position, std::string_view message, uint32_t extra) = 0;
  // The values last stored.
  virtual int32_t ProgressPosition() const = 0;
  virtual std::string ProgressMessage() const = 0;
  virtual uint32_t ProgressExtra() const = 0;
  // True once the run has been cancelled (asks nothing else, stores nothing).
  virtual bool Cancelled() const = 0;
  // Stores one value without a report.
  virtual void SetProgressPosition(int32_t position) = 0;
  virtual void SetProgressMessage(std::string_view message) = 0;

  // A progress report with the current values.
  bool Report() { return SetProgress(ProgressPosition(), ProgressMessage(), ProgressExtra()); }
  // A progress report at another position, which stays the current one.
  bool ReportAt(int32_t position) {
    return SetProgress(position, ProgressMessage(), ProgressExtra());
  }
};

}  // namespace niv
