// The device-file write against real files, a FIFO and character devices.
#include "link/devicefile.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "link/devices.h"
#include "tests/support/files.h"

// Declared here so posix_spawn can hand the child run this process's environment.
extern char** environ;

using namespace printset;

namespace {
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next line reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Ten bytes used as the payload of every write check and compared through their hex dump.
const ByteString kCommand = Bytes({0x1F, 0x1B, 0x1F, 0x96, 0x00, 0x02, 0x00, 0x00, 0x33, 0x0D});

class DeviceFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and creates a unique directory; if it fails, the
  // constructor throws and the test does not run.
  DeviceFileTest() {
    std::string pattern = ::testing::TempDir() + "devicefile_XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~DeviceFileTest() override {
    // Owner permissions are added back first, because ReadOnlyTargetsAreRefused leaves dir_
    // without write permission, which would stop remove_all from deleting its entries.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // The code a failing write raises, or 0 when it succeeds.
  int CodeOf(const std::string& name, const ByteString& data, std::string* text = nullptr) {
    try {
      WriteBufferToFile(name, data, devices_);
    } catch (const EInOutError& e) {
      if (text) *text = e.what();
      return e.ErrorCode();
    }
    return 0;
  }

  // Counts only the top-level entries, which is enough to show that no temporary file was left
  // beside a target.
  size_t EntriesInDir() const {
    return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  }

  DeviceMap devices_;
  fs::path dir_;
};

TEST_F(DeviceFileTest, WritesExactBytesAndReplacesPreviousContent) {
  struct Row {
    const char* name;
    bool throughPortName;
    bool existsBefore;
  };
  const Row rows[] = {
      {"LPT1 mapped to a file", true, true},
      {"new file", false, false},
      {"longer previous file", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path target = dir_ / "out.bin";
    // Removing the target keeps each row independent; the 100-byte file of 'x' is longer than the
    // 10-byte command, so an exact match proves the old content was replaced and not merely
    // overwritten at its start.
    fs::remove(target);
    if (row.existsBefore) WriteFile(target, std::string(100, 'x'));
    std::string name = target.string();
    if (row.throughPortName) {
      devices_.Set("LPT1", target.string());
      name = "LPT1";
    }
    EXPECT_EQ(CodeOf(name, kCommand), 0);
    EXPECT_EQ(HexDump(ReadFile(target)), HexDump(kCommand));
    EXPECT_EQ(EntriesInDir(), 1u);  // no temporary left beside it
  }
}

TEST_F(DeviceFileTest, ReplacingKeepsModeAndLinks) {
  const fs::path real = dir_ / "real.bin";
  const fs::path link = dir_ / "link.bin";
  WriteFile(real, "previous");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, link);
  // The write goes through a symlink: afterwards the link is still a link and the real file holds
  // the new bytes with its 0640 mode kept.
  EXPECT_EQ(CodeOf(link.string(), kCommand), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), kCommand);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DeviceFileTest, FailingStepsRaiseTheirCode) {
  struct Row {
    const char* name;
    std::string target;  // through LPT1 when it starts with "LPT1="
    int code;
    const char* text;
  };
  const std::string missingLp = (dir_ / "lp0").string();
  // Each row pairs a failing target with the code and text of the error it must raise, for example
  // 5 and "File access denied" when the target is a directory.
  std::vector<Row> rows = {
      {"missing directory", (dir_ / "no" / "such.bin").string(), 2, "File not found"},
      // A missing parallel device is not created as a file.
      {"missing parallel device", "LPT1=" + missingLp, 2, "File not found"},
      {"a directory", dir_.string(), 5, "File access denied"},
      {"device that is full", "/dev/full", 101, "Disk full"},
  };
  // A device node whose driver is not there (major 240 is set aside for
  // local use and has none here); making one needs the right to.
  const fs::path noDriver = fs::path("/dev/shm") / ("printset-nodriver-" + std::to_string(getpid()));
  // mknod needs the privilege to make device nodes; without it the row is not added and a note is
  // printed at the end.
  const bool madeNode = mknod(noDriver.c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0;
  if (madeNode)
    rows.push_back({"device node without a driver", "LPT1=" + noDriver.string(), 2, "File not found"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string name = row.target;
    // rfind from position 0 is a prefix test; what follows the five characters "LPT1=" becomes
    // LPT1's mapping.
    if (name.rfind("LPT1=", 0) == 0) {
      devices_.Set("LPT1", name.substr(5));
      name = "LPT1";
    }
    std::string text;
    EXPECT_EQ(CodeOf(name, kCommand, &text), row.code);
    EXPECT_EQ(text, row.text);
  }
  // No row may create a file at the missing parallel path or leave anything in dir_, so failed
  // writes leave no temporaries behind.
  EXPECT_FALSE(fs::exists(missingLp));
  EXPECT_EQ(EntriesInDir(), 0u);
  if (madeNode)
    fs::remove(noDriver);
  else
    std::cout << "note: no device node could be made here; that row did not run\n";
}

TEST_F(DeviceFileTest, AFifoThatNothingReadsIsAClearError) {
  const fs::path fifo = dir_ / "lp0";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  devices_.Set("LPT1", fifo.string());
  // The write must not block on the FIFO that has no reader; returning without throwing fails the
  // test.
  try {
    WriteBufferToFile("LPT1", kCommand, devices_);
    ADD_FAILURE() << "written";
  } catch (const ENoReader& e) {
    EXPECT_EQ(std::string(e.what()), "Nothing reads from " + fifo.string());
  }
}

TEST_F(DeviceFileTest, ReadOnlyTargetsAreRefused) {
  if (geteuid() == 0) {
    // Root passes every permission check, so this test runs again in a
    // process of the unprivileged user "nobody".
    std::string setpriv = "/usr/bin/setpriv", uid = "--reuid=65534", gid = "--regid=65534",
                groups = "--clear-groups", self = fs::read_symlink("/proc/self/exe").string(),
                filter = "--gtest_filter=DeviceFileTest.ReadOnlyTargetsAreRefused";
    if (!fs::exists(setpriv)) GTEST_SKIP() << "no setpriv to drop root with";
    // setpriv switches real and effective user and group to 65534 and clears supplementary groups,
    // then reruns this binary filtered to this one test; there geteuid is not 0, so the checks
    // below run.
    char* argv[] = {setpriv.data(), uid.data(),    gid.data(), groups.data(),
                    self.data(),    filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only the child's exit status is checked; a non-zero status stands for any failure in the run
    // as nobody.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run as nobody failed";
    return;
  }
  const fs::path file = dir_ / "readonly.bin";
  WriteFile(file, "previous");
  fs::permissions(file, fs::perms::owner_read);
  std::string text;
  EXPECT_EQ(CodeOf(file.string(), kCommand, &text), 5);
  EXPECT_EQ(text, "File access denied");
  // A refused write must leave the read-only file's old content intact.
  EXPECT_EQ(ReadFile(file), "previous");

  // dir_ loses write permission, so creating a new file inside it must fail with 5; the destructor
  // puts the permission back.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(CodeOf((dir_ / "new.bin").string(), kCommand), 5);
}

TEST_F(DeviceFileTest, FailedWriteLeavesPreviousFileWhole) {
  // A file-size limit makes the write step fail part-way (EFBIG), with the
  // signal it would raise ignored.
  const fs::path target = dir_ / "hex.bin";
  WriteFile(target, "previous export");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  // SIGXFSZ is ignored before the limit is lowered, and both are restored right after the write,
  // so the write fails with EFBIG instead of killing the process.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  std::string text;
  // 64 KiB is far past the 4096-byte limit, so the write fails part-way.
  const int code = CodeOf(target.string(), ByteString(64 * 1024, '\0'), &text);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // The code is the system's EFBIG itself, and the text falls back to the generic "I/O error" with
  // that number.
  EXPECT_EQ(code, EFBIG);
  EXPECT_EQ(text, "I/O error " + std::to_string(EFBIG));
  // The old file stays whole and it is still the only entry, so the partial copy was removed.
  EXPECT_EQ(ReadFile(target), "previous export");
  EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(DeviceFileTest, DevicesAndFifosAreWrittenInPlace) {
  const fs::path fifo = dir_ / "printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // The reader thread is needed because a FIFO has to have a reader for the write; it reads until
  // the writer closes.
  std::thread printer([&] { received = ReadFile(fifo); });
  EXPECT_EQ(CodeOf(fifo.string(), kCommand), 0);
  printer.join();
  EXPECT_EQ(HexDump(received), HexDump(kCommand));
  // It is still a FIFO afterwards, so it was written in place rather than replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_fifo(fifo));

  EXPECT_EQ(CodeOf("/dev/null", kCommand), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}
}  // namespace

// The four bytes include NUL and 0xFF, so nothing stops at them; a limit of 4 passes and 3 throws,
// so the limit is the largest size allowed.
TEST_F(DeviceFileTest, ReadFileBytesReturnsEveryByteAndRefusesOverItsLimit) {
  const fs::path file = dir_ / "data.bin";
  const ByteString data = Bytes({0x00, 0x1B, 0xFF, 0x00});
  std::ofstream(file, std::ios::binary) << data;
  EXPECT_EQ(ReadFileBytes(file.string()), data);
  EXPECT_EQ(ReadFileBytes(file.string(), 4), data);
  EXPECT_THROW(ReadFileBytes(file.string(), 3), EFileTooLarge);
  EXPECT_THROW(ReadFileBytes((dir_ / "missing").string()), EInOutError);
}

// A pipe with no writer would wait for ever, /dev/zero never ends: neither
// is read at all.
TEST_F(DeviceFileTest, ReadFileBytesRefusesAnythingButAFile) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO, /dev/zero and a directory must each be refused with ENotRegularFile before any read,
  // under the same message pattern.
  for (const std::string& name : {fifo.string(), std::string("/dev/zero"), dir_.string()}) {
    SCOPED_TRACE(name);
    try {
      ReadFileBytes(name);
      ADD_FAILURE() << "read";
    } catch (const ENotRegularFile& e) {
      EXPECT_EQ(std::string(e.what()), name + " is a device, a pipe or a directory, not a file");
    }
  }
}
