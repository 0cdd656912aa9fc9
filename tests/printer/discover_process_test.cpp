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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "tests/printer/printer_process.h"
#include "tests/printer/scan_support.h"
#include "tests/support/files.h"
#include "tests/support/tcp_listener.h"

using vptest::Isolated;
using vptest::PrinterProcess;
using vptest::SilentPort;

namespace {
// Output and exit status of one finished printset run.
struct Result {
  std::string out;
  int exitCode = -1;
};
// Reads the output to its end before Wait, so a run that writes more than a pipe holds is not left
// stalled on a reader that is itself waiting.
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
    // Every test of this fixture is skipped, not failed, when Isolated() is false.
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
  // Waits for each address's listening line in turn, so discover never runs before every printer
  // accepts.
  for (int i = 10; i < 30; ++i)
    ASSERT_FALSE(
        printers.ReadUntil(std::regex("listening on 127\\.0\\.0\\." + std::to_string(i) + ":9100\\n"))
            .empty())
        << printers.Text();
  // Their log is read on, so that a full pipe never holds them up.
  std::atomic<bool> over{false};
  // The pattern [^\s\S] matches no character, so each ReadUntil only drains output until its 200
  // ms timeout, and then the loop checks over again.
  std::thread log([&] {
    while (!over) printers.ReadUntil(std::regex("[^\\s\\S]"), std::chrono::milliseconds(200));
  });
  // Declared after printers, so its destructor runs first: the thread is stopped and joined before
  // the process it reads goes away, on every exit from the test including a failed ASSERT.
  struct Join {
    std::atomic<bool>& over;
    std::thread& log;
    ~Join() {
      over = true;
      log.join();
    }
  } join{over, log};
  // Accepts connections but never answers, so discover must list it apart from the printers.
  SilentPort silent("127.0.0.40");
  ASSERT_TRUE(silent.Ok());

  const Result found = Printset({"discover", "--subnet", "127.0.0.0/24"});
  EXPECT_EQ(found.exitCode, 0) << found.out;
  std::string expected;
  for (int i = 10; i < 30; ++i) {
    char serial[32];
    // Worked example: i = 10 gives VP7F00000A238C and i = 29 gives VP7F00001D238C, as two
    // uppercase hex digits.
    std::snprintf(serial, sizeof serial, "VP7F0000%02X238C", i);
    expected += "127.0.0." + std::to_string(i) + "  VP 80  serial " + serial + "  firmware 1.00  ready\n";
  }
  // The silent port comes last, after the printers, in address order.
  expected += "127.0.0.40  port 9100 open, no printer answer\n";
  EXPECT_EQ(found.out, expected);

  // The inventory it prints is one printset apply takes.
  const Result inventory = Printset({"discover", "--subnet", "127.0.0.0/24", "--inventory"});
  EXPECT_EQ(inventory.exitCode, 0);
  // The expected first line pairs a name built from the model and the lowercased serial with the
  // address.
  EXPECT_EQ(inventory.out.substr(0, inventory.out.find('\n')), "vp-80-vp7f00000a238c 127.0.0.10");
  // An open port with no printer behind it is left out of the inventory.
  EXPECT_EQ(inventory.out.find("127.0.0.40"), std::string::npos) << inventory.out;
  TempDir temp("printset-discover");
  std::ofstream(temp.Path() / "found.txt") << inventory.out;
  std::ofstream(temp.Path() / "shop.profile") << "density dark\n";
  const Result applied = Printset({"apply", (temp.Path() / "shop.profile").string(), "--inventory",
                                   (temp.Path() / "found.txt").string()});
  EXPECT_EQ(applied.exitCode, 0) << applied.out;
  // All twenty inventoried printers must take the profile.
  EXPECT_NE(applied.out.find("20 applied, 0 failed, 0 skipped"), std::string::npos) << applied.out;

  const Result json = Printset({"discover", "--subnet", "127.0.0.8/29", "--report", "json"});
  EXPECT_NE(
      json.out.find(
          "{\"type\":\"found\",\"action\":\"discover\",\"address\":\"127.0.0.10\",\"port\":\"Ethernet\","
          "\"channel\":\"network\",\"target\":\"127.0.0.10:9100\",\"rate\":null,\"printer\":true,\"model\":"
          "\"VP 80\",\"serial\":\"VP7F00000A238C\""),
      std::string::npos)
      << json.out;
}

