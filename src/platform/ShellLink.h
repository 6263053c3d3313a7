#pragma once
// Shell links (".lnk" shortcuts) in the shape of COM's shell link object with its IShellLinkA and
// IPersistFile interfaces, the start-up and end of COM on a thread, and a reader of link files.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/ShellLinkFormat.h"

namespace plat {

// A failed COM call, with its HRESULT and the platform's text for it.
class EOleSysError : public Exception {
 public:
  EOleSysError(int32_t errorCode, std::string message)
      : Exception("EOleSysError", std::move(message)), errorCode_(errorCode) {}
  int32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  int32_t errorCode_;
};

constexpr int32_t CO_E_NOTINITIALIZED = static_cast<int32_t>(0x800401F0);

// COM of the calling thread, as CoInitialize and CoUninitialize: true when COM is ready on this
// thread (also when it already was); each true is matched by one ComUninitialize on the same
// thread.
bool ComInitialize();
void ComUninitialize();

// The shell link object of one shortcut. The setters take ANSI texts; Save writes the file.
class TShellLink {
 public:
  virtual ~TShellLink() = default;
  virtual void SetPath(std::string_view path) = 0;
  virtual void SetArguments(std::string_view arguments) = 0;
  virtual void SetWorkingDirectory(std::string_view directory) = 0;
  virtual void SetIconLocation(std::string_view iconFile, int32_t index) = 0;
  virtual void SetDescription(std::string_view description) = 0;
  // IPersistFile's Save: the file name is handed over as UTF-16, and the object does not take it
  // as its current file. An existing file is replaced. False, with the platform's error code in
  // LastError(), when the file cannot be written; nothing of it is then left.
  virtual bool Save(std::string_view fileName) = 0;

  // IPersistFile's Load and the getters of IShellLinkA: a link file read as the shell reads it.
  // Load is false when the file cannot be read or is no link.
  virtual bool Load(std::string_view fileName) = 0;
  virtual std::string GetPath() = 0;
  virtual std::string GetArguments() = 0;
  virtual std::string GetWorkingDirectory() = 0;
  virtual std::string GetIconLocation(int32_t& index) = 0;
  virtual std::string GetDescription() = 0;
};

// Creates a shell link object on the calling thread and obtains both interfaces. Raises
// EOleSysError when that fails ("CoInitialize has not been called" on a thread without COM).
std::unique_ptr<TShellLink> CreateShellLink();

// Reads a link file of the machine. False with a reason in error when it cannot be read or is
// no link.
bool ReadShellLink(std::string_view fileName, TShellLinkData& link, std::string& error);

}  // namespace plat
