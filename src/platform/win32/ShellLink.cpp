// Shell links on Windows: COM's shell link object itself, through IShellLinkA and IPersistFile.
#include <vector>

#include "platform/ShellLink.h"
#include "platform/win32/Win32.h"
// after windows.h
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace plat {
namespace {

// Asks the system for the HRESULT's message into a buffer that FormatMessage allocates, and frees
// it afterwards. When no message is found, the text is "COM error " followed by the code in
// decimal.
std::string HResultText(HRESULT hr) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // System messages end in a line break, and the loop below strips it.
  std::string message = n ? std::string(text, n) : "COM error " + std::to_string(hr);
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// The Win32 error of a failed save, for LastError().
uint32_t ErrorOf(HRESULT hr) {
  // An HRESULT made from a Win32 error gives back that error's code. An HRESULT from any other
  // facility becomes ERROR_ACCESS_DENIED.
  return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : ERROR_ACCESS_DENIED;
}

// The first call measures the converted length and the second fills the string. The ANSI code page
// is used because IPersistFile takes only wide file names.
std::wstring Wide(std::string_view ansi) {
  const int n =
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

// Holds one reference to each interface and releases both when destroyed. Copying is deleted
// because a copy would release the same references twice.
class WinShellLink : public TShellLink {
 public:
  WinShellLink(IShellLinkA* link, IPersistFile* file) : link_(link), file_(file) {}
  ~WinShellLink() override {
    file_->Release();
    link_->Release();
  }
  WinShellLink(const WinShellLink&) = delete;
  WinShellLink& operator=(const WinShellLink&) = delete;

  // The setters ignore the HRESULT, so a refused value shows up only when it is read back or
  // saved.
  void SetPath(std::string_view path) override { link_->SetPath(std::string(path).c_str()); }
  void SetArguments(std::string_view arguments) override {
    link_->SetArguments(std::string(arguments).c_str());
  }
  void SetWorkingDirectory(std::string_view directory) override {
    link_->SetWorkingDirectory(std::string(directory).c_str());
  }
  void SetIconLocation(std::string_view iconFile, int32_t index) override {
    link_->SetIconLocation(std::string(iconFile).c_str(), index);
  }
  void SetDescription(std::string_view description) override {
    link_->SetDescription(std::string(description).c_str());
  }
  bool Load(std::string_view fileName) override {
    return SUCCEEDED(file_->Load(Wide(fileName).c_str(), STGM_READ));
  }
  // SLGP_RAWPATH returns the stored path without expanding environment variables.
  std::string GetPath() override {
    return Text([&](char* buffer, int size) {
      return link_->GetPath(buffer, size, nullptr, SLGP_RAWPATH);
    });
  }
  std::string GetArguments() override {
    return Text([&](char* buffer, int size) { return link_->GetArguments(buffer, size); });
  }
  std::string GetWorkingDirectory() override {
    return Text([&](char* buffer, int size) { return link_->GetWorkingDirectory(buffer, size); });
  }
  std::string GetIconLocation(int32_t& index) override {
    int icon = 0;
    std::string file =
        Text([&](char* buffer, int size) { return link_->GetIconLocation(buffer, size, &icon); });
    index = icon;
    return file;
  }
  std::string GetDescription() override {
    return Text([&](char* buffer, int size) { return link_->GetDescription(buffer, size); });
  }

  bool Save(std::string_view fileName) override {
    // Passing FALSE saves a copy: the file written does not become the link object's current file.
    const HRESULT hr = file_->Save(Wide(fileName).c_str(), FALSE);
    if (SUCCEEDED(hr)) return true;
    SetLastError(ErrorOf(hr));
    return false;
  }

 private:
  // A text the link object copies into a buffer; "" when it fails.
  template <class Get>
  static std::string Text(Get get) {
    // The buffer is zeroed, so the text ends at the first NUL even when the object writes nothing.
    std::vector<char> buffer(32768, '\0');
    if (FAILED(get(buffer.data(), static_cast<int>(buffer.size())))) return "";
    return std::string(buffer.data());
  }

  IShellLinkA* link_;
  IPersistFile* file_;
};

}  // namespace

// SUCCEEDED also accepts S_FALSE, which means COM was already initialized on this thread. Each
// success still needs a matching ComUninitialize.
bool ComInitialize() {
  return SUCCEEDED(::CoInitialize(nullptr));
}

void ComUninitialize() {
  ::CoUninitialize();
}

// Ownership of both interface references passes to the returned object. A failure throws
// EOleSysError carrying the HRESULT and its message.
std::unique_ptr<TShellLink> CreateShellLink() {
  IShellLinkA* link = nullptr;
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link));
  if (FAILED(hr)) throw EOleSysError(static_cast<int32_t>(hr), HResultText(hr));
  IPersistFile* file = nullptr;
  hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  // The first reference is released before throwing, so a failed query leaves no reference behind.
  if (FAILED(hr)) {
    link->Release();
    throw EOleSysError(static_cast<int32_t>(hr), HResultText(hr));
  }
  return std::make_unique<WinShellLink>(link, file);
}

}  // namespace plat
