/*
 * Shared command-line handling for printset's subcommands and actions. It decides whether the
 * words start the window, ask for help or want JSON. It reads timeouts and the report value with
 * range checks, and turns an action's words into an ActionCommand. It also builds the usage, help
 * and example texts from each Action's table. BadCommandLine is the common exit for a rejected
 * command line, shortening long quoted words first.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "actions/words.h"
#include "core/floatconv.h"
#include "core/numconv.h"
#include "engine/records.h"
#include "link/ports.h"
#include "link/targets.h"

namespace printset {

namespace {
std::string ChannelText(const Action& action) {
  switch (action.channel) {
    case ChannelRule::SerialOrNetwork:
      return "a COM port or Ethernet";
    case ChannelRule::SerialOnly:
      return "a COM port";
    default:
      return "any port";
  }
}

// A value an example can show for a parameter.
std::string ExampleValue(const Action& action, const Parameter& p) {
  // send-file's file is shown as a receipt, any other file parameter as a picture.
  if (p.kind == ParamKind::File) return action.id == "send-file" ? "receipt.bin" : "logo.png";
  // A choice parameter shows its last item; then the default; "1" is the fallback.
  if (!p.items.empty()) return p.items.back().value;
  if (!p.defaultValue.empty()) return p.defaultValue;
  return "1";
}
}  // namespace

bool IsWindowOption(const std::string& word) {
  return word == "--service" || word == "--script" || word == "--stop-on-error" || word == "--ports";
}

// True when there are no words, or when every word is a window option or a --report with a value;
// --script takes the next word as its own. For example, {"--script", "a.txt", "--report", "json"}
// gives true, while {"status"} gives false, as does a trailing "--report" with no value.
bool StartsWindow(const std::vector<std::string>& words) {
  if (words.empty()) return true;
  for (size_t i = 0; i < words.size(); ++i) {
    if (IsWindowOption(words[i])) {
      if (words[i] == "--script") ++i;
      continue;
    }
    // A script's report goes with the script.
    if (words[i] == "--report" && i + 1 < words.size()) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

ChannelChoice ChoiceOf(const ActionCommand& c) {
  PrinterTarget target;
  target.port = c.port;
  target.defaultPort = c.defaultPort;
  target.baud = c.baud;
  target.address = c.ip;
  return target.Choice();
}

bool WantsJson(const std::vector<std::string>& words) {
  // Both spellings count: "--report json" as two words and "--report=json" as one.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "--report" && words[i + 1] == "json") return true;
  for (const std::string& w : words)
    if (w == "--report=json") return true;
  return false;
}

namespace {
// A word quoted back in a message stays short: a 100 kB argument is named
// by its start and its length, not echoed whole.
std::string ShortQuotes(const std::string& text) {
  // Quotes longer than 60 bytes are cut to their first 40.
  constexpr size_t kLongest = 60, kKept = 40;
  const auto letter = [&](size_t i) {
    return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]));
  };
  std::string out;
  size_t at = 0;
  for (size_t open = text.find('\''); open != std::string::npos; open = text.find('\'', open + 1)) {
    // An apostrophe inside a word ("printer's") opens no quote.
    if (open > 0 && letter(open - 1)) continue;
    size_t close = text.find('\'', open + 1);
    while (close != std::string::npos && letter(close + 1)) close = text.find('\'', close + 1);
    // An unmatched quote ends the scan; the rest is kept as it is.
    if (close == std::string::npos) break;
    const size_t length = close - open - 1;
    if (length > kLongest) {
      // Never cut a UTF-8 character in two.
      size_t keep = kKept;
      while (keep > 0 && (static_cast<unsigned char>(text[open + 1 + keep]) & 0xC0) == 0x80) --keep;
      // For example, a quote opening at 10 with 100 bytes inside (closing at 111) keeps the text
      // up to index 50 and appends "…' (100 characters)". Copying resumes at 112.
      out += text.substr(at, open + 1 + keep - at) + "…' (" + std::to_string(length) + " characters)";
      at = close + 1;
    }
    // The next search starts after the closing quote, so that quote is not taken as a new opening.
    open = close;
  }
  return out + text.substr(at);
}
}  // namespace

// Always status 2; err gets the shortened message, and out also gets a JSON error record when json
// is set.
int BadCommandLine(const std::string& action, const std::string& why, bool json, std::ostream& out,
                   std::ostream& err) {
  const std::string told = ShortQuotes(why);
  err << "printset: " << told << std::endl;
  if (json) WriteRecordLine(out, ErrorJson(action, "bad command line", told, 2));
  return 2;
}

std::chrono::milliseconds StallLimit(const ActionCommand& c) { return c.stallLimit; }

namespace {
// Seconds from min to max as the time the link takes; `range` words them
// for the error.
std::optional<std::chrono::milliseconds> ReadSeconds(const std::string& option, const std::string& seconds,
                                                     double min, double max, const std::string& range,
                                                     std::string& error) {
  // Parsed with "." as the decimal separator.
  const auto s = TryStrToFloat(seconds, ".");
  if (!s || *s < min || *s > max) {
    error = option + " takes seconds from " + range + ", not '" + seconds + "'";
    return std::nullopt;
  }
  // Adding 0.5 before truncation rounds to the nearest millisecond: 0.0126 s gives 13 ms rather
  // than 12.
  return std::chrono::milliseconds(static_cast<int64_t>(*s * 1000 + 0.5));
}
}  // namespace

std::optional<std::chrono::milliseconds> ReadStallTimeout(const std::string& seconds, std::string& error) {
  // 0 is accepted here; the range text calls it no limit.
  return ReadSeconds("--stall-timeout", seconds, 0, 86400, "0 (no limit) to 86400", error);
}

std::optional<std::chrono::milliseconds> ReadConnectTimeout(const std::string& seconds, std::string& error) {
  return ReadSeconds("--connect-timeout", seconds, 0.01, 3600, "0.01 to 3600", error);
}

std::optional<AnswerWindows> ReadAnswerTimeout(const std::string& ms, std::string& error) {
  const auto n = TryStrToInt(ms);
  // Whole milliseconds only, unlike the two second-based options above.
  if (!n || *n < 10 || *n > 60000) {
    error = "--answer-timeout takes milliseconds from 10 to 60000, not '" + ms + "'";
    return std::nullopt;
  }
  return AnswerWindows{std::chrono::milliseconds(*n), true};
}

bool ReadReport(const std::string& value, std::string& error) {
  if (value == "json") return true;
  error = "--report takes 'json'";
  return false;
}

bool AsksHelp(const std::vector<std::string>& words) {
  // Before "--" only: after it a word is a value.
  for (size_t i = 1; i < words.size() && words[i] != "--"; ++i)
    if (words[i] == "--help" || words[i] == "-h") return true;
  return false;
}

std::optional<ActionCommand> ParseActionCommand(const Action& action, const std::vector<std::string>& words,
                                                std::string& error) {
  ActionCommand c;
  c.action = &action;
  // Help short-circuits parsing, so help is shown even beside otherwise bad words.
  c.help = AsksHelp(words);
  if (c.help) return c;
  // The action's values and the run's options, read as one row.
  Action row = action;
  // The action's values and the run's options go into one table, so positional values and options
  // parse in one pass.
  row.parameters.insert(row.parameters.end(), RunParameters().begin(), RunParameters().end());
  auto all = ParseActionWords(row, std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!all) return std::nullopt;
  const auto given = [&](const char* name) -> std::optional<std::string> {
    // Flags have no text, so they are never returned here; dry-run and confirm are read with Flag
    // below.
    if (!all->Has(name) || RunParameter(name).kind == ParamKind::Flag) return std::nullopt;
    return all->Text(name);
  };
  const auto port = given("port"), baud = given("baud"), ip = given("ip"), stall = given("stall-timeout"),
             connect = given("connect-timeout"), answer = given("answer-timeout");
  c.dryRun = all->Flag("dry-run");
  c.confirm = all->Flag("confirm");
  c.json = all->Has("report");
  // Only the action's own parameters go into values; run options are kept in their own fields.
  for (const Parameter& p : action.parameters)
    if (all->Has(p.name)) c.values.Set(p.name, all->Text(p.name));
  // Checked after parsing, so a bad word is reported first.
  if (action.delivery == Delivery::OpenWindow) {
    error = action.id + " opens a window; start printset --service and use its panel";
    return std::nullopt;
  }

  const auto target = TargetOfOptions({port, baud, ip}, error);
  if (!target) return std::nullopt;
  c.port = target->port;
  c.defaultPort = target->defaultPort;
  c.baud = target->baud;
  c.ip = target->address;
  // Each timeout is read only when given; a missing one leaves the field's default.
  if ((stall && !ReadOption(stall, ReadStallTimeout, c.stallLimit, error)) ||
      (connect && !ReadOption(connect, ReadConnectTimeout, c.connectTimeout, error)) ||
      (answer && !ReadOption(answer, ReadAnswerTimeout, c.answers, error)))
    return std::nullopt;
  return c;
}

std::string ActionExample(const Action& action) {
  std::string example = "printset " + action.id;
  for (const Parameter& p : action.parameters)
    if (p.kind != ParamKind::Flag && !p.optionOnly) example += " " + ExampleValue(action, p);
  switch (action.channel) {
    case ChannelRule::SerialOnly:
      return example + " --port COM3 --baud 9600";
    case ChannelRule::SerialOrNetwork:
      return example + " --port COM3 --baud 19200";
    default:
      break;
  }
  // Reading and downloading actions without a serial channel rule get a network example.
  if (action.delivery == Delivery::ReadStatus || action.delivery == Delivery::ReadIdentity ||
      action.delivery == Delivery::ReadCounters || action.delivery == Delivery::NvLogoDownload)
    return example + " --ip 192.0.2.10";
  return example + " --port COM3 --baud 9600";
}

std::string ActionsText() {
  std::ostringstream out;
  out << "Actions (printset ACTION [VALUES...] [--port P] [--baud N] [--ip ADDRESS]):\n";
  for (const Action& a : AllActions()) {
    // Usage's text is shown from its tenth character on.
    out << "  " << Usage(a).substr(9) << "\n      " << a.description;
    if (a.delivery == Delivery::OpenWindow) out << " (opens a window: printset --service)";
    if (a.writesNv) out << " (writes NV memory)";
    out << "\n";
    for (const Parameter& p : a.parameters) out << "  " << ParameterLine(p);
  }
  out << "  preview FILE [--fit DOTS] [--dither NAME] [--level N] [--invert] --out FILE.png\n"
      << "      Draw the dots nv-logo-store would send into a PNG file; sends nothing\n";
  return out.str();
}

std::string ActionHelp(const Action& action) {
  std::ostringstream out;
  // A window action gets only a note that the command line cannot run it.
  if (action.delivery == Delivery::OpenWindow) {
    out << "Usage: printset --service, then the button under \"Tool windows\"\n\n"
        << action.description << ".\n"
        << "This action opens a window, so it runs in the window only: the command line\n"
        << "cannot run it and sends nothing for it.\n";
    return out.str();
  }
  out << "Usage: " << Usage(action) << "\n"
      << "         [--port " << PortList() << "] [--baud N] [--ip ADDRESS]\n"
      << "         [--stall-timeout SECONDS] [--connect-timeout SECONDS] [--answer-timeout MS]\n"
      << "         [--confirm] [--dry-run] [--report json]\n\n"
      << action.description << ".\n"
      << "Sent over " << ChannelText(action) << ".\n";
  // NV-writing actions and working-memory settings get different notes; an action that is neither
  // gets none.
  if (action.writesNv)
    out << "Writes the printer's non-volatile memory, which keeps it through a power cycle\n"
        << "and wears out: printset apply counts these writes (--nv-limit).\n";
  else if (!action.setting.empty())
    out << "Sets the printer's working memory only: a power cycle undoes it.\n";
  if (!action.parameters.empty()) {
    out << "\nValues, in this order or as --NAME VALUE:\n";
    for (const Parameter& p : action.parameters) out << ParameterLine(p);
  }
  // Defaults are printed from kDefaultPort, kDefaultBaud and kDefaultStallSeconds, so the help
  // follows those constants.
  out << "\nExample: " << ActionExample(action) << "\n"
      << "\nDefaults: --port " << kDefaultPort << " (Ethernet when --ip is given), --baud " << kDefaultBaud
      << " on a COM port, --ip the printer's factory address,\n"
      << "--stall-timeout " << kDefaultStallSeconds
      << " seconds without a byte taken by the printer (0: no limit).\n"
      << "--connect-timeout: how long the printer may take to accept a network connection (5 s).\n"
      << "--answer-timeout: how long each status or identity query waits, in milliseconds\n"
      << "(without it the first may take 1000 and the rest a multiple of the first's time).\n"
      << "--confirm asks the printer after the last byte whether it read the job (a status\n"
      << "query it answers only then): \"confirmed\", or \"sent\" with the reason where it cannot say.\n"
      << "--dry-run prints the bytes of each write in hexadecimal and sends nothing.\n";
  return out.str();
}

}  // namespace printset
