/*
 * Turns a profile file and an inventory file into checked data before anything is sent.
 * ParseProfile splits each line into words, refuses run options, window and reading actions,
 * resolves file parameters against the profile's folder and builds each line's bytes once.
 * ParseInventory turns NAME TARGET lines into FleetPrinters and refuses a name given twice; it
 * resolves host names at once, or leaves them for LookUpHosts. RefuseTwice is the shared check
 * that no printer is reached under two Key() values' worth of names. DeviceGroups uses DeviceKey
 * to group printers that share a serial or parallel device, and FleetPrinters chooses between an
 * inventory file and --ip addresses.
 */
#include "engine/fleet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "actions/words.h"
#include "link/link_stack.h"
#include "link/stall.h"
#include "link/status_text.h"
#include "link/worker_pool.h"

namespace printset {

namespace {
// LookUpHosts runs at most this many ResolveHost calls at once.
constexpr int kLookupsAtOnce = 16;

// Reads the whole file as raw bytes. A directory is refused along with a file that cannot be
// opened; `what` names the kind of file in the message, as in "cannot read the profile
// shop.profile".
std::string ReadText(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path))
    throw EBadFleetInput("cannot read the " + std::string(what) + " " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The words of a line: white space between them, "double quotes" around a
// word with spaces, '#' at the start or after white space begins a comment.
std::vector<std::string> Words(const std::string& line, const std::string& where) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes every character, white space and '#' included, joins the word until the
    // closing quote; the quote marks themselves are dropped.
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
      continue;
    }
    if (c == '"') {
      // Setting inWord makes `""` an empty word and lets a quote continue a word: a"b c" gives the
      // single word `ab c`.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '#' && !inWord) {
      break;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A quote left open is an error rather than a word running to the end of the line.
  if (quoted) throw EBadFleetInput(where + ": a quote is not closed");
  if (inWord) words.push_back(word);
  return words;
}

// A failed lookup (`errors`, by position, where given) or a printer
// reached under two names: EBadFleetInput. Two names for one printer would
// send it the profile twice at once.
void RefuseTwice(const std::vector<FleetPrinter>& printers, const std::vector<std::string>& errors) {
  // Each printer's Key mapped to the file:line of the first printer that had it.
  std::map<std::string, std::string> targets;
  for (size_t i = 0; i < printers.size(); ++i) {
    const FleetPrinter& p = printers[i];
    // A failed lookup for a printer is reported before any duplicate check on it; an `errors`
    // vector shorter than `printers` (empty from ParseInventory) means no failures.
    if (i < errors.size() && !errors[i].empty()) throw EBadFleetInput(p.where + ": " + errors[i]);
    if (const auto [it, fresh] = targets.emplace(p.Key(), p.where); !fresh)
      throw EBadFleetInput(p.where + ": " + p.target +
                           (p.host.empty() || p.address.empty() ? "" : " (" + p.address + ")") +
                           " is the printer of " + it->second + " too");
  }
}

// Calls `f` with each line and its number, counting from 1.
template <class F>
void ForEachLine(const std::string& text, F f) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // A leading three-byte marker on the first line is removed so the first word does not carry
    // it.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    f(number, line);
  }
}

}  // namespace

