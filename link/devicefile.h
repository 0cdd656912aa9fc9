#pragma once
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"

class DeviceMap;
class Transfer;

// Writes the whole buffer to a port's device ("LPT1", through the device map)
// or to a file, created or emptied. Raises EInOutError on a failing step. A
// transfer, when given, counts the bytes and can cancel the write
// (ESendCancelled); a file that was there stays as it was.
void WriteBufferToFile(const std::string& name, const ByteString& buffer, const DeviceMap& devices,
                       Transfer* transfer = nullptr);

// The bytes of a regular file, unchanged. Raises the I/O error of the
// failing step; anything but a regular file is refused with
// ENotRegularFile, a file longer than maxBytes with EFileTooLarge, unread.
ByteString ReadFileBytes(const std::string& name, size_t maxBytes = SIZE_MAX);

class EFileTooLarge : public AppError {
 public:
  EFileTooLarge() : AppError("The file is too large") {}
};

// A pipe in place of a port that no program reads.
class ENoReader : public AppError {
 public:
  explicit ENoReader(const std::string& path) : AppError("Nothing reads from " + path) {}
};

class ENotRegularFile : public AppError {
 public:
  explicit ENotRegularFile(const std::string& name)
      : AppError(name + " is a device, a pipe or a directory, not a file") {}
};

// A parallel port held open for several writes (the test page's copies).
// The name goes through the device map; a missing device is "File not
// found", never a new file.
class HeldDeviceFile {
 public:
  HeldDeviceFile(const std::string& portName, const DeviceMap& devices, Transfer* transfer = nullptr);
  ~HeldDeviceFile();
  HeldDeviceFile(const HeldDeviceFile&) = delete;
  HeldDeviceFile& operator=(const HeldDeviceFile&) = delete;

  // Writes every byte; raises the I/O error of a failing write.
  void Write(const ByteString& bytes);
  void Close();

 private:
  int fd_ = -1;
  Transfer* transfer_;
};
