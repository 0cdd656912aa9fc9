/*
 * Helpers shared by the fleet-store commands: opening an existing store without creating one, and
 * reporting failures on standard error and, with JSON, as an error record. They also match a typed
 * word against stored printers by name, serial or parsed target, and convert times between text
 * and StoreClock. StorePath feeds StoreOrTell, and PrintersNamed relies on TargetKey so that
 * targets written differently still compare equal.
 */
#include "cli/stored_printers.h"

#include <ctime>
#include <filesystem>
#include <ostream>
#include <regex>

#include "actions/words.h"
#include "engine/records.h"
#include "link/targets.h"

namespace printset {

namespace {
// The printer a target reaches, however it is written; empty for a text
// that is not a target. Host names are not looked up: the store holds
// them as written.
std::string TargetKey(const std::string& text) {
  // ParseTarget's error text is discarded: any text that does not parse yields an empty key, which
  // PrintersNamed treats as matching no target.
  std::string error;
  const auto target = ParseTarget(text, std::nullopt, error);
  return target ? target->Key() : std::string();
}
}  // namespace

Parameter PrinterParameter(const char* description) {
  Parameter printer{"printer", ParamKind::Text, description};
  printer.unit = "printer";
  return printer;
}

Parameter StateParameter() {
  return Option("state", ParamKind::File, "the fleet store (default $XDG_STATE_HOME/printset/fleet.db)",
                "file");
}

int StoreCommandFailed(const std::string& command, const std::string& text, bool json, std::ostream& out,
                       std::ostream& err) {
  if (json) WriteRecordLine(out, ErrorJson(command, "failed", text, 1));
  err << "printset: " << text << std::endl;
  return 1;
}

std::unique_ptr<FleetStore> StoreOrTell(const std::string& command, const std::string& state,
                                        StoreAccess access, bool json, std::ostream& out, std::ostream& err) {
  try {
    const std::string path = StorePath(state);
    auto store = OpenExistingStore(path, access);
    // A missing store is told here, but the null pointer is still returned, so the caller only has
    // to check for null and prints nothing itself.
    if (!store)
      StoreCommandFailed(command, "no fleet store at " + path + " (printset apply keeps one as it sends)",
                         json, out, err);
    return store;
  } catch (const EFleetStore& e) {
    StoreCommandFailed(command, e.what(), json, out, err);
    return nullptr;
  }
}

int UnknownPrinter(const std::string& command, const std::string& word, const FleetStore& store, bool json,
                   std::ostream& out, std::ostream& err) {
  return StoreCommandFailed(command,
                            "no printer '" + word + "' in the fleet store " + store.Path() +
                                " by that name, serial or target (printset history lists them)",
                            json, out, err);
}

void SetStoredPrinter(JsonObject& record, const StoredPrinter& printer) {
  record.Set("name", printer.name);
  // A printer known by its target gets an explicit JSON null for "serial" rather than no field at
  // all.
  record.Set("serial", printer.key.kind == KeyKind::Serial ? JsonValue(printer.key.value) : JsonValue());
  record.Set("target", printer.target);
}

std::string StorePath(const std::string& state) { return state.empty() ? DefaultFleetStorePath() : state; }

std::vector<StoredPrinter> PrintersNamed(const std::vector<StoredPrinter>& printers,
                                         const std::string& word) {
  // The word is parsed once, and each stored target is parsed per printer, so "com3" finds a
  // printer stored as "COM3" when both give the same key. An empty key skips the parsed
  // comparisons and leaves only the literal name, key value and target matches.
  const std::string key = TargetKey(word);
  std::vector<StoredPrinter> named;
  for (const StoredPrinter& p : printers) {
    const bool byTarget =
        p.target == word || (!key.empty() && (key == TargetKey(p.target) ||
                                              (p.key.kind == KeyKind::Target && key == p.key.value)));
    if (p.name == word || p.key.value == word || byTarget) named.push_back(p);
  }
  return named;
}

std::string PrinterText(const StoredPrinter& printer) {
  return printer.name + " " + printer.target +
         (printer.key.kind == KeyKind::Serial ? " (serial " + printer.key.value + ")"
                                              : std::string(" (known by its target)"));
}

std::optional<StoreClock::time_point> ParseSince(const std::string& text) {
  // Groups 1–3 are the date, 4–6 the optional time, 7 the fraction and 8 the zone. The pattern
  // only bounds digit counts, so the ranges of month, day, hour, minute and second are checked
  // below.
  static const std::regex form(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?$)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  const auto number = [&](int i, int otherwise = 0) {
    return m[i].matched ? std::stoi(m[i].str()) : otherwise;
  };
  const std::chrono::year_month_day date{std::chrono::year(number(1)),
                                         std::chrono::month(static_cast<unsigned>(number(2))),
                                         std::chrono::day(static_cast<unsigned>(number(3)))};
  // date.ok() rejects days that do not exist, such as 2026-02-30. Absent time groups read as 0, so
  // a bare date means midnight.
  if (!date.ok() || number(4) > 23 || number(5) > 59 || number(6) > 59) return std::nullopt;
  std::tm t{};
  t.tm_year = number(1) - 1900;
  t.tm_mon = number(2) - 1;
  t.tm_mday = number(3);
  t.tm_hour = number(4);
  t.tm_min = number(5);
  t.tm_sec = number(6);
  std::time_t seconds;
  // With a zone, timegm reads the fields as UTC and the offset is then taken off: "10:00+01:00" is
  // 10:00 UTC minus 3600 s, that is 09:00 UTC. Without a zone, mktime reads local time, and
  // tm_isdst = -1 lets it decide daylight saving.
  if (m[8].matched) {
    seconds = timegm(&t);
    const std::string zone = m[8].str();
    if (zone != "Z") {
      const std::string digits = std::regex_replace(zone.substr(1), std::regex(":"), "");
      const int hours = std::stoi(digits.substr(0, 2)),
                minutes = digits.size() > 2 ? std::stoi(digits.substr(2)) : 0;
      if (hours > 23 || minutes > 59) return std::nullopt;
      seconds -= (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
  } else {
    t.tm_isdst = -1;
    seconds = std::mktime(&t);
  }
  StoreClock::time_point at = StoreClock::from_time_t(seconds);
  if (m[7].matched) {
    std::string fraction = m[7].str();
    // The fraction is padded on the right to nine digits so that it reads as nanoseconds: ".345"
    // becomes 345000000 ns.
    fraction.resize(9, '0');
    at += std::chrono::duration_cast<StoreClock::duration>(std::chrono::nanoseconds(std::stol(fraction)));
  }
  return at;
}

std::string LocalTimeText(StoreClock::time_point at) {
  const std::time_t t = StoreClock::to_time_t(at);
  std::tm local{};
  // The 32-character buffer holds the 19 characters that the format produces plus the terminator.
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace printset
