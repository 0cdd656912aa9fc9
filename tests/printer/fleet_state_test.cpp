// printset apply with its fleet store: a second run sends nothing a printer
// already has, a new line goes alone, a new printer at an old address gets
// everything, a run cut short resumes at its line, and a printer's NV
// memory is spared past the day's limit. Printers are printset-printer and
// listeners on 127.0.0.1.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/printer/printer_process.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"
#include "tests/support/tcp_listener.h"

using vptest::CommandsOf;
using vptest::Count;
using vptest::PrinterProcess;
using vptest::Printers;
using namespace std::chrono_literals;

namespace {
// Each test gets its own temporary directory and a store path inside it, so no state from one
// test's runs reaches another's.
class FleetState : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(temp_.Path() / name) << text; }
  std::string Path(const std::string& name) const { return (temp_.Path() / name).string(); }

  struct Result {
    std::string out;
    int exitCode = -1;
  };
  // Printers whose log is read meanwhile, where it is long.
  Result Apply(std::vector<std::string> more, Printers* beside = nullptr) {
    std::vector<std::string> words = {"apply", "--state", store_};
    words.insert(words.end(), more.begin(), more.end());
    if (beside) {
      auto [out, exitCode] = beside->RunBeside(words, PRINTSET_BINARY);
      return {out, exitCode};
    }
    PrinterProcess p(std::move(words), {}, PRINTSET_BINARY);
    Result r;
    r.out = p.ReadToEnd();
    r.exitCode = p.Wait();
    return r;
  }

  TempDir temp_{"printset-state"};
  // Members are initialized in declaration order, so store_ must stay below temp_ for temp_.Path()
  // to exist when it is read.
  std::string store_ = (temp_.Path() / "fleet.db").string();
};
}  // namespace

