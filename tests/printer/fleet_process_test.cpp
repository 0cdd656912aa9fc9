// printset apply as a process: a profile applied to an inventory of
// printers on 127.0.0.1, each getting exactly what the same command lines
// send; a bad profile or inventory sends nothing; one printer's failure
// leaves the others be; a printer that is not ready is skipped; a signal
// names every printer it cut short.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <tuple>

#include "tests/printer/printer_process.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/own_hosts.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tcp_listener.h"

using vptest::PrinterProcess;
using namespace std::chrono_literals;

namespace {
class Fleet : public ::testing::Test {
 protected:
  Fleet() {
    Write("shop.profile",
          "# every till\nprint-speed 300\n\ndensity dark   # darker paper\nbeeper 2 --time 1\n");
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(temp_.Path() / name) << text; }
  std::string Path(const std::string& name) const { return (temp_.Path() / name).string(); }

  struct Result {
    std::string out;
    int exitCode = -1;
  };
  Result Printset(std::vector<std::string> words, std::vector<std::string> env = {}) {
    PrinterProcess p(std::move(words), std::move(env), PRINTSET_BINARY);
    Result r;
    r.out = p.ReadToEnd();
    r.exitCode = p.Wait();
    return r;
  }
  // The same, looking host names up in `hosts` alone.
  Result Printset(const OwnHosts& hosts, std::vector<std::string> words) {
    words.insert(words.begin(), PRINTSET_BINARY);
    words = hosts.Wrap(words);
    const std::string program = words.front();
    words.erase(words.begin());
    PrinterProcess p(std::move(words), {}, program);
    Result r;
    r.out = p.ReadToEnd();
    r.exitCode = p.Wait();
    return r;
  }
  // What "printset LINE --dry-run" prints, as bytes, for each line.
  std::string DryRun(const std::vector<std::vector<std::string>>& lines) {
    std::string bytes;
    for (std::vector<std::string> words : lines) {
      words.push_back("--dry-run");
      std::istringstream hex(Printset(words).out);
      for (std::string line; std::getline(hex, line);) bytes += BytesOfHex(line);
    }
    return bytes;
  }
  std::string Target(const TcpListener& l) const { return "127.0.0.1:" + std::to_string(l.Port()); }

  TempDir temp_{"printset-fleet"};
};
}  // namespace

// Printers that answer a status query as a printer does once it has read
// everything before it: each line that is confirmed ends with the query.
const TcpListener::Options kAnswers{.statusReply = 0x12};
const std::string kQuery("\x10\x04\x01", 3);

