#pragma once
// The class name and the message that the boxes of the program show for an exception.
#include <exception>
#include <string>

namespace niv {

struct TErrorText {
  std::string ClassName;
  std::string Message;
};

// The exceptions of the program's family give their own class and message; running out of
// memory gives EOutOfMemory; any other standard exception the class Exception and its text.
TErrorText DescribeError(const std::exception& error);

}  // namespace niv
