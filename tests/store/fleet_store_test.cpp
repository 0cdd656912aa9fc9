/*
 * Checks how the fleet store records applied lines and answers from them: which lines a printer
 * holds, its history, NV writes per local day, its printers, who last answered at a target,
 * forgetting a printer, and bringing a version-one store up to date. Each test makes a store in a
 * TempDir and records AppliedLine values built by Line. Many close the store at the end of a block
 * and open it again, so that the answers come from the file and not from one open instance.
 * LocalZone sets TZ for as long as it lives, so that local days can be checked across a clock
 * change.
 */
#include "store/fleet_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/sha256.h"
#include "tests/store/store_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {
// The key kind matters as well as the value: a Target key with the same value is another printer.
PrinterKey Serial(const std::string& s) { return {KeyKind::Serial, s}; }

// Fills every field but setting and at with fixed values, which tests then override. The digest is
// Sha256Hex of the bytes, so a later lookup with Sha256Hex of the same bytes finds the line.
AppliedLine Line(const PrinterKey& printer, int number, const std::string& bytes,
                 LineOutcome outcome = LineOutcome::Confirmed, bool nv = false) {
  AppliedLine l;
  l.printer = printer;
  l.name = "front-till";
  l.target = "127.0.0.1:9100";
  l.digest = Sha256Hex(bytes);
  l.action = "density";
  l.profile = "/etc/printset/shop.profile";
  l.line = number;
  l.outcome = outcome;
  l.nvWrite = nv;
  return l;
}

// The time of a local wall clock reading under the zone TZ names.
class LocalZone {
 public:
  // Keeps the old TZ for the destructor, and calls tzset so that mktime reads the new zone at
  // once.
  explicit LocalZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // Putting TZ back, or unsetting it if it was unset, and calling tzset again keeps the zone from
  // leaking into later tests.
  ~LocalZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // mktime reads the fields as local time in the zone TZ names. A tm_isdst of -1 lets mktime
  // decide whether summer time applies, so each date is read with its own offset.
  static StoreClock::time_point At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 2024 and 3 become 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return StoreClock::from_time_t(std::mktime(&t));
  }

 private:
  std::optional<std::string> old_;
};
}  // namespace

TEST(FleetStore, ALineIsHeldOnceConfirmedOrSentAndOnlyByItsPrinter) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "fleet.db";
  // byTarget has the serial's value but another kind, and must not match till's lines.
  const PrinterKey till = Serial("TM0001"), byTarget{KeyKind::Target, "TM0001"}, other = Serial("TM0002");
  {
    FleetStore store(path.string());
    // One line of each outcome. The block closes the store, so the checks below read what the file
    // kept.
    store.Record(Line(till, 1, "\x1D\x45\x02", LineOutcome::Confirmed));
    store.Record(Line(till, 2, "\x1D\x45\x03", LineOutcome::Sent));
    store.Record(Line(till, 3, "\x1D\x45\x04", LineOutcome::Partial));
  }
  FleetStore store(path.string());
  struct Case {
    const char* name;
    PrinterKey printer;
    std::string bytes;
    bool held;
  } cases[] = {
      {"confirmed", till, "\x1D\x45\x02", true},
      {"sent", till, "\x1D\x45\x03", true},
      {"cut short", till, "\x1D\x45\x04", false},
      {"never sent", till, "\x1D\x45\x05", false},
      {"another printer", other, "\x1D\x45\x02", false},
      {"a target that reads as the serial", byTarget, "\x1D\x45\x02", false},
  };
  // Without a setting, Has looks a line up by its digest alone.
  for (const Case& c : cases) EXPECT_EQ(store.Has(c.printer, Sha256Hex(c.bytes)), c.held) << c.name;
}

