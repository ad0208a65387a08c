#pragma once
#include <stdexcept>
#include <string>

namespace ui {

// The platform's exception class: what an event handler lets escape is shown
// in the standard box and the program goes on.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The window system refused a new window.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A text that is no number where one is needed.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The settings file could not be written.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ui
