// printset history and printset forget as processes, over a fleet store
// the test fills through the store itself: every printer or one by name,
// serial or target, --since, a store that is missing (and stays missing)
// or damaged, and a name two printers share.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/sha256.h"
#include "store/fleet_store.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace printset;
namespace fs = std::filesystem;

namespace {
// A time in UTC.
StoreClock::time_point Utc(int year, int month, int day, int hour, int minute) {
  // timegm reads the fields as UTC whatever TZ is, so Utc(2001, 3, 5, 1, 0) is 01:00 UTC, which
  // the tests see as 10:00 under the nine-hour local zone.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return StoreClock::from_time_t(timegm(&t));
}

// The digest hashes the action and line number, so "density2" and "beeper3" give distinct lines.
// Only density gets a setting, which the JSON shows as "setting":"density".
AppliedLine Line(PrinterKey key, const std::string& name, const std::string& target,
                 const std::string& action, int number, StoreClock::time_point at, LineOutcome outcome,
                 bool nv) {
  AppliedLine l;
  l.printer = std::move(key);
  l.name = name;
  l.target = target;
  l.digest = Sha256Hex(action + std::to_string(number));
  l.setting = action == "density" ? "density" : "";
  l.action = action;
  l.profile = "/shop/shop.profile";
  l.line = number;
  l.at = at;
  l.outcome = outcome;
  l.nvWrite = nv;
  return l;
}

// The front printer is keyed by its serial and the back one by its target, which is why their
// headers read "(serial S-77)" and "(known by its target)".
const PrinterKey kFront{KeyKind::Serial, "S-77"};
const PrinterKey kBack{KeyKind::Target, "127.0.0.2:9100"};

class History : public ::testing::Test {
 protected:
  // Each test starts from three lines: front's density of 2001-01-10 (confirmed, NV write),
  // front's beeper of 2001-03-05 (sent), and back's density at the current time (partial, NV
  // write). Only back's NV write falls today, so front shows 0 and back shows 1. The FleetStore
  // here is local and gone before any test runs the binary.
  History() {
    FleetStore store(store_.string());
    // The inventory wrote the front till's address without its port.
    store.Record(Line(kFront, "front", "127.0.0.1", "density", 2, Utc(2001, 1, 10, 12, 0),
                      LineOutcome::Confirmed, true));
    store.Record(
        Line(kFront, "front", "127.0.0.1", "beeper", 3, Utc(2001, 3, 5, 1, 0), LineOutcome::Sent, false));
    store.Record(
        Line(kBack, "back", "127.0.0.2:9100", "density", 2, StoreClock::now(), LineOutcome::Partial, true));
  }

  // Local time is nine hours ahead of UTC, all year.
  ProcessRun Printset(std::vector<std::string> words, bool withState = true) {
    // --state is appended last; withState false lets a test pass its own path or use the default.
    // TZ=JST-9 is a POSIX zone nine hours ahead, and XDG_STATE_HOME puts the default store under
    // the temp directory.
    words.insert(words.begin(), PRINTSET_BINARY);
    if (withState) words.insert(words.end(), {"--state", store_.string()});
    return RunProcess(words, {"TZ=JST-9", "XDG_STATE_HOME=" + (temp_.Path() / "state").string()},
                      temp_.Path());
  }

  // The "applied" records' actions and the printers' names, in order.
  static std::string Records(const std::string& out) {
    // Each line is parsed as JSON. An "applied" record adds its action and any other record adds
    // its name in brackets, e.g. "[front] density beeper [back] density". A line that is not JSON
    // yields an empty object and adds "[]".
    std::string seen;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      const std::string type = o["type"].toString().toStdString();
      seen +=
          (seen.empty() ? "" : " ") + (type == "applied" ? o["action"].toString().toStdString()
                                                         : "[" + o["name"].toString().toStdString() + "]");
    }
    return seen;
  }

  // temp_ is declared before store_, so it is built first and store_ can be derived from its path.
  TempDir temp_{"printset-history"};
  fs::path store_ = temp_.Path() / "fleet.db";
};
}  // namespace