TEST_F(FleetState, ASecondRunSendsNothingAndANewLineGoesAlone) {
  constexpr int kPrinters = 20;
  Printers printers(kPrinters);
  std::string inventory;
  for (int i = 0; i < kPrinters; ++i)
    inventory += "till-" + std::to_string(i) + " " + printers.Target(i) + "\n";
  Write("tills.txt", inventory);
  Write("shop.profile", "print-speed 300\ndensity dark\n");

  const Result first = Apply({Path("shop.profile"), "--inventory", Path("tills.txt")}, &printers);
  EXPECT_EQ(first.exitCode, 0) << first.out;
  EXPECT_NE(first.out.find("20 applied, 0 failed, 0 skipped"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("; 20 confirmed"), std::string::npos) << first.out;
  // In inventory order, however the printers finished.
  size_t at = 0;
  for (int i = 0; i < kPrinters; ++i) {
    const size_t found = first.out.find("till-" + std::to_string(i) + " " + printers.Target(i), at);
    ASSERT_NE(found, std::string::npos) << "till-" << i << " out of order:\n" << first.out;
    at = found;
  }
  // Who it is, then each line confirmed on its own.
  const size_t afterFirst = printers.Log(kPrinters * 3).size();

  const Result second = Apply({Path("shop.profile"), "--inventory", Path("tills.txt")}, &printers);
  EXPECT_EQ(second.exitCode, 0) << second.out;
  EXPECT_NE(second.out.find("0 applied, 20 unchanged, 0 failed, 0 skipped"), std::string::npos) << second.out;
  // One more entry per printer than after the first run: 20 × 4 = 80.
  const std::string& log = printers.Log(kPrinters * 4);
  const size_t afterSecond = log.size();
  for (int i = 0; i < kPrinters; ++i) {
    // No commands and exactly one end of job per printer: the second run only connected and asked,
    // sending nothing the printer already had.
    EXPECT_EQ(CommandsOf(log, printers.Target(i), afterFirst), std::vector<std::string>{})
        << printers.Target(i);
    EXPECT_EQ(Count(log.substr(afterFirst), "[" + printers.Target(i) + "] == end of job"), 1u);
  }

  // Only the third line is new, so it must be the only command each printer receives.
  Write("shop.profile", "print-speed 300\ndensity dark\nbuzzer off\n");
  const Result third =
      Apply({Path("shop.profile"), "--inventory", Path("tills.txt"), "--report", "json"}, &printers);
  EXPECT_EQ(third.exitCode, 0) << third.out;
  // The two old lines are unchanged on each printer (2 × 20 = 40), and each printer's result says
  // it changed once (20).
  EXPECT_EQ(Count(third.out, "\"outcome\":\"unchanged\",\"error\""), 2u * kPrinters) << third.out;
  EXPECT_EQ(Count(third.out, "\"changed\":true"), static_cast<size_t>(kPrinters)) << third.out;
  const std::string& after = printers.Log(kPrinters * 6);
  for (int i = 0; i < kPrinters; ++i)
    EXPECT_EQ(CommandsOf(after, printers.Target(i), afterSecond), std::vector<std::string>{"buzzer off"})
        << printers.Target(i);
}

TEST_F(FleetState, ANewPrinterAtAnOldAddressGetsTheWholeProfile) {
  Printers stays(1);
  // Held by pointer so it can be destroyed mid-test, freeing its address for another printer under
  // a different serial.
  auto swapped = std::make_unique<Printers>(1, std::vector<std::string>{"--serial", "OLD-1"});
  const std::string port = swapped->Ports()[0];
  const std::string target = swapped->Target(0);
  Write("tills.txt", "front " + target + "\nback " + stays.Target(0) + "\n");
  Write("shop.profile", "print-speed 300\ndensity dark\n");
  ASSERT_EQ(Apply({Path("shop.profile"), "--inventory", Path("tills.txt")}).exitCode, 0);
  stays.Log(3);

  // Destroying the old printer frees the target, so the new one can listen at the same address.
  swapped.reset();
  PrinterProcess other({"--headless", "--listen", target, "--serial", "NEW-2"});
  // Waiting for its listening line keeps the next apply from running before the new printer is up.
  other.ReadUntil(std::regex("listening on " + std::regex_replace(target, std::regex("\\."), "\\.")));
  const Result run = Apply({Path("shop.profile"), "--inventory", Path("tills.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("front " + target + ": applied, confirmed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("a new printer here: serial NEW-2, was OLD-1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("back " + stays.Target(0) + ": unchanged"), std::string::npos) << run.out;
  // Reads on until the last command is logged, so CommandsOf sees both lines.
  other.ReadUntil(std::regex("print density dark"));
  EXPECT_EQ(CommandsOf(other.Text(), ""),
            (std::vector<std::string>{"print speed 300 mm/s", "print density dark"}));
}

// A printer that said its serial before and now says nothing at its
// target is skipped, not taken for a new one and written all over again.
TEST_F(FleetState, APrinterThatNoLongerSaysWhoItIsIsSkipped) {
  // Held by pointer so the port can be freed and reused by a listener that answers only status.
  auto known = std::make_unique<Printers>(1, std::vector<std::string>{"--serial", "KNOWN-1"});
  const int port = std::stoi(known->Ports()[0]);
  const std::string target = known->Target(0);
  Write("tills.txt", "front " + target + "\n");
  Write("shop.profile", "print-speed 300\ndensity dark\n");
  ASSERT_EQ(Apply({Path("shop.profile"), "--inventory", Path("tills.txt")}).exitCode, 0);
  // The profile changes, so the printer would otherwise get something; the skip cannot come from
  // the line being unchanged.
  Write("shop.profile", "print-speed 300\ndensity light\n");
  known.reset();

  // Answers its status, not who it is.
  TcpListener mute(TcpListener::Options{.statusReply = 0x12, .port = port});
  // The short answer timeout bounds the wait for an identity reply that never comes.
  const Result skipped =
      Apply({Path("shop.profile"), "--inventory", Path("tills.txt"), "--answer-timeout", "200"});
  EXPECT_EQ(skipped.exitCode, 1) << skipped.out;
  EXPECT_NE(skipped.out.find("front " + target + ": skipped"), std::string::npos) << skipped.out;
  EXPECT_NE(skipped.out.find("serial KNOWN-1 answered here before"), std::string::npos) << skipped.out;
  for (const std::string& connection : mute.Received())
    EXPECT_EQ(connection.rfind("\x1D\x49", 0), 0u) << "more than the identity question went out";

  // --force: as a new printer, every line.
  const Result forced =
      Apply({Path("shop.profile"), "--inventory", Path("tills.txt"), "--answer-timeout", "200", "--force"});
  EXPECT_NE(forced.out.find("no serial: known by its target"), std::string::npos) << forced.out;
  // The 1F 1B 1F bytes begin a setting's command, as the dry runs elsewhere show, so forcing sent
  // the settings.
  EXPECT_NE(mute.AllReceived().find("\x1F\x1B\x1F"), std::string::npos);
}

// A printer that resets in the middle of line 4 has lines 1 to 3; mended,
// it gets lines 4 and 5 and nothing else.
TEST_F(FleetState, ARunCutShortResumesAtItsLine) {
  std::ofstream(Path("big.bin"), std::ios::binary) << std::string(20000, 'H');
  Write("shop.profile", "print-speed 300\ndensity dark\nbuzzer off\nsend-file big.bin\ncut\n");
  auto failing = std::make_unique<TcpListener>(TcpListener::Options{.resetAfter = 5000, .statusReply = 0x12});
  const int port = failing->Port();
  const std::string target = "127.0.0.1:" + std::to_string(port);
  const Result cut = Apply({Path("shop.profile"), "--ip", target});
  EXPECT_EQ(cut.exitCode, 1) << cut.out;
  EXPECT_NE(cut.out.find("failed at line 4"), std::string::npos) << cut.out;
  // With no serial the store keys the printer by its target, which is why a new listener on the
  // same port counts as the same printer.
  EXPECT_NE(cut.out.find("no serial: known by its target"), std::string::npos) << cut.out;
  failing.reset();

  TcpListener mended(TcpListener::Options{.statusReply = 0x12, .port = port});
  const Result resumed = Apply({Path("shop.profile"), "--ip", target});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.out;
  EXPECT_NE(resumed.out.find("applied, confirmed, 3 lines unchanged"), std::string::npos) << resumed.out;
  std::string got;
  for (const std::string& connection : mended.Received())
    if (connection.rfind("\x1D\x49", 0) != 0) got += connection;  // not the identity question
  // The file, then the cut, each followed by its status query.
  const std::string status = "\x10\x04\x01";
  // 20000 file bytes, a 3-byte status query, the 4 bytes of the cut and another query: 20030
  // bytes.
  EXPECT_EQ(got.size(), 20000u + status.size() + 4u + status.size());
  EXPECT_EQ(got.substr(0, 20000), std::string(20000, 'H'));
  EXPECT_EQ(got.find("\x1F\x1B\x1F"), std::string::npos) << "a setting was sent again";
}

// A printer's NV memory takes 10 writes a day across runs; the 11th waits
// for tomorrow or --force.
TEST_F(FleetState, TheEleventhNvWriteOfTheDayIsSkippedUnlessForced) {
  Printers printer(1);
  Write("dark.profile", "density dark\n");
  Write("light.profile", "density light\n");
  // Alternating profiles change the density on every run, so each of the ten runs is one NV write;
  // runs 0, 2, 4, 6 and 8 use the dark profile.
  for (int run = 0; run < 10; ++run) {
    const Result r = Apply({Path(run % 2 ? "light.profile" : "dark.profile"), "--ip", printer.Target(0)});
    ASSERT_EQ(r.exitCode, 0) << "run " << run << ": " << r.out;
    ASSERT_NE(r.out.find(": applied"), std::string::npos) << r.out;
  }
  const Result eleventh = Apply({Path("dark.profile"), "--ip", printer.Target(0)});
  EXPECT_EQ(eleventh.exitCode, 1) << eleventh.out;
  EXPECT_NE(eleventh.out.find(": skipped, 0 bytes"), std::string::npos) << eleventh.out;
  EXPECT_NE(eleventh.out.find("NV memory: 10 writes today and 1 more would pass the limit of 10 a day"),
            std::string::npos)
      << eleventh.out;
  const std::string& log = printer.Log(10 * 2 + 1);
  // Five dark runs logged the dark density; the skipped eleventh added none.
  EXPECT_EQ(Count(log, "print density dark"), 5u);

  const Result forced = Apply({Path("dark.profile"), "--ip", printer.Target(0), "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.out;
  // Forcing passes the daily limit and sends the line once more: 6.
  EXPECT_EQ(Count(printer.Log(10 * 2 + 1 + 2), "print density dark"), 6u);
}

// A store it cannot use stops apply before anything is sent.
TEST_F(FleetState, AStoreItCannotUseSendsNothing) {
  TcpListener printer;
  Write("shop.profile", "density dark\n");
  // 4096 bytes of 'x' that the store cannot read as its own, making apply stop with exit code 1.
  Write("damaged.db", std::string(4096, 'x'));
  const std::string target = "127.0.0.1:" + std::to_string(printer.Port());
  PrinterProcess p({"apply", Path("shop.profile"), "--ip", target, "--state", Path("damaged.db")}, {},
                   PRINTSET_BINARY);
  const std::string out = p.ReadToEnd();
  EXPECT_EQ(p.Wait(), 1) << out;
  // No connection within 100 ms shows the failure came before any printer was reached.
  EXPECT_FALSE(printer.WaitForAccepted(1, 100ms));
}