TEST_F(Discover, ScansOnlyWhatItIsGiven) {
  // Exit 2 for arguments refused before any scan, 1 for a valid subnet where nothing answers;
  // stdout stays empty in every case.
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

namespace {
// One printer process, its log read on so that a full pipe never holds it up.
class Printers {
 public:
  // Prepends --headless and one --listen per address, then waits for each listening line; once one
  // is missing, ok_ is false and && skips the waits for the remaining addresses.
  explicit Printers(std::vector<std::string> args, const std::vector<std::string>& addresses) {
    args.insert(args.begin(), "--headless");
    for (const std::string& a : addresses) args.insert(args.end(), {"--listen", a + ":9100"});
    process_ = std::make_unique<PrinterProcess>(args);
    for (const std::string& a : addresses)
      ok_ = ok_ && !process_
                        ->ReadUntil(std::regex("listening on " +
                                               std::regex_replace(a, std::regex("\\."), "\\.") + ":9100\\n"))
                        .empty();
    // Started only after the listening lines are read, so the readiness checks and the drain never
    // read at the same time.
    log_ = std::thread([this] {
      while (!over_) process_->ReadUntil(std::regex("[^\\s\\S]"), std::chrono::milliseconds(200));
    });
  }
  // The thread is joined here, before process_ is destroyed with the other members.
  ~Printers() {
    over_ = true;
    log_.join();
  }
  bool Ok() const { return ok_; }

 private:
  std::unique_ptr<PrinterProcess> process_;
  std::atomic<bool> over_{false};
  bool ok_ = true;
  std::thread log_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one past each hit, so overlaps count: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// Printers behind a slow link are listed whole; each printer's word names
// its condition, not "offline"; overlapping subnets list a printer once.
TEST_F(Discover, SlowPrintersAreListedWholeAndEachWordNamesItsCondition) {
  // Each printer gets a process of its own, with different reply delays and states.
  Printers slow({"--model-name", "VP 80", "--serial", "SLOW150", "--reply-delay", "150"}, {"127.0.40.10"});
  Printers slower({"--model-name", "VP 80", "--serial", "SLOW400", "--reply-delay", "400"}, {"127.0.40.11"});
  Printers empty({"--model-name", "VP 80", "--serial", "EMPTY", "--state", "paper-end"}, {"127.0.40.20"});
  Printers open({"--model-name", "VP 80", "--serial", "OPEN", "--state", "cover-open"}, {"127.0.40.21"});
  ASSERT_TRUE(slow.Ok() && slower.Ok() && empty.Ok() && open.Ok());

  // The /28 (.0 to .15) and the /29 (.16 to .23) both lie inside the /24, yet each printer must
  // appear once.
  const Result found = Printset(
      {"discover", "--subnet", "127.0.40.0/24", "--subnet", "127.0.40.0/28", "--subnet", "127.0.40.16/29"});
  EXPECT_EQ(found.exitCode, 0) << found.out;
  EXPECT_EQ(found.out,
            "127.0.40.10  VP 80  serial SLOW150  firmware 1.00  ready\n"
            "127.0.40.11  VP 80  serial SLOW400  firmware 1.00  ready\n"
            "127.0.40.20  VP 80  serial EMPTY  firmware 1.00  paper-end\n"
            "127.0.40.21  VP 80  serial OPEN  firmware 1.00  cover-open\n");

  const Result inventory =
      Printset({"discover", "--subnet", "127.0.40.8/29", "--subnet", "127.0.40.0/24", "--inventory"});
  EXPECT_EQ(Count(inventory.out, "127.0.40.10\n"), 1u) << inventory.out;
  EXPECT_NE(inventory.out.find("vp-80-slow400 127.0.40.11\n"), std::string::npos) << inventory.out;
}

// Fifty printers in a /20 under the common limit of 1024 open files, asked
// 1024 at a time: all fifty, the limit raised or the scan narrowed to fit.
TEST_F(Discover, FiftyPrintersUnderTheDescriptorLimit) {
  std::vector<std::string> addresses;
  for (int i = 0; i < 50; ++i)
    addresses.push_back("127.0." + std::to_string(48 + i * 16 / 50) + "." + std::to_string(10 + i));
  Printers printers({"--model-name", "VP 80"}, addresses);
  ASSERT_TRUE(printers.Ok());
  // Equal soft and hard limits of 1024, a low soft limit under a higher hard one, and 120:120;
  // discover must find all fifty under each.
  for (const char* limit : {"--nofile=1024:1024", "--nofile=256:4096", "--nofile=120:120"}) {
    SCOPED_TRACE(limit);
    PrinterProcess scan(
        {limit, "--", PRINTSET_BINARY, "discover", "--subnet", "127.0.48.0/20", "--parallel", "1024"}, {},
        "/usr/bin/prlimit");
    // A timeout of 120 seconds, because the scan covers the whole /20.
    const std::string out = scan.ReadToEnd(std::chrono::seconds(120));
    EXPECT_EQ(scan.Wait(), 0) << out;
    EXPECT_EQ(Count(out, "  ready\n"), 50u) << out;
  }
}

// Cut short, discover says so, marks its list partial and exits with 130.
TEST_F(Discover, ACutShortScanMarksItsListPartial) {
  TcpListener silent;
  // The long answer timeout keeps the one connection waiting, so the interrupt arrives mid-scan.
  PrinterProcess scan({"discover", "--subnet", "127.0.0.1/32", "--tcp-port", std::to_string(silent.Port()),
                       "--answer-timeout", "30000"},
                      {}, PRINTSET_BINARY);
  // Waits for the connection to be accepted, so SIGINT comes after the address has been contacted.
  ASSERT_TRUE(silent.WaitForAccepted(1, std::chrono::seconds(20)));
  scan.Stop(SIGINT);
  const std::string out = scan.ReadToEnd();
  // 130 is 128 plus SIGINT's number 2, the usual status for a run ended by that signal.
  EXPECT_EQ(scan.Wait(), 130) << out;
  EXPECT_EQ(out, "# partial: 0 of 1 addresses scanned\n");
}