TEST_F(Fleet, EveryPrinterGetsWhatTheSameCommandLinesSend) {
  TcpListener a(kAnswers), b(kAnswers), c(kAnswers);
  Write("shops.txt",
        "front " + Target(a) + "\nback  " + Target(b) + "  # the office\n\nkitchen " + Target(c) + "\n");
  const Result run =
      Printset({"apply", "--no-state", Path("shop.profile"), "--inventory", Path("shops.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The settings write the printer's NV memory and the beeper is the last
  // line: all three are confirmed.
  const std::string expected = DryRun({{"print-speed", "300"}}) + kQuery + DryRun({{"density", "dark"}}) +
                               kQuery + DryRun({{"beeper", "2", "--time", "1"}}) + kQuery;
  for (TcpListener* l : {&a, &b, &c}) {
    ASSERT_TRUE(l->WaitForClosed(3, 20s));
    // Each line is one send: one connection each.
    std::string got;
    for (const std::string& connection : l->Received()) got += connection;
    EXPECT_EQ(HexDump(got), HexDump(expected));
    EXPECT_EQ(l->Received().size(), 3u);
  }
  EXPECT_TRUE(
      std::regex_search(run.out, std::regex("kitchen 127\\.0\\.0\\.1:\\d+: applied, confirmed, 24 bytes")))
      << run.out;
  EXPECT_NE(run.out.find("3 applied, 0 failed, 0 skipped in "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 3 confirmed"), std::string::npos) << run.out;

  // Without confirmation, the lines' bytes alone.
  TcpListener plain;
  const Result unasked =
      Printset({"apply", "--no-state", Path("shop.profile"), "--ip", Target(plain), "--no-confirm"});
  EXPECT_EQ(unasked.exitCode, 0) << unasked.out;
  ASSERT_TRUE(plain.WaitForClosed(3, 20s));
  EXPECT_EQ(HexDump(plain.AllReceived()),
            HexDump(DryRun({{"print-speed", "300"}, {"density", "dark"}, {"beeper", "2", "--time", "1"}})));
  EXPECT_NE(unasked.out.find(": applied, 24 bytes"), std::string::npos) << unasked.out;
}

TEST_F(Fleet, ABadProfileOrInventorySendsNothingAndNamesTheLine) {
  TcpListener printer;
  Write("one.txt", "front " + Target(printer) + "\n");
  const struct {
    const char* profile;
    const char* inventory;
    const char* says;
  } cases[] = {
      {"density dark\ndensity purple\n", nullptr, "p.profile:2: 'purple' is not allowed for density"},
      {"density dark\ncut --ip 127.0.0.9\n", nullptr, "p.profile:2: --ip has no place in a profile"},
      {"densty dark\n", nullptr, "p.profile:1: unknown action 'densty'; did you mean 'density'?"},
      {"nv-logo-store missing.png\n", nullptr, "p.profile:1: no file "},
      {"status\n", nullptr, "p.profile:1: status asks the printer"},
      {"cut\ncounters\n", nullptr, "p.profile:2: counters asks the printer"},
      {"# nothing\n", nullptr, "the profile has no action line"},
      {"cut\n", "a 127.0.0.1:1\na 127.0.0.1:2\n", "i.txt:2: the name a is taken by "},
      {"cut\n", "a 10.0.0\n",
       "i.txt:1: '10.0.0' is not an IPv4 address or host name[:PORT], a port or a device path"},
      {"cut\n", "a 127.0.0.1:70000\n", "i.txt:1: "},
      {"cut\n", "a 127.0.0.1 --baud 9600\n", "i.txt:1: --baud applies to serial ports only"},
      // One printer under two names would get the profile twice at once.
      {"cut\n", "a 127.0.0.9\nb 127.0.0.9:9100\n", "i.txt:2: 127.0.0.9:9100 is the printer of "},
      {"cut\n", "a COM3\nb com3\n", "i.txt:2: com3 is the printer of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    Write("p.profile", c.profile);
    std::string inventory = Path("one.txt");
    if (c.inventory) {
      Write("i.txt", c.inventory);
      inventory = Path("i.txt");
    }
    const Result run =
        Printset({"apply", "--no-state", Path("p.profile"), "--inventory", inventory, "--report", "json"});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
  EXPECT_FALSE(printer.WaitForAccepted(1, 100ms)) << "a bad profile reached a printer";
}

// A regular file is never a printer: apply refuses it before anything is
// sent and leaves it as it was, pointing to the dry run instead.
TEST_F(Fleet, ARegularFileAsATargetIsRefusedAndLeftWhole) {
  Write("notes.txt", "the shop's notes\n");
  Write("i.txt", "till " + Target(TcpListener()) + "\noops " + Path("notes.txt") + "\n");
  const Result run = Printset(
      {"apply", "--no-state", Path("shop.profile"), "--inventory", Path("i.txt"), "--report", "json"});
  EXPECT_EQ(run.exitCode, 2) << run.out;
  EXPECT_NE(run.out.find("i.txt:2: " + Path("notes.txt") +
                         " is a regular file, not a printer; printset apply "
                         "--dry-run shows the bytes"),
            std::string::npos)
      << run.out;
  std::ifstream notes(Path("notes.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "the shop's notes\n");

  TcpListener once;
  const Result twice =
      Printset({"apply", "--no-state", Path("shop.profile"), "--ip", Target(once), "--ip", Target(once)});
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_FALSE(once.WaitForAccepted(1, 100ms));
}

// A device path with a rate is a serial printer, whatever its name: a
// pseudo-terminal here, set to the rate given.
TEST_F(Fleet, ADevicePathWithARateIsASerialPrinter) {
  PtyPair line;
  Write("i.txt", "kitchen " + line.SlavePath() + " --baud 9600\n");
  Write("one.profile", "density dark\n");
  const Result run =
      Printset({"apply", "--no-state", Path("one.profile"), "--inventory", Path("i.txt"), "--no-confirm"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(HexDump(line.Read(std::chrono::seconds(20), 8)), "1F 1B 1F 60 04 05 06 77");
  EXPECT_NE(run.out.find("kitchen " + line.SlavePath() + ": applied"), std::string::npos) << run.out;
}

// A failure names the device path the inventory gave, never the port it
// stands in for.
TEST_F(Fleet, AFailureNamesTheDeviceAsWritten) {
  const std::string serial = Path("gone-tty"), parallel = Path("gone-lp");
  const struct {
    const char* profile;
    std::string line;
    std::string says;
  } cases[] = {
      {"density dark\n", "kitchen " + serial + " --baud 9600\n",
       "kitchen " + serial + ": failed at line 1 .*: cannot open " + serial + ": No such file or directory"},
      {"density dark\n", "back " + parallel + "\n",
       "back " + parallel + ": failed at line 1 .*: cannot open " + parallel + ": No such file or directory"},
      {"serial-baud 9600\n", "back " + parallel + "\n",
       "back " + parallel + ": failed at line 1 .*: serial-baud needs a COM port or Ethernet, not " +
           parallel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Write("p.profile", c.profile);
    Write("i.txt", c.line);
    const Result run = Printset({"apply", "--no-state", Path("p.profile"), "--inventory", Path("i.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.says))) << run.out;
    EXPECT_EQ(run.out.find("COM1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("LPT1"), std::string::npos) << run.out;
  }
}

// An inventory of host names, each looked up once in the test's own hosts
// file and never through DNS: every printer gets the profile at its
// address, and the lines name each as written with the address it had. A
// name without an address, or a second name for one printer, is refused
// naming its line before anything is sent.
TEST_F(Fleet, AnInventoryOfHostNamesApplies) {
  const OwnHosts hosts(temp_.Path(),
                       "127.0.0.51 till-a.shop.test till-a\n127.0.0.52 till-b.shop.test\n"
                       "127.0.0.1 spare.shop.test\n");
  if (!hosts.Unavailable().empty()) GTEST_SKIP() << hosts.Unavailable();
  PrinterProcess printers({"--headless", "--listen", "127.0.0.51:0", "--listen", "127.0.0.52:0"});
  const std::string a = printers.ReadUntil(std::regex("\nlistening on 127\\.0\\.0\\.51:(\\d+)\n"))[1].str();
  const std::string b = printers.ReadUntil(std::regex("\nlistening on 127\\.0\\.0\\.52:(\\d+)\n"))[1].str();
  ASSERT_FALSE(a.empty() || b.empty()) << printers.Text();
  Write("names.txt", "front till-a.shop.test:" + a + "\nback  till-b.shop.test:" + b + "\n");
  const Result run =
      Printset(hosts, {"apply", "--no-state", Path("shop.profile"), "--inventory", Path("names.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("front till-a.shop.test:" + a + " (127.0.0.51): applied, confirmed"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("back till-b.shop.test:" + b + " (127.0.0.52): applied, confirmed"),
            std::string::npos)
      << run.out;
  for (const std::string& at : {"127.0.0.51:" + a, "127.0.0.52:" + b})
    for (const char* logged : {"print speed 300 mm/s", "print density dark"})
      EXPECT_FALSE(printers
                       .ReadUntil(std::regex("\\[" + std::regex_replace(at, std::regex("\\."), "\\.") +
                                             "\\] [^\n]*" + logged))
                       .empty())
          << at << " " << logged << "\n"
          << printers.Text();

  // On the command line too, a short name of the hosts file as well.
  TcpListener spare(kAnswers);
  const Result one = Printset(hosts, {"apply", "--no-state", Path("shop.profile"), "--ip",
                                      "spare.shop.test:" + std::to_string(spare.Port())});
  EXPECT_EQ(one.exitCode, 0) << one.out;
  EXPECT_TRUE(spare.WaitForClosed(3, 20s));

  TcpListener untouched;
  const std::string u = std::to_string(untouched.Port());
  const struct {
    std::string inventory;
    std::string says;
  } refused[] = {
      {"spare spare.shop.test:" + u + "\nlost nowhere.test\n",
       "i.txt:2: 'nowhere.test' has no IPv4 address (Name or service not known)"},
      {"spare spare.shop.test:" + u + "\nagain 127.0.0.1:" + u + "\n",
       "i.txt:2: 127.0.0.1:" + u + " is the printer of " + Path("i.txt") + ":1 too"},
      {"spare 127.0.0.1:" + u + "\nagain spare.shop.test:" + u + "\n",
       "i.txt:2: spare.shop.test:" + u + " (127.0.0.1) is the printer of " + Path("i.txt") + ":1 too"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.inventory);
    Write("i.txt", c.inventory);
    for (const bool dry : {false, true}) {
      std::vector<std::string> words = {
          "apply", "--no-state", Path("shop.profile"), "--inventory", Path("i.txt"), "--report", "json"};
      if (dry) words.push_back("--dry-run");
      const Result bad = Printset(hosts, words);
      EXPECT_EQ(bad.exitCode, 2) << bad.out;
      EXPECT_NE(bad.out.find(c.says), std::string::npos) << bad.out;
    }
  }
  EXPECT_FALSE(untouched.WaitForAccepted(1, 100ms));
}

TEST_F(Fleet, APrinterStopsAtItsFirstFailureAndTheOthersGoOn) {
  TcpListener good(kAnswers);
  Write("shops.txt",
        "gone 127.0.0.1:" + std::to_string(TcpListener::RefusedPort()) + "\ngood " + Target(good) + "\n");
  const Result run =
      Printset({"apply", "--no-state", Path("shop.profile"), "--inventory", Path("shops.txt")});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("gone 127.0.0.1:"), std::string::npos);
  EXPECT_TRUE(std::regex_search(run.out,
                                std::regex("gone \\S+: failed at line 2 \\(\\S+shop.profile:2\\), 0 bytes in "
                                           "[0-9.]+ s: cannot connect to 127\\.0\\.0\\.1:\\d+")))
      << run.out;
  EXPECT_NE(run.out.find("1 applied, 1 failed, 0 skipped"), std::string::npos) << run.out;
  EXPECT_TRUE(good.WaitForClosed(3, 20s));
}

TEST_F(Fleet, CheckStatusSkipsAPrinterThatIsNotReadyAndDryRunSendsNothing) {
  PrinterProcess ready({"--headless", "--listen", "127.0.0.1:0", "--state", "online"});
  PrinterProcess empty({"--headless", "--listen", "127.0.0.1:0", "--state", "paper-end"});
  PrinterProcess low({"--headless", "--listen", "127.0.0.1:0", "--state", "paper-near-end"});
  const std::regex listening("listening on (127\\.0\\.0\\.1:\\d+)\\n");
  const std::string r = ready.ReadUntil(listening)[1].str(), e = empty.ReadUntil(listening)[1].str(),
                    n = low.ReadUntil(listening)[1].str();
  ASSERT_FALSE(r.empty() || e.empty() || n.empty());
  const std::string gone = "127.0.0.1:" + std::to_string(TcpListener::RefusedPort());
  Write("shops.txt", "ready " + r + "\nempty " + e + "\nlow " + n + "\ngone " + gone + "\n");
  const Result run = Printset(
      {"apply", "--no-state", Path("shop.profile"), "--inventory", Path("shops.txt"), "--check-status"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("ready " + r + ": applied"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("empty " + e + ": skipped, 0 bytes in "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("not ready: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("paper end"), std::string::npos) << run.out;
  // Near the end of its paper a printer still prints: applied, with a word.
  EXPECT_TRUE(
      std::regex_search(run.out, std::regex("low \\S+: applied, confirmed, .*; warning: paper near its end")))
      << run.out;
  // Unreachable is a failure, asked first or not.
  EXPECT_NE(run.out.find("gone " + gone + ": failed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 applied, 1 failed, 1 skipped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 1 warning"), std::string::npos) << run.out;

  TcpListener untouched;
  const Result dry =
      Printset({"apply", "--no-state", Path("shop.profile"), "--ip", Target(untouched), "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.out;
  // Nothing was applied, so nothing says so.
  EXPECT_EQ(dry.out.find("applied"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find(Target(untouched) + ": dry run, "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("1 dry run, 0 failed, 0 skipped"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("1F 1B 1F 96 01 02 03 11 12 13 33 0D\n1F 1B 1F 60 04 05 06 77\n"), std::string::npos)
      << dry.out;
  EXPECT_FALSE(untouched.WaitForAccepted(1, 100ms));
}

// Printers that read part of a job, or some bytes of every connection, and
// reset: their stacks acknowledged everything, yet each is failed with the
// count it can have taken, and forty healthy printers beside them are all
// applied and confirmed.
TEST_F(Fleet, PrintersThatResetAreFailedAndTheHealthyOnesConfirmed) {
  QImage logo(576, 328, QImage::Format_RGB32);
  logo.fill(Qt::black);
  ASSERT_TRUE(logo.save(QString::fromStdString(Path("logo.png"))));
  Write("logo.profile", "density dark\nprint-speed 300\nnv-logo-store logo.png\n");
  std::vector<std::string> args = {"--headless"};
  for (int i = 0; i < 40; ++i) args.insert(args.end(), {"--listen", "127.0.0.1:0"});
  PrinterProcess printers(args);
  const std::regex listening("listening on (127\\.0\\.0\\.1:\\d+)\\n");
  // Each printer's address, as its log names it.
  const auto addresses = [&] {
    std::set<std::string> found;
    const std::string& text = printers.Text();
    for (std::sregex_iterator at(text.begin(), text.end(), listening), end; at != end; ++at)
      found.insert((*at)[1].str());
    return found;
  };
  for (const auto end = std::chrono::steady_clock::now() + 30s;
       addresses().size() < 40 && std::chrono::steady_clock::now() < end;)
    printers.ReadUntil(std::regex("[^\\s\\S]"), 100ms);
  std::string inventory;
  int tills = 0;
  for (const std::string& at : addresses()) inventory += "till-" + std::to_string(tills++) + " " + at + "\n";
  ASSERT_EQ(tills, 40);
  TcpListener midLogo({.resetAfter = 2972, .statusReply = 0x12}),
      midLine({.resetAfter = 2, .statusReply = 0x12}), everyFive({.resetAfter = 5, .statusReply = 0x12});
  inventory += "mid-logo " + Target(midLogo) + "\nmid-line " + Target(midLine) + "\nevery-five " +
               Target(everyFive) + "\n";
  Write("shops.txt", inventory);
  const Result run = Printset(
      {"apply", "--no-state", Path("logo.profile"), "--inventory", Path("shops.txt"), "--parallel", "8"});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  for (const auto& [name, line, size] :
       {std::tuple{"mid-logo", 3, "\\d{5}"}, {"mid-line", 1, "8"}, {"every-five", 1, "8"}})
    EXPECT_TRUE(std::regex_search(
        run.out,
        std::regex(std::string(name) + " \\S+: failed at line " + std::to_string(line) +
                   " .*(Connection reset by peer|Broken pipe); the printer reset the connection having "
                   "taken at most \\d+ of " +
                   size + " bytes")))
        << name << "\n"
        << run.out;
  EXPECT_NE(run.out.find("40 applied, 3 failed, 0 skipped in "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("; 40 confirmed"), std::string::npos) << run.out;

  // The single action says the same, and never that the logo was stored.
  TcpListener again({.resetAfter = 2972});
  const Result one = Printset({"nv-logo-store", Path("logo.png"), "--ip", "127.0.0.1", "--report", "json"},
                              {"PRINTSET_NET_PORT=" + std::to_string(again.Port())});
  EXPECT_EQ(one.exitCode, 1) << one.out;
  EXPECT_EQ(one.out.find("NV logo stored"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("having taken at most"), std::string::npos) << one.out;
}

// Firmware that stops reading while its stack takes the bytes is never
// reported confirmed: the line stays "sent", with the reason.
TEST_F(Fleet, APrinterThatNeverReadsIsNeverConfirmed) {
  TcpListener deaf({.paused = true});
  Write("one.profile", "density dark\n");
  const Result run = Printset({"apply", "--no-state", Path("one.profile"), "--ip", Target(deaf),
                               "--stall-timeout", "1", "--report", "json"});
  EXPECT_EQ(run.out.find("\"confirmed\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"delivery\":\"sent\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("answers no status query"), std::string::npos) << run.out;
}

TEST_F(Fleet, ASignalNamesEveryPrinterItCutShort) {
  TcpListener stuck(TcpListener::Options{.paused = true}), fine;
  const std::string big = Path("big.bin");
  std::ofstream(big, std::ios::binary) << std::string(3'000'000, 'H');
  Write("big.profile", "send-file big.bin\n");
  Write("shops.txt", "stuck " + Target(stuck) + "\nfine " + Target(fine) + "\n");
  PrinterProcess apply({"apply", "--no-state", Path("big.profile"), "--inventory", Path("shops.txt"),
                        "--stall-timeout", "0", "--parallel", "1"},
                       {}, PRINTSET_BINARY);
  ASSERT_TRUE(stuck.WaitForAccepted(1, 30s));
  apply.Stop(SIGINT);
  const std::string out = apply.ReadToEnd();
  EXPECT_EQ(apply.Wait(), 130) << out;
  EXPECT_TRUE(
      std::regex_search(out, std::regex("stuck \\S+: cancelled at line 1 \\(\\S+big.profile:1\\), \\d+ bytes "
                                        "in [0-9.]+ s: interrupted: \\d+ of 3000000 bytes sent")))
      << out;
  EXPECT_NE(out.find("fine " + Target(fine) + ": not started"), std::string::npos) << out;
  EXPECT_FALSE(fine.WaitForAccepted(1, 100ms));
}
