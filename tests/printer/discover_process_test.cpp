// printset discover as a process, against virtual printers on addresses of
// 127.0.0.0/24 and a port that listens but never answers. Scans run only in
// the private network namespace of scripts/isolated, where loopback is all
// there is.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/printer/printer_process.h"
#include "tests/printer/scan_support.h"
#include "tests/support/files.h"

using vptest::Isolated;
using vptest::PrinterProcess;
using vptest::SilentPort;

namespace {
struct Result {
  std::string out;
  int exitCode = -1;
};
Result Printset(std::vector<std::string> words) {
  PrinterProcess p(std::move(words), {}, PRINTSET_BINARY);
  Result r;
  r.out = p.ReadToEnd();
  r.exitCode = p.Wait();
  return r;
}

class Discover : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Isolated()) GTEST_SKIP() << "scans run only inside scripts/isolated";
  }
};
}  // namespace

TEST_F(Discover, ListsThePrintersWithTheirSerialsAndTheSilentPortApart) {
  // Twenty printers in one process, each with a serial of its own.
  std::vector<std::string> args = {"--headless", "--model-name", "VP 80"};
  for (int i = 10; i < 30; ++i) {
    args.push_back("--listen");
    args.push_back("127.0.0." + std::to_string(i) + ":9100");
  }
  PrinterProcess printers(args);
  for (int i = 10; i < 30; ++i)
    ASSERT_FALSE(
        printers.ReadUntil(std::regex("listening on 127\\.0\\.0\\." + std::to_string(i) + ":9100\\n"))
            .empty())
        << printers.Text();
  // Their log is read on, so that a full pipe never holds them up.
  std::atomic<bool> over{false};
  std::thread log([&] {
    while (!over) printers.ReadUntil(std::regex("[^\\s\\S]"), std::chrono::milliseconds(200));
  });
  struct Join {
    std::atomic<bool>& over;
    std::thread& log;
    ~Join() {
      over = true;
      log.join();
    }
  } join{over, log};
  SilentPort silent("127.0.0.40");
  ASSERT_TRUE(silent.Ok());

  const Result found = Printset({"discover", "--subnet", "127.0.0.0/24"});
  EXPECT_EQ(found.exitCode, 0) << found.out;
  std::string expected;
  for (int i = 10; i < 30; ++i) {
    char serial[32];
    std::snprintf(serial, sizeof serial, "VP7F0000%02X238C", i);
    expected += "127.0.0." + std::to_string(i) + "  VP 80  serial " + serial + "  firmware 1.00  ready\n";
  }
  expected += "127.0.0.40  port 9100 open, no printer answer\n";
  EXPECT_EQ(found.out, expected);

  // The inventory it prints is one printset apply takes.
  const Result inventory = Printset({"discover", "--subnet", "127.0.0.0/24", "--inventory"});
  EXPECT_EQ(inventory.exitCode, 0);
  EXPECT_EQ(inventory.out.substr(0, inventory.out.find('\n')), "vp-80-vp7f00000a238c 127.0.0.10");
  EXPECT_EQ(inventory.out.find("127.0.0.40"), std::string::npos) << inventory.out;
  TempDir temp("printset-discover");
  std::ofstream(temp.Path() / "found.txt") << inventory.out;
  std::ofstream(temp.Path() / "shop.profile") << "density dark\n";
  const Result applied = Printset({"apply", (temp.Path() / "shop.profile").string(), "--inventory",
                                   (temp.Path() / "found.txt").string()});
  EXPECT_EQ(applied.exitCode, 0) << applied.out;
  EXPECT_NE(applied.out.find("20 applied, 0 failed, 0 skipped"), std::string::npos) << applied.out;

  const Result json = Printset({"discover", "--subnet", "127.0.0.8/29", "--report", "json"});
  EXPECT_NE(
      json.out.find("{\"type\":\"found\",\"action\":\"discover\",\"address\":\"127.0.0.10\",\"port\":9100,"
                    "\"printer\":true,\"model\":\"VP 80\",\"serial\":\"VP7F00000A238C\""),
      std::string::npos)
      << json.out;
}

TEST_F(Discover, ScansOnlyWhatItIsGiven) {
  const struct {
    std::vector<std::string> words;
    int exitCode;
  } cases[] = {
      {{"discover", "--subnet", "127.0.0.0/16"}, 2},  // more than a /20 needs --large
      {{"discover"}, 2},
      {{"discover", "--subnet", "127.0.0/24"}, 2},
      {{"discover", "--subnet", "127.0.0.0/33"}, 2},
      {{"discover", "--subnet", "127.0.9.0/28"}, 1},  // nothing there
  };
  for (const auto& c : cases) {
    const Result run = Printset(c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.words) << run.out;
    EXPECT_EQ(run.out, "");
  }
}
