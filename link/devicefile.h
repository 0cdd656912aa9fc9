#pragma once
// Writing to a parallel port's device or to a file, whole or not at all.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/file_bytes.h"
#include "core/file_descriptor.h"

namespace printset {

class DeviceMap;
class Transfer;

// Writes the whole buffer to a port's device ("LPT1", through the device map)
// or to a file, created or emptied. Raises EInOutError on a failing step. A
// transfer, when given, counts the bytes and can cancel the write
// (ESendCancelled); a file that was there stays as it was. A device or
// pipe that takes no byte for the transfer's stall limit ends the write
// (ESendStalled).
void WriteBufferToFile(const std::string& name, const ByteString& buffer, const DeviceMap& devices,
                       Transfer* transfer = nullptr);

// A pipe in place of a port that no program reads.
class ENoReader : public AppError {
 public:
  explicit ENoReader(const std::string& path) : AppError("Nothing reads from " + path) {}
};

// A parallel port held open for several writes (the test page's copies).
// The name goes through the device map; a missing device is "File not
// found", never a new file.
class HeldDeviceFile {
 public:
  // readBack: a character device (a USB printer's /dev/usb/lp*) is opened
  // for reading too, for the printer's answers.
  HeldDeviceFile(const std::string& portName, const DeviceMap& devices, Transfer* transfer = nullptr,
                 bool readBack = false);
  HeldDeviceFile(const HeldDeviceFile&) = delete;
  HeldDeviceFile& operator=(const HeldDeviceFile&) = delete;

  // Writes every byte; raises the I/O error of a failing write.
  void Write(const ByteString& bytes);
  // What the device answers within `wait`, at most count bytes; nothing at
  // once from anything not opened for reading back (a file never answers).
  ByteString Read(size_t count, std::chrono::milliseconds wait);
  void Close();

 private:
  FileDescriptor fd_;
  Transfer* transfer_;
  std::string where_;  // the device and the port, for messages
  bool readable_ = false;
};

}  // namespace printset