TEST(FleetStore, HistoryHoldsEveryFieldInTimeOrderFromAGivenTime) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "fleet.db";
  const PrinterKey till = Serial("TM0001");
  // The 250 ms checks that times keep their fraction of a second through the file, since all[0].at
  // must equal t0.
  const auto t0 = StoreClock::from_time_t(1700000000) + milliseconds(250);
  {
    FleetStore store(path.string());
    AppliedLine second = Line(till, 2, "two", LineOutcome::Sent, true);
    second.at = t0 + seconds(5);
    second.action = "nv-logo-store";
    AppliedLine first = Line(till, 1, "one");
    first.at = t0;
    // Recorded out of time order: a line that was sent first and recorded later.
    store.Record(second);
    store.Record(first);
    AppliedLine elsewhere = Line(Serial("TM0002"), 1, "one");
    store.Record(elsewhere);
  }
  FleetStore store(path.string());
  const std::vector<AppliedLine> all = store.History(till);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].line, 1);
  EXPECT_EQ(all[0].at, t0);
  EXPECT_EQ(all[1].line, 2);
  EXPECT_EQ(all[1].printer, till);
  EXPECT_EQ(all[1].name, "front-till");
  EXPECT_EQ(all[1].target, "127.0.0.1:9100");
  EXPECT_EQ(all[1].digest, Sha256Hex("two"));
  EXPECT_EQ(all[1].action, "nv-logo-store");
  EXPECT_EQ(all[1].profile, "/etc/printset/shop.profile");
  EXPECT_EQ(all[1].at, t0 + seconds(5));
  EXPECT_EQ(all[1].outcome, LineOutcome::Sent);
  EXPECT_TRUE(all[1].nvWrite);
  EXPECT_FALSE(all[0].nvWrite);

  // From t0 + 1 ms, the line at t0 is left out and the one at t0 + 5 s is kept.
  const std::vector<AppliedLine> later = store.History(till, t0 + milliseconds(1));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].line, 2);
  EXPECT_TRUE(store.History(Serial("TM0009")).empty());
}

// The NV budget's days are the machine's local days, a day of a clock
// change included (31 March 2024 has 23 hours in Berlin).
TEST(FleetStore, NvWritesAreCountedPerLocalDay) {
  // The POSIX zone rule: CET one hour east, with CEST from the last Sunday of March to the last
  // Sunday of October, ending at 03:00.
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TempDir dir("fleet-store");
  FleetStore store((dir.Path() / "fleet.db").string());
  const PrinterKey till = Serial("TM0001");
  struct Write {
    StoreClock::time_point at;
    bool nv;
    LineOutcome outcome;
  } writes[] = {
      {LocalZone::At(2024, 3, 30, 23, 59, 59), true, LineOutcome::Confirmed},
      {LocalZone::At(2024, 3, 31, 0, 0, 0), true, LineOutcome::Confirmed},
      {LocalZone::At(2024, 3, 31, 12, 0, 0), false, LineOutcome::Confirmed},
      {LocalZone::At(2024, 3, 31, 13, 0, 0), true, LineOutcome::Sent},
      // A line cut short may have written to the memory all the same.
      {LocalZone::At(2024, 3, 31, 14, 0, 0), true, LineOutcome::Partial},
      {LocalZone::At(2024, 3, 31, 23, 59, 59), true, LineOutcome::Confirmed},
      {LocalZone::At(2024, 4, 1, 0, 0, 0), true, LineOutcome::Confirmed},
  };
  // n numbers the lines and varies their bytes, so each line gets its own digest.
  int n = 0;
  for (const Write& w : writes) {
    ++n;
    AppliedLine l = Line(till, n, "line " + std::to_string(n), w.outcome, w.nv);
    l.at = w.at;
    store.Record(l);
  }
  using std::chrono::day, std::chrono::month, std::chrono::year;
  EXPECT_EQ(store.NvWritesOn(till, year(2024) / 3 / 30), 1);
  // Traced: on the 31st, the lines at 00:00, 13:00 (Sent), 14:00 (Partial) and 23:59:59 are NV
  // writes. The non-NV line at 12:00 is not counted, so the count is 4.
  EXPECT_EQ(store.NvWritesOn(till, year(2024) / 3 / 31), 4);
  EXPECT_EQ(store.NvWritesOn(till, year(2024) / 4 / 1), 1);
  EXPECT_EQ(store.NvWritesOn(till, year(2024) / 4 / 2), 0);
  EXPECT_EQ(store.NvWritesOn(Serial("TM0002"), year(2024) / 3 / 31), 0);
  // LocalDay gives the local calendar date of a time point under the current TZ.
  EXPECT_EQ(LocalDay(LocalZone::At(2024, 3, 31, 23, 59, 59)), year(2024) / 3 / 31);
  EXPECT_EQ(LocalDay(LocalZone::At(2024, 4, 1, 0, 0, 0)), year(2024) / 4 / 1);
}