// Lines are handled in order, and the first bad one throws, so later lines are never built.
Profile ParseProfile(const std::string& text, const std::string& path,
                     std::shared_ptr<const PictureSource> pictures) {
  Profile profile;
  profile.path = path;
  // Relative file parameters are taken from this folder, not from the working directory.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  ForEachLine(text, [&](int number, const std::string& raw) {
    const std::string where = path + ":" + std::to_string(number);
    const std::vector<std::string> words = Words(raw, where);
    // Blank and comment-only lines are skipped but still counted, so `where` keeps the file's own
    // line numbers.
    if (words.empty()) return;
    const Action* action = FindAction(words[0]);
    if (!action) throw EBadFleetInput(where + ": " + UnknownAction(words[0]));
    if (const auto option = OptionAmong(words, RunOptions()))
      throw EBadFleetInput(where + ": " + *option +
                           " has no place in a profile: the inventory and the apply command choose it");
    // Actions that open a window or read from the printer are refused; a profile only sets.
    if (action->delivery == Delivery::OpenWindow)
      throw EBadFleetInput(where + ": " + action->id + " opens a window");
    if (action->delivery == Delivery::ReadStatus || action->delivery == Delivery::ReadIdentity ||
        action->delivery == Delivery::ReadCounters || action->delivery == Delivery::StatusExchange)
      throw EBadFleetInput(where + ": " + action->id +
                           " asks the printer rather than setting it; apply --check-status asks first");
    std::string error;
    auto values = ParseActionWords(*action, {words.begin() + 1, words.end()}, error);
    if (!values) throw EBadFleetInput(where + ": " + error);
    // A file parameter that is not "-" is joined to the profile's folder when relative: logo.bmp
    // in /etc/shop/a.profile becomes /etc/shop/logo.bmp. It must exist as a regular file now,
    // before anything is sent.
    for (const Parameter& p : action->parameters) {
      if (p.kind != ParamKind::File || !values->Has(p.name)) continue;
      std::string file = values->Text(p.name);
      if (file != "-" && std::filesystem::path(file).is_relative()) file = (folder / file).string();
      if (file != "-" && !std::filesystem::is_regular_file(file))
        throw EBadFleetInput(where + ": no file " + file);
      // The resolved path is stored back so the builder and later sends see it.
      values->Set(p.name, file);
    }
    values->picture = pictures;
    ProfileLine line{where, number, action, *values, {}};
    // Each line is built once here; an AppError keeps its shell text, and any other exception its
    // what(), both prefixed with the line's file:line.
    try {
      line.built = action->build(line.values);
    } catch (const AppError& e) {
      throw EBadFleetInput(where + ": " + e.ShellText());
    } catch (const std::exception& e) {
      throw EBadFleetInput(where + ": " + e.what());
    }
    profile.lines.push_back(std::move(line));
  });
  // A profile of only comments and blank lines is refused.
  if (profile.lines.empty()) throw EBadFleetInput(path + ": the profile has no action line");
  return profile;
}

Profile ReadProfile(const std::string& path, std::shared_ptr<const PictureSource> pictures) {
  return ParseProfile(ReadText(path, "profile"), path, std::move(pictures));
}

// An Ethernet printer is keyed by its own name, so each network printer forms its own group. Other
// printers are keyed by device path, or by port name where no path is given, so two entries on
// COM3 share a key.
std::string FleetPrinter::DeviceKey() const {
  if (port == "Ethernet") return name;
  return device.empty() ? port : device;
}

// A copy of `base` with this printer's TCP port and, where given, its device path for its port.
DeviceMap FleetPrinter::Devices(const DeviceMap& base) const {
  DeviceMap devices = base;
  devices.SetNetPort(netPort);
  if (!device.empty()) devices.SetPath(port, device);
  return devices;
}