TEST_F(History, ListsEveryPrinterOldestFirstWithItsLines) {
  const ProcessRun run = Printset({"history"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The text before "\nback" is front's whole block. Times are local: 12:00 UTC shows as 21:00,
  // and 01:00 UTC as 10:00. "last applied" is the newer of the two lines.
  EXPECT_EQ(run.out.substr(0, run.out.find("\nback")),
            "front 127.0.0.1 (serial S-77): last applied 2001-03-05 10:00:00, 0 NV writes today\n"
            "  2001-01-10 21:00:00  confirmed  /shop/shop.profile:2  density  NV write\n"
            "  2001-03-05 10:00:00  sent       /shop/shop.profile:3  beeper");
  // Back's line was recorded at the current time, so only the fixed parts of its block are
  // matched.
  EXPECT_NE(run.out.find("\nback 127.0.0.2:9100 (known by its target): last applied "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(", 1 NV write today\n  "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  partial    /shop/shop.profile:2  density  NV write\n"), std::string::npos)
      << run.out;

  const ProcessRun json = Printset({"history", "--report", "json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(Records(json.out), "[front] density beeper [back] density");
  // In JSON the time stays in UTC with milliseconds and a Z, unlike the local time in the text
  // output.
  EXPECT_NE(json.out.find(R"({"type":"applied","name":"front","serial":"S-77","target":"127.0.0.1",)"
                          R"("time":"2001-01-10T12:00:00.000Z","profile":"/shop/shop.profile","line":2,)"
                          R"("action":"density","setting":"density","outcome":"confirmed","nv-write":true})"),
            std::string::npos)
      << json.out;
  // A printer known only by its target has a null serial.
  EXPECT_NE(
      json.out.find(R"({"type":"stored-printer","name":"back","serial":null,"target":"127.0.0.2:9100",)"),
      std::string::npos)
      << json.out;
}

TEST_F(History, OnePrinterByItsNameSerialOrTarget) {
  const struct {
    const char* word;
    const char* records;
  } cases[] = {
      {"front", "[front] density beeper"},
      {"S-77", "[front] density beeper"},
      {"127.0.0.1", "[front] density beeper"},
      {"127.0.0.1:9100", "[front] density beeper"},
      {"back", "[back] density"},
      {"127.0.0.2", "[back] density"},
      {"127.0.0.2:9100", "[back] density"},
  };
  for (const auto& c : cases) {
    const ProcessRun run = Printset({"history", c.word, "--report", "json"});
    EXPECT_EQ(run.exitCode, 0) << c.word << ": " << run.err;
    EXPECT_EQ(Records(run.out), c.records) << c.word;
  }
}

TEST_F(History, SinceKeepsTheLinesFromThenOn) {
  // The bound is inclusive. "2001-03-05T10:00" local is 01:00 UTC, the beeper's own time, so the
  // beeper stays, while one millisecond later drops it. "+01:00" at 02:00 and "-0100" at 00:00
  // both mean 01:00 UTC. "2001-03-06" starts at 15:00 UTC on the 5th, after the beeper.
  const struct {
    const char* since;
    const char* records;
  } cases[] = {
      // A day from its local midnight, which is 15:00 UTC the day before.
      {"2001-03-05", "[front] beeper [back] density"},
      {"2001-03-06", "[back] density"},
      {"2001-03-05T10:00", "[front] beeper [back] density"},
      {"2001-03-05T10:00:00.001", "[back] density"},
      {"2001-03-05T01:00:00Z", "[front] beeper [back] density"},
      {"2001-03-05T01:00:01Z", "[back] density"},
      {"2001-03-05T02:00:00+01:00", "[front] beeper [back] density"},
      {"2001-03-05T00:00:00-0100", "[front] beeper [back] density"},
      {"2001-01-01", "[front] density beeper [back] density"},
  };
  for (const auto& c : cases) {
    const ProcessRun run = Printset({"history", "--since", c.since, "--report", "json"});
    EXPECT_EQ(run.exitCode, 0) << c.since << ": " << run.err;
    EXPECT_EQ(Records(run.out), c.records) << c.since;
  }
  // A printer asked for keeps its header though it got nothing since.
  const ProcessRun front = Printset({"history", "front", "--since", "2001-03-06"});
  EXPECT_EQ(front.exitCode, 0) << front.err;
  EXPECT_EQ(front.out,
            "front 127.0.0.1 (serial S-77): last applied 2001-03-05 10:00:00, 0 NV writes today\n");

  // Each bad value is a usage error (exit 2) whose message names --since: a word, an impossible
  // date, month 13, hour 24, a Z without a time, unpadded fields, offset +25:00, or nothing.
  for (const char* bad : {"yesterday", "2001-02-30", "2001-13-01", "2001-03-05T24:00", "2001-03-05Z",
                          "2001-3-5", "2001-03-05T10:00+25:00", ""}) {
    const ProcessRun run = Printset({"history", "--since", bad});
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_NE(run.err.find("--since"), std::string::npos) << bad << ": " << run.err;
  }
}

TEST_F(History, ForgetDropsThePrinterAndItsLines) {
  // Forget finds front by its target without the port, and reports both of its lines as dropped.
  const ProcessRun forget = Printset({"forget", "127.0.0.1"});
  EXPECT_EQ(forget.exitCode, 0) << forget.err;
  EXPECT_EQ(forget.out,
            "forgot front 127.0.0.1 (serial S-77): 2 lines dropped; the next apply sends it every line\n");
  EXPECT_EQ(Records(Printset({"history", "--report", "json"}).out), "[back] density");
  // Once forgotten, the printer is unknown (exit 1), and the message names the store it searched.
  const ProcessRun gone = Printset({"history", "S-77"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("no printer 'S-77' in the fleet store " + store_.string()), std::string::npos)
      << gone.err;

  const ProcessRun json = Printset({"forget", "back", "--report", "json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  // rfind at position 0 checks that the output starts with this text; the time that follows
  // differs on each run.
  EXPECT_EQ(json.out.rfind(R"({"type":"forgotten","name":"back","serial":null,"target":"127.0.0.2:9100",)"
                           R"("lines":1,"time":")",
                           0),
            0u)
      << json.out;
  // With every printer forgotten, history still succeeds and says that the store knows none.
  const ProcessRun empty = Printset({"history"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "the fleet store " + store_.string() + " knows no printer yet\n");
}

TEST_F(History, AnUnknownPrinterIsAFailure) {
  for (const char* command : {"history", "forget"}) {
    const ProcessRun run = Printset({command, "kitchen", "--report", "json"});
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_NE(run.err.find("no printer 'kitchen' in the fleet store"), std::string::npos) << run.err;
    // In JSON mode the failure is also written to standard output as an error record naming the
    // command.
    EXPECT_NE(run.out.find(R"("type":"error","action":")" + std::string(command) + R"(","kind":"failed")"),
              std::string::npos)
        << run.out;
  }
  // forget without a name is a usage error.
  EXPECT_EQ(Printset({"forget"}).exitCode, 2);
}

// A name two printers share: forget refuses to choose and names both;
// history shows both.
TEST_F(History, ANameTwoPrintersShareIsRefusedByForget) {
  // A second "front" with serial S-88 and target COM3 makes the name ambiguous.
  FleetStore(store_.string())
      .Record(Line({KeyKind::Serial, "S-88"}, "front", "COM3", "cut", 1, Utc(2001, 4, 1, 0, 0),
                   LineOutcome::Sent, false));
  const ProcessRun run = Printset({"forget", "front"});
  // Ambiguity exits 2, like a usage error, and the message lists both printers for the user to
  // pick from.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("'front' names 2 printers: front 127.0.0.1 (serial S-77), front COM3 (serial S-88); "
                         "name one by its serial or target"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Records(Printset({"history", "front", "--report", "json"}).out),
            "[front] density beeper [front] cut");
  // "com3" in lower case still finds the printer whose target is COM3, and only that one is
  // forgotten.
  EXPECT_EQ(Printset({"forget", "com3"}).exitCode, 0);
  EXPECT_EQ(Records(Printset({"history", "front", "--report", "json"}).out), "[front] density beeper");
}

// Reading never makes a store: a missing one is said and left missing,
// the default one too; a damaged one is named.
TEST_F(History, AMissingStoreIsNotMadeAndADamagedOneIsNamed) {
  const fs::path missing = temp_.Path() / "none" / "fleet.db";
  for (const char* command : {"history", "forget"}) {
    std::vector<std::string> words = {command, "--state", missing.string()};
    // forget needs a printer name, so "front" goes right after the command.
    if (std::string(command) == "forget") words.insert(words.begin() + 1, "front");
    const ProcessRun run = Printset(words, false);
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_NE(run.err.find("no fleet store at " + missing.string()), std::string::npos) << run.err;
    // Without --state, the path comes from XDG_STATE_HOME: state/printset/fleet.db under the temp
    // directory.
    const ProcessRun byDefault = Printset({command, "front"}, false);
    EXPECT_EQ(byDefault.exitCode, 1) << command;
    EXPECT_NE(byDefault.err.find("no fleet store at " +
                                 (temp_.Path() / "state" / "printset" / "fleet.db").string()),
              std::string::npos)
        << byDefault.err;
  }
  // Neither the named store's directory nor the default state directory was created by any of the
  // four runs.
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  EXPECT_FALSE(fs::exists(temp_.Path() / "state"));

  const fs::path damaged = temp_.Path() / "damaged.db";
  // 4096 bytes of 'x' are not a store, and the error must begin with the file's path and ": ".
  std::ofstream(damaged) << std::string(4096, 'x');
  for (const char* command : {"history", "forget"}) {
    std::vector<std::string> words = {command, "front", "--state", damaged.string()};
    const ProcessRun run = Printset(words, false);
    EXPECT_EQ(run.exitCode, 1) << command;
    EXPECT_NE(run.err.find(damaged.string() + ": "), std::string::npos) << run.err;
  }
}

// The completion offers both commands and their options.
TEST_F(History, CompletionOffersBothCommands) {
  const ProcessRun bash = Printset({"completion", "bash"}, false);
  ASSERT_EQ(bash.exitCode, 0);
  const auto options = [&](const std::string& command) {
    // This finds the command's case branch in the script by its exact indentation and returns it
    // up to the closing quote of its options. When the branch is missing it returns an empty
    // string, so the find below fails and prints it.
    const size_t at = bash.out.find("    " + command + ")\n      options='");
    return at == std::string::npos ? std::string() : bash.out.substr(at, bash.out.find("'\n", at) + 1 - at);
  };
  EXPECT_NE(options("history").find(" --state --since --report --help'"), std::string::npos)
      << options("history");
  EXPECT_NE(options("forget").find(" --state --report --help'"), std::string::npos) << options("forget");
  // `top` is the script up to the end of the line holding the first compgen word list, the command
  // names; the spaces around each name match whole words only.
  const std::string top = bash.out.substr(0, bash.out.find('\n', bash.out.find("compgen -W '")));
  EXPECT_NE(top.find(" history "), std::string::npos) << top;
  EXPECT_NE(top.find(" forget "), std::string::npos) << top;
}