TEST(FleetStore, PrintersCarryTheirLastNameTargetAndLine) {
  TempDir dir("fleet-store");
  FleetStore store((dir.Path() / "fleet.db").string());
  const auto t0 = StoreClock::from_time_t(1700000000);
  AppliedLine a = Line(Serial("TM0001"), 1, "one");
  a.at = t0 + seconds(10);
  store.Record(a);
  AppliedLine b = Line(Serial("TM0001"), 2, "two");
  b.at = t0 + seconds(20);
  b.name = "back-office";
  b.target = "127.0.0.2:9100";
  store.Record(b);
  AppliedLine c = Line({KeyKind::Target, "/dev/ttyUSB0"}, 1, "one");
  c.at = t0;
  c.name = "kitchen";
  c.target = "/dev/ttyUSB0";
  store.Record(c);

  const std::vector<StoredPrinter> printers = store.Printers();
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].key, Serial("TM0001"));
  EXPECT_EQ(printers[0].name, "back-office");
  EXPECT_EQ(printers[0].target, "127.0.0.2:9100");
  EXPECT_EQ(printers[0].lastApplied, t0 + seconds(20));
  EXPECT_EQ(printers[1].key, (PrinterKey{KeyKind::Target, "/dev/ttyUSB0"}));
  EXPECT_EQ(printers[1].lastApplied, t0);
}

TEST(FleetStore, AVersionOneStoreIsBroughtUpToDateKeepingEveryLine) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "fleet.db";
  // The fixture writes a version-one store. The first FleetStore open below brings it up to date.
  LoadFixture(path, "fleet-v1.sql");
  ASSERT_EQ(QueryText(path, "PRAGMA user_version"), "1");
  const PrinterKey till = Serial("TM0001"), kitchen{KeyKind::Target, "/dev/ttyUSB0"};
  {
    FleetStore store(path.string());
    const std::vector<AppliedLine> lines = store.History(till);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].action, "density");
    // Lines brought over from version one have an empty setting.
    EXPECT_EQ(lines[1].setting, "");
    EXPECT_EQ(lines[1].outcome, LineOutcome::Sent);
    EXPECT_TRUE(lines[1].nvWrite);
    EXPECT_EQ(lines[1].at, StoreClock::from_time_t(1700000001));
    // Lines from before settings stand for their bytes.
    EXPECT_TRUE(store.Has(till, Sha256Hex("speed 300")));
    EXPECT_TRUE(store.Has(till, Sha256Hex("density dark")));
    EXPECT_FALSE(store.Has(till, Sha256Hex("logo")));
    EXPECT_TRUE(store.Has(kitchen, Sha256Hex("speed 300")));
    const std::vector<StoredPrinter> printers = store.Printers();
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].name, "front-till");
    // Migrated printers have no lastSeen until NoteSeen sets it, as it does at the end of this
    // block.
    EXPECT_FALSE(printers[0].lastSeen);
    AppliedLine light = Line(till, 2, "density light");
    light.setting = "density";
    store.Record(light);
    store.NoteSeen(till, "front-till", "127.0.0.1:9100");
  }
  // Read from the file after the store has closed: the version is raised and the store is whole.
  EXPECT_EQ(QueryText(path, "PRAGMA user_version"), std::to_string(FleetStore::kVersion));
  EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
  FleetStore store(path.string());
  EXPECT_EQ(store.History(till).size(), 4u);
  // The line recorded with a setting after the migration is found by its setting.
  EXPECT_TRUE(store.Has(till, Sha256Hex("density light"), "density"));
  // Known from the NoteSeen call above, which passed no time.
  EXPECT_EQ(store.LastSerialAt("127.0.0.1:9100")->serial, "TM0001");
}

