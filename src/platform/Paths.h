#pragma once
// Pure string operations on Windows paths ("C:\Dir\File.txt", "\\Server\Share\Dir").
#include <string>
#include <string_view>

namespace plat {

std::string ExtractFilePath(std::string_view path);   // up to and including the last '\' or ':'
std::string ExtractFileName(std::string_view path);   // after the last '\' or ':'
std::string ExtractFileExt(std::string_view path);    // from the last '.' of the name, or ""
std::string ExtractFileDrive(std::string_view path);  // "C:" or "\\Server\Share", or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);
// An absolute path from a relative one, against the given current directory (an absolute path);
// "." and ".." components are resolved, '/' becomes '\'. ExpandFileName (Files.h) does the same
// against the process's current directory.
std::string ExpandFileNameIn(std::string_view path, std::string_view currentDir);
bool IsUncPath(std::string_view path);

// Whether a name (one component, no folder) holds a character Windows refuses in names: a control
// character or one of < > : " / \ | ? *.
bool HasInvalidNameChar(std::string_view name);
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and the console names, in any case, with or
// without an extension.
bool IsDeviceName(std::string_view name);
// Whether Windows can give a file or folder exactly this name: not empty, not "." or "..", no
// character above, not a device name, and not ending in a dot or a blank (which Windows drops).
bool IsValidFileName(std::string_view name);

}  // namespace plat
