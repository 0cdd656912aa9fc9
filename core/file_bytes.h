#pragma once
// Reading a whole file that a user names (a bitmap, a file to send as it is).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/file_descriptor.h"

namespace printset {

// The bytes of a regular file, unchanged. Raises the I/O error of the
// failing step; anything but a regular file is refused with
// ENotRegularFile, a file longer than maxBytes with EFileTooLarge, unread.
ByteString ReadFileBytes(const std::string& name, size_t maxBytes = SIZE_MAX);
// Everything that comes on standard input until it ends; more than maxBytes
// is EFileTooLarge.
ByteString ReadStandardInput(size_t maxBytes = SIZE_MAX);

class EFileTooLarge : public AppError {
 public:
  EFileTooLarge() : AppError("The file is too large") {}
};

class ENotRegularFile : public AppError {
 public:
  explicit ENotRegularFile(const std::string& name)
      : AppError(name + " is a device, a pipe or a directory, not a file") {}
};

// Closes fd and raises the I/O error of a failing close. Linux lets the
// descriptor go even when close reports EINTR, so that is no failure.
void CloseOrRaise(FileDescriptor& fd);

// A regular file opened for reading, for a reader that takes it in parts.
// Raises the I/O error of the open; anything but a regular file is refused
// with ENotRegularFile.
class RegularFile {
 public:
  explicit RegularFile(const std::string& name);

  // The size when opened; the file may change meanwhile.
  uint64_t Size() const { return size_; }
  // Up to n bytes from `offset` on; fewer only at the file's end.
  size_t ReadAt(uint64_t offset, char* into, size_t n) const;
  // Closes the file, raising the I/O error of a failing close.
  void Close() { CloseOrRaise(fd_); }

 private:
  FileDescriptor fd_;
  uint64_t size_ = 0;
};

}  // namespace printset