// What the printer holds of a setting is what its last line of the setting
// left: two profiles that set one setting differently never both see
// their line as there. A line without a setting stands for its bytes.
TEST(FleetStore, ALaterLineOfASettingReplacesAnEarlierOne) {
  TempDir dir("fleet-store");
  FleetStore store((dir.Path() / "fleet.db").string());
  const PrinterKey till = Serial("TM0001");
  // Every line is number 1. What a printer holds follows the setting and the order of recording,
  // not line numbers.
  const auto record = [&](const std::string& bytes, const std::string& setting, LineOutcome outcome) {
    AppliedLine l = Line(till, 1, bytes, outcome);
    l.setting = setting;
    store.Record(l);
  };
  struct Step {
    const char* bytes;
    const char* setting;
    LineOutcome outcome;
    // What the printer then holds among: dark, light, a cut (no setting),
    // and light asked for as bytes alone.
    bool dark, light, cut, lightAlone;
  } steps[] = {
      {"density dark", "density", LineOutcome::Confirmed, true, false, false, false},
      {"density light", "density", LineOutcome::Sent, false, true, false, false},
      {"cut", "", LineOutcome::Confirmed, false, true, true, false},
      {"density dark", "density", LineOutcome::Partial, false, false, true, false},
      {"cut", "", LineOutcome::Partial, false, false, false, false},
      {"density light", "density", LineOutcome::Confirmed, false, true, false, false},
      {"cut", "", LineOutcome::Sent, false, true, true, false},
  };
  // Traced: step 4's Partial dark line leaves the density setting holding neither value, and step
  // 5's Partial cut drops the earlier cut. lightAlone is never true: a line recorded with a
  // setting is not found by its bytes alone.
  int n = 0;
  for (const Step& s : steps) {
    record(s.bytes, s.setting, s.outcome);
    ++n;
    EXPECT_EQ(store.Has(till, Sha256Hex("density dark"), "density"), s.dark) << "after step " << n;
    EXPECT_EQ(store.Has(till, Sha256Hex("density light"), "density"), s.light) << "after step " << n;
    EXPECT_EQ(store.Has(till, Sha256Hex("cut")), s.cut) << "after step " << n;
    EXPECT_EQ(store.Has(till, Sha256Hex("density light")), s.lightAlone) << "after step " << n;
  }
  // Setting lines, too, belong only to their printer.
  EXPECT_FALSE(store.Has(Serial("TM0002"), Sha256Hex("density light"), "density"));
}

TEST(FleetStore, TheLastSerialAtATargetTellsASwappedPrinter) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "fleet.db";
  const auto t0 = StoreClock::from_time_t(1700000000);
  {
    FleetStore store(path.string());
    // NoteSeen takes an explicit time here.
    store.NoteSeen(Serial("TM0001"), "front-till", "127.0.0.21:9100", t0);
    store.NoteSeen(Serial("TM0002"), "back-office", "127.0.0.22:9100", t0);
  }
  FleetStore store(path.string());
  EXPECT_EQ(store.LastSerialAt("127.0.0.21:9100")->serial, "TM0001");
  EXPECT_EQ(store.LastSerialAt("127.0.0.21:9100")->name, "front-till");
  EXPECT_EQ(store.LastSerialAt("127.0.0.21:9100")->at, t0);
  // No answer at the target: who answered last is still what to compare
  // the next answer with.
  store.NoteSeen({KeyKind::Target, "127.0.0.21:9100"}, "front-till", "127.0.0.21:9100", t0 + seconds(1));
  EXPECT_EQ(store.LastSerialAt("127.0.0.21:9100")->serial, "TM0001");
  store.NoteSeen(Serial("TM0003"), "front-till", "127.0.0.21:9100", t0 + seconds(2));
  EXPECT_EQ(store.LastSerialAt("127.0.0.21:9100")->serial, "TM0003");
  EXPECT_EQ(store.LastSerialAt("127.0.0.22:9100")->serial, "TM0002");
  EXPECT_FALSE(store.LastSerialAt("127.0.0.23:9100"));
  const std::vector<StoredPrinter> printers = store.Printers();
  ASSERT_EQ(printers.size(), 4u);
  EXPECT_EQ(printers[0].lastSeen, t0);
  EXPECT_FALSE(printers[0].lastApplied);
  EXPECT_EQ(printers[2].key, (PrinterKey{KeyKind::Target, "127.0.0.21:9100"}));
  EXPECT_EQ(printers[3].lastSeen, t0 + seconds(2));
}

