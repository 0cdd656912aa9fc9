// The fleet store under the loads a fleet puts on it: 20 apply processes
// at once, as Ansible's forks run them, and an apply killed outright in the
// middle of 200 printers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <set>

#include "store/fleet_store.h"
#include "tests/printer/printer_process.h"
#include "tests/printer/virtual_fleet.h"
#include "tests/support/files.h"

using namespace printset;
using vptest::CommandsOf;
using vptest::Count;
using vptest::PrinterProcess;
using vptest::Printers;
using namespace std::chrono_literals;

namespace {
const std::map<std::string, std::string> kWords = {
    {"print-speed", "print speed 300 mm/s"}, {"density", "print density dark"}, {"buzzer", "buzzer off"}};

std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return answer;
}
}  // namespace

TEST(FleetStoreProcesses, TwentyAppliesAtOnceLoseNoLine) {
  constexpr int kPrinters = 20;
  Printers printers(kPrinters);
  TempDir temp("printset-forks");
  const std::string store = (temp.Path() / "fleet.db").string();
  const std::string profile = (temp.Path() / "shop.profile").string();
  std::ofstream(profile) << "print-speed 300\ndensity dark\nbuzzer off\n";
  std::vector<std::unique_ptr<PrinterProcess>> applies;
  for (int i = 0; i < kPrinters; ++i)
    applies.push_back(std::make_unique<PrinterProcess>(
        std::vector<std::string>{"apply", profile, "--ip", printers.Target(i), "--state", store},
        std::vector<std::string>{}, PRINTSET_BINARY));
  for (auto& apply : applies) {
    const std::string out = apply->ReadToEnd();
    EXPECT_EQ(apply->Wait(), 0) << out;
  }
  FleetStore fleet(store);
  const std::vector<StoredPrinter> known = fleet.Printers();
  ASSERT_EQ(known.size(), static_cast<size_t>(kPrinters));
  for (const StoredPrinter& p : known) {
    std::set<std::string> actions;
    for (const AppliedLine& line : fleet.History(p.key)) {
      actions.insert(line.action);
      EXPECT_EQ(line.outcome, LineOutcome::Confirmed) << p.name << " " << line.action;
    }
    EXPECT_EQ(actions, (std::set<std::string>{"print-speed", "density", "buzzer"})) << p.name;
  }
}

// Under AddressSanitizer every process runs several times slower: fewer
// printers keep the test within its time.
#if defined(__SANITIZE_ADDRESS__)
#define PRINTSET_KILL_PRINTERS 40
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRINTSET_KILL_PRINTERS 40
#endif
#endif
#ifndef PRINTSET_KILL_PRINTERS
#define PRINTSET_KILL_PRINTERS 200
#endif

// Killed at any moment, the store stays whole, and the next run sends no
// printer a line it had confirmed.
TEST(FleetStoreProcesses, AKilledApplyResumesWithoutSendingAConfirmedLineTwice) {
  constexpr int kPrinters = PRINTSET_KILL_PRINTERS;
  // Answers a moment late, so that the kill finds the run well under way
  // however slowly this test reads the log.
  Printers printers(kPrinters, {"--reply-delay", "10"});
  ASSERT_EQ(printers.Ports().size(), static_cast<size_t>(kPrinters));
  TempDir temp("printset-kill");
  const std::string store = (temp.Path() / "fleet.db").string();
  const std::string profile = (temp.Path() / "shop.profile").string();
  const std::string inventory = (temp.Path() / "tills.txt").string();
  std::ofstream(profile) << "print-speed 300\ndensity dark\nbuzzer off\n";
  {
    std::ofstream tills(inventory);
    for (int i = 0; i < kPrinters; ++i) tills << "till-" << i << " " << printers.Target(i) << "\n";
  }
  const std::vector<std::string> words = {"apply", profile, "--inventory", inventory, "--state", store};
  {
    PrinterProcess apply(words, {}, PRINTSET_BINARY);
    // Into the run, printers and lines in flight.
    printers.Log(kPrinters / 2);
    apply.Stop(SIGKILL);
    apply.Wait();
  }
  // The printers done with the killed run's connections first: a printer
  // still busy with them might not say who it is in time, and would be
  // known by its target, a printer the store never met.
  printers.LogUntil(
      [](const std::string& text) { return Count(text, "== job:") == Count(text, "== end of job"); });
  EXPECT_EQ(IntegrityOf(store), "ok");
  std::map<std::string, std::set<std::string>> confirmed;  // target: actions
  size_t lines = 0;
  {
    FleetStore fleet(store);
    for (const StoredPrinter& p : fleet.Printers())
      for (const AppliedLine& line : fleet.History(p.key))
        if (line.outcome == LineOutcome::Confirmed) confirmed[line.target].insert(line.action), ++lines;
  }
  ASSERT_GT(lines, 0u) << "the kill came before any line was recorded";
  ASSERT_LT(lines, 3u * kPrinters) << "the kill came after the last line";
  // Time enough for each printer to say who it is on a busy machine: one
  // that does not is skipped, where a serial answered before.
  std::vector<std::string> again = words;
  again.insert(again.end(), {"--answer-timeout", "10000"});
  const auto [out, exitCode] = printers.RunBeside(again, PRINTSET_BINARY);
  EXPECT_EQ(exitCode, 0) << out;
  EXPECT_NE(out.find(" 0 failed, 0 skipped"), std::string::npos) << out;
  // Every printer has every line by now.
  const std::string& log = printers.LogUntil([&](const std::string& text) {
    for (const auto& [action, words] : kWords)
      if (Count(text, words) < static_cast<size_t>(kPrinters)) return false;
    return true;
  });
  for (int i = 0; i < kPrinters; ++i) {
    const std::string target = printers.Target(i);
    std::map<std::string, size_t> got;
    for (const std::string& command : CommandsOf(log, target)) ++got[command];
    // Counted over both runs, so that no job is put in the wrong one.
    for (const std::string& action : confirmed[target])
      EXPECT_EQ(got[kWords.at(action)], 1u) << target << " got its confirmed " << action << " again";
    for (const auto& [action, words] : kWords) EXPECT_GE(got[words], 1u) << target << " never got " << action;
  }
}