// Groups appear in order of each key's first appearance, with positions in inventory order inside
// them: keys A, B, A give {{0, 2}, {1}}.
std::vector<std::vector<size_t>> DeviceGroups(const std::vector<FleetPrinter>& printers) {
  std::vector<std::vector<size_t>> groups;
  std::map<std::string, size_t> groupOf;
  for (size_t i = 0; i < printers.size(); ++i) {
    const auto [it, fresh] = groupOf.emplace(printers[i].DeviceKey(), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

std::vector<FleetPrinter> ParseInventory(const std::string& text, const std::string& path,
                                         HostLookup lookup) {
  std::vector<FleetPrinter> printers;
  // Each printer name mapped to the file:line that first used it.
  std::map<std::string, std::string> names;
  ForEachLine(text, [&](int number, const std::string& raw) {
    const std::string where = path + ":" + std::to_string(number);
    std::vector<std::string> words = Words(raw, where);
    if (words.empty()) return;
    // A line is either two words or four with --baud third.
    if (words.size() != 2 && !(words.size() == 4 && words[2] == "--baud"))
      throw EBadFleetInput(where + ": a printer's line is NAME TARGET [--baud N]");
    const std::string& target = words[1];
    // A printer is never a regular file: the file would be overwritten
    // with every line.
    if (target.rfind("/", 0) == 0 && std::filesystem::is_regular_file(target))
      throw EBadFleetInput(where + ": " + target +
                           " is a regular file, not a printer; printset apply --dry-run shows the bytes each "
                           "printer would get");
    std::string error;
    const auto parsed =
        ParseTarget(target, words.size() == 4 ? std::optional(words[3]) : std::nullopt, error);
    if (!parsed) throw EBadFleetInput(where + ": " + error);
    FleetPrinter p;
    // The parsed target fills the PrinterTarget part; name, where and target are added after.
    static_cast<PrinterTarget&>(p) = *parsed;
    p.name = words[0];
    p.where = where;
    p.target = target;
    if (const auto [it, fresh] = names.emplace(p.name, where); !fresh)
      throw EBadFleetInput(where + ": the name " + p.name + " is taken by " + it->second);
    printers.push_back(std::move(p));
  });
  // With HostLookup::Later no lookup runs, and RefuseTwice checks with no lookup errors.
  if (lookup == HostLookup::Now)
    LookUpHosts(printers);
  else
    RefuseTwice(printers, {});
  return printers;
}

void LookUpHosts(std::vector<FleetPrinter>& printers) {
  // Each host name is looked up once, before anything is sent, many at a
  // time: a resolver that answers slowly costs its wait once, not once a
  // line.
  std::vector<size_t> named;
  // Only printers named by host are looked up; `named` keeps their positions.
  for (size_t i = 0; i < printers.size(); ++i)
    if (!printers[i].host.empty()) named.push_back(i);
  std::vector<std::string> errors(printers.size());
  // Each job writes only its own printer and its own slot of `errors`.
  RunPool(named.size(), kLookupsAtOnce, [&](size_t n) { ResolveHost(printers[named[n]], errors[named[n]]); });
  // Runs after every lookup has ended, so duplicates are found by resolved address.
  RefuseTwice(printers, errors);
}

std::vector<FleetPrinter> ReadInventory(const std::string& path, HostLookup lookup) {
  return ParseInventory(ReadText(path, "inventory"), path, lookup);
}

std::optional<FleetPrinter> PrinterAtAddress(const std::string& text, std::string& error) {
  auto parsed = ParseTarget(text, std::nullopt, error);
  // Only network targets are accepted; a port name or device path gets this error.
  if (parsed && parsed->port != "Ethernet") {
    error = "'" + text + "' is not an IPv4 address or host name[:PORT]";
    return std::nullopt;
  }
  // A ParseTarget failure leaves its own error; otherwise the host is resolved now and ResolveHost
  // fills `error` on failure.
  if (!parsed || !ResolveHost(*parsed, error)) return std::nullopt;
  FleetPrinter p;
  static_cast<PrinterTarget&>(p) = *parsed;
  p.name = text;
  p.target = text;
  p.where = "--ip";
  return p;
}

std::vector<FleetPrinter> FleetPrinters(const std::string& inventory,
                                        const std::vector<std::string>& addresses) {
  // A non-empty inventory path wins and `addresses` are ignored.
  if (!inventory.empty()) return ReadInventory(inventory);
  std::vector<FleetPrinter> printers;
  for (const std::string& a : addresses) {
    std::string error;
    auto p = PrinterAtAddress(a, error);
    if (!p) throw EBadFleetInput("--ip: " + error);
    // Each address is compared by Key with those before it, so the later one of a pair is named in
    // the error.
    for (const FleetPrinter& q : printers)
      if (q.Key() == p->Key())
        throw EBadFleetInput("--ip " + a + " is the printer of --ip " + q.target + " too");
    printers.push_back(std::move(*p));
  }
  return printers;
}

}  // namespace printset