TEST(FleetStore, AForgottenPrinterIsNewAgainAndTheOthersStay) {
  TempDir dir("fleet-store");
  FleetStore store((dir.Path() / "fleet.db").string());
  const PrinterKey till = Serial("TM0001"), other = Serial("TM0002");
  for (const PrinterKey& p : {till, other}) {
    store.NoteSeen(p, "till " + p.value, "127.0.0." + p.value.substr(5) + ":9100");
    store.Record(Line(p, 1, "speed 300"));
    store.Record(Line(p, 2, "density dark", LineOutcome::Sent, true));
  }
  // Returns 2, the number of lines recorded for till. A printer that is not known gives nullopt,
  // as the later call shows.
  EXPECT_EQ(store.Forget(till), 2);
  EXPECT_FALSE(store.Has(till, Sha256Hex("speed 300")));
  EXPECT_TRUE(store.History(till).empty());
  // Its NV writes go with it, so today's count is 0.
  EXPECT_EQ(store.NvWritesOn(till, LocalDay(StoreClock::now())), 0);
  // Its seen record goes too, so its target no longer names a serial.
  EXPECT_FALSE(store.LastSerialAt("127.0.0.1:9100"));
  ASSERT_EQ(store.Printers().size(), 1u);
  EXPECT_EQ(store.Printers()[0].key, other);
  EXPECT_TRUE(store.Has(other, Sha256Hex("speed 300")));
  EXPECT_EQ(store.LastSerialAt("127.0.0.2:9100")->serial, "TM0002");
  EXPECT_EQ(store.Forget(till), std::nullopt);
  // Met again, it starts from nothing.
  store.Record(Line(till, 1, "speed 300"));
  EXPECT_EQ(store.History(till).size(), 1u);
}

// The digest as Sha256Hex writes it, and a printer: anything else would be
// a line no lookup ever finds again.
TEST(FleetStore, ALineWithoutAPrinterOrItsDigestIsRefused) {
  TempDir dir("fleet-store");
  FleetStore store((dir.Path() / "fleet.db").string());
  struct Case {
    const char* name;
    std::function<void(AppliedLine&)> spoil;
  } cases[] = {
      {"no printer", [](AppliedLine& l) { l.printer.value.clear(); }},
      {"no digest", [](AppliedLine& l) { l.digest.clear(); }},
      {"the bytes in place of their digest", [](AppliedLine& l) { l.digest = "\x1D\x45\x02"; }},
      {"a lower-case digest", [](AppliedLine& l) { l.digest = Sha256Hex("speed 300").substr(0, 63) + "a"; }},
  };
  for (const Case& c : cases) {
    AppliedLine l = Line(Serial("TM0001"), 1, "speed 300");
    c.spoil(l);
    // Each spoiled line throws std::invalid_argument from Record.
    EXPECT_THROW(store.Record(l), std::invalid_argument) << c.name;
  }
  // No refused line left a printer behind.
  EXPECT_TRUE(store.Printers().empty());
}
