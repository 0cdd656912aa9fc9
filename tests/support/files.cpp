/*
 * Scratch files and ports for tests: TempDir creates a unique directory with mkdtemp and removes
 * it recursively when destroyed, and TestDevices points all ten port names at paths under
 * /nonexistent. MappedPort redirects one port to a file it writes, until its destructor restores
 * the dead path.
 */
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "link/devices.h"

using namespace printset;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then names the new directory.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {
std::string Nowhere(const std::string& port) { return "/nonexistent/printset-test/" + port; }
}  // namespace

DeviceMap TestDevices() {
  DeviceMap devices;
  for (const char* name : {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"})
    devices.Set(name, Nowhere(name));
  return devices;
}

MappedPort::MappedPort(DeviceMap& devices, std::string port, fs::path file, const std::string& content)
    : devices_(devices), port_(std::move(port)), file_(std::move(file)) {
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << content;
  devices_.Set(port_, file_.string());
}

MappedPort::~MappedPort() { devices_.Set(port_, Nowhere(port_)); }
