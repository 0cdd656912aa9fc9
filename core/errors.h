#pragma once
// Errors that end a handler and reach the application error box.
#include <stdexcept>
#include <string>
#include <utility>

namespace printset {

// Base of every error the application error box shows; what() is the text.
// The command line speaks to a shell, not a window: where the box's text is
// the window's own wording (Chinese, or the serial component's), the error
// also carries one English line naming what failed and where.
class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  AppError(const std::string& windowText, std::string shellText)
      : std::runtime_error(windowText), shellText_(std::move(shellText)) {}

  // The command line's line: the English text, or what() where none was given.
  std::string ShellText() const { return shellText_.empty() ? std::string(what()) : shellText_; }
  void SetShellText(std::string text) { shellText_ = std::move(text); }

 private:
  std::string shellText_;
};

// An outcome that ends a handler and is told in an information box rather
// than the error box (a cancelled send, a refusal).
class ENotice : public AppError {
 public:
  using AppError::AppError;
};

// A byte string this large is refused before it is built or read: counts
// and files come from users, and a slip must not take all the machine's
// memory. The text is what a failed allocation reads.
inline constexpr long long kMaxBufferBytes = 64LL << 20;
class EOutOfMemory : public AppError {
 public:
  EOutOfMemory() : AppError("Out of memory") {}
};

// A number typed into an edit that does not convert.
class EConvertError : public AppError {
 public:
  using AppError::AppError;
};

// A failing step of a device-file write; code is one of the table's codes.
class EInOutError : public AppError {
 public:
  explicit EInOutError(int code);
  EInOutError(int code, const std::string& text);
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// The serial component's error: message plus " (win error code: N)", and
// a hint on a line of its own when there is one.
class EComPort : public AppError {
 public:
  EComPort(const std::string& message, int osError, const std::string& hint = "");
  int OsError() const { return osError_; }

 private:
  int osError_;
};

// Text of an I/O error code: "File not found", …, "I/O error N".
std::string InOutErrorText(int code);

// Maps a POSIX errno onto the I/O error codes whose texts users know;
// any other errno stays as it is.
int InOutCodeFromErrno(int err);

// The I/O error for a POSIX errno. An errno outside the table reads
// "I/O error N" even where N happens to equal a table code (EIO is 5).
EInOutError InOutErrorFromErrno(int err);

// The error box's full-stop rule: a text whose last character sorts
// after "." (letters, digits, double-byte characters) gets one appended.
std::string ErrorBoxText(const std::string& text);

}  // namespace printset
