#pragma once
// Files of the test's own: reading them back, a scratch directory, and a
// port mapped to a file in place of its device.
#include <filesystem>
#include <string>

#include "link/devices.h"

using namespace printset;

// A device map in which no port leads to a real device: every name points
// nowhere until a test maps it to a pseudo-terminal or a file of its own.
DeviceMap TestDevices();

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A new directory under the system's temporary one, removed with all it
// holds when the test ends.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A port ("LPT1") of `devices` mapped to a file made with the given
// content, since a send never creates a port's device. Afterwards the port
// points nowhere again.
class MappedPort {
 public:
  MappedPort(DeviceMap& devices, std::string port, std::filesystem::path file,
             const std::string& content = "");
  ~MappedPort();
  MappedPort(const MappedPort&) = delete;
  MappedPort& operator=(const MappedPort&) = delete;

  const std::filesystem::path& Path() const { return file_; }

 private:
  DeviceMap& devices_;
  std::string port_;
  std::filesystem::path file_;
};
