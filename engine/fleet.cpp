#include "engine/fleet.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "actions/words.h"
#include "link/address.h"
#include "link/link_stack.h"
#include "link/stall.h"
#include "link/status_text.h"

namespace printset {

namespace {
using Clock = std::chrono::steady_clock;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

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
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
      continue;
    }
    if (c == '"') {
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
  if (quoted) throw EBadFleetInput(where + ": a quote is not closed");
  if (inWord) words.push_back(word);
  return words;
}

template <class F>
void ForEachLine(const std::string& text, F f) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    f(number, line);
  }
}

bool IsSerialDevice(const std::string& path) {
  return path.rfind("/dev/tty", 0) == 0 || path.rfind("/dev/serial/", 0) == 0 ||
         path.rfind("/dev/rfcomm", 0) == 0;
}

// Every send in flight, so that a signal reaches all of them.
class Transfers {
 public:
  void Add(Transfer* t) {
    std::lock_guard lock(mutex_);
    live_.insert(t);
    if (cancelled_) t->Cancel();
  }
  void Remove(Transfer* t) {
    std::lock_guard lock(mutex_);
    live_.erase(t);
  }
  void CancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (Transfer* t : live_) t->Cancel();
  }
  bool Cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  std::set<Transfer*> live_;
  bool cancelled_ = false;
};

PrinterResult ApplyOne(const Profile& profile, const FleetPrinter& printer, const FleetOptions& options,
                       const DeviceMap& base, Transfers& transfers) {
  PrinterResult result;
  result.printer = &printer;
  if (transfers.Cancelled()) return result;
  const auto start = Clock::now();
  LinkStack stack(base);
  stack.Devices().SetNetPort(printer.netPort);
  if (!printer.device.empty()) stack.Devices().Set(printer.port, printer.device);
  PrinterLink& link = stack.Link();
  const ChannelChoice choice = printer.Choice();
  const auto run = [&](RunRequest request) {
    Transfer transfer;
    transfer.SetStallLimit(options.stallLimit);
    transfers.Add(&transfer);
    Run r = RunAction(link, request, transfer);
    transfers.Remove(&transfer);
    return r;
  };
  const auto finish = [&](PrinterOutcome outcome) {
    result.outcome = outcome;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
  };

  if (options.checkStatus && !options.dryRun) {
    const Run status = run({FindAction("status"), {}, choice, printer.port});
    if (status.outcome == RunOutcome::Cancelled) return finish(PrinterOutcome::NotStarted);
    if (!status.result.status) {
      result.reason = status.record.error.empty() ? "no answer to the status query" : status.record.error;
      return finish(PrinterOutcome::Skipped);
    }
    if (!status.result.status->Ready()) {
      result.reason = StatusSummary(*status.result.status);
      return finish(PrinterOutcome::Skipped);
    }
  }
  for (const ProfileLine& line : profile.lines) {
    if (transfers.Cancelled()) {
      result.line = &line;
      result.reason = "interrupted before line " + std::to_string(line.number);
      return finish(result.runs.empty() ? PrinterOutcome::NotStarted : PrinterOutcome::Interrupted);
    }
    Run r = run({line.action, line.values, choice, printer.port, options.dryRun, &line.built});
    result.bytes += r.record.sent;
    const RunOutcome outcome = r.outcome;
    const SendRecord record = r.record;
    result.runs.push_back(std::move(r));
    if (outcome == RunOutcome::Sent) continue;
    result.line = &line;
    if (outcome == RunOutcome::Cancelled) {
      result.reason = "interrupted: " + SentCountText(record.sent, record.bytes);
      return finish(PrinterOutcome::Interrupted);
    }
    result.reason = record.error.empty() ? record.outcome : record.error;
    return finish(PrinterOutcome::Failed);
  }
  return finish(PrinterOutcome::Applied);
}
}  // namespace

Profile ParseProfile(const std::string& text, const std::string& path,
                     std::shared_ptr<const PictureSource> pictures) {
  Profile profile;
  profile.path = path;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  ForEachLine(text, [&](int number, const std::string& raw) {
    const std::string where = path + ":" + std::to_string(number);
    const std::vector<std::string> words = Words(raw, where);
    if (words.empty()) return;
    const Action* action = FindAction(words[0]);
    if (!action) throw EBadFleetInput(where + ": " + UnknownAction(words[0]));
    for (const std::string& w : words)
      for (const char* option : {"--port", "--ip", "--baud", "--dry-run", "--report", "--stall-timeout"})
        if (w == option || w.rfind(std::string(option) + "=", 0) == 0)
          throw EBadFleetInput(where + ": " + option +
                               " has no place in a profile: the inventory and the apply command choose it");
    if (action->delivery == Delivery::OpenWindow)
      throw EBadFleetInput(where + ": " + action->id + " opens a window");
    if (action->delivery == Delivery::ReadStatus || action->delivery == Delivery::ReadIdentity ||
        action->delivery == Delivery::StatusExchange)
      throw EBadFleetInput(where + ": " + action->id +
                           " asks the printer rather than setting it; apply --check-status asks first");
    std::string error;
    auto values = ParseActionWords(*action, {words.begin() + 1, words.end()}, error);
    if (!values) throw EBadFleetInput(where + ": " + error);
    for (const Parameter& p : action->parameters) {
      if (p.kind != ParamKind::File || !values->Has(p.name)) continue;
      std::string file = values->Text(p.name);
      if (file != "-" && std::filesystem::path(file).is_relative()) file = (folder / file).string();
      if (file != "-" && !std::filesystem::is_regular_file(file))
        throw EBadFleetInput(where + ": no file " + file);
      values->Set(p.name, file);
    }
    values->picture = pictures;
    ProfileLine line{where, number, action, *values, {}};
    try {
      line.built = action->build(line.values);
    } catch (const AppError& e) {
      throw EBadFleetInput(where + ": " + e.ShellText());
    } catch (const std::exception& e) {
      throw EBadFleetInput(where + ": " + e.what());
    }
    profile.lines.push_back(std::move(line));
  });
  if (profile.lines.empty()) throw EBadFleetInput(path + ": the profile has no action line");
  return profile;
}

Profile ReadProfile(const std::string& path, std::shared_ptr<const PictureSource> pictures) {
  return ParseProfile(ReadText(path, "profile"), path, std::move(pictures));
}

ChannelChoice FleetPrinter::Choice() const {
  ChannelChoice choice;
  choice.portIndex = PortPosition(port);
  choice.portText = port;
  choice.portName = port;
  choice.rateText = baud;
  choice.address = address;
  return choice;
}

std::string FleetPrinter::DeviceKey() const {
  if (port == "Ethernet") return name;
  return device.empty() ? port : device;
}

std::vector<FleetPrinter> ParseInventory(const std::string& text, const std::string& path) {
  std::vector<FleetPrinter> printers;
  std::map<std::string, std::string> names;
  ForEachLine(text, [&](int number, const std::string& raw) {
    const std::string where = path + ":" + std::to_string(number);
    std::vector<std::string> words = Words(raw, where);
    if (words.empty()) return;
    if (words.size() != 2 && !(words.size() == 4 && words[2] == "--baud"))
      throw EBadFleetInput(where + ": a printer's line is NAME TARGET [--baud N]");
    FleetPrinter p;
    const std::string& target = words[1];
    if (target.rfind("/", 0) == 0) {
      p = FleetPrinter{};
      p.device = target;
      p.port = IsSerialDevice(target) ? "COM1" : "LPT1";
    } else if (const PortEntry* entry = [&]() -> const PortEntry* {
                 for (const PortEntry& e : kPorts)
                   if (e.channel != Channel::Network && Upper(std::string(e.text)) == Upper(target))
                     return &e;
                 return nullptr;
               }()) {
      p.port = std::string(entry->text);
    } else {
      p = PrinterAtAddress(target);
      if (p.address.empty())
        throw EBadFleetInput(where + ": '" + target +
                             "' is not an IPv4 address[:PORT], a port or a device path");
    }
    p.name = words[0];
    p.where = where;
    p.target = target;
    if (words.size() == 4) {
      if (ChannelOfIndex(PortPosition(p.port)) != Channel::Serial)
        throw EBadFleetInput(where + ": --baud applies to serial ports only");
      if (std::find(kRates.begin(), kRates.end(), words[3]) == kRates.end())
        throw EBadFleetInput(where + ": '" + words[3] + "' is not a rate");
      p.baud = words[3];
    }
    if (const auto [it, fresh] = names.emplace(p.name, where); !fresh)
      throw EBadFleetInput(where + ": the name " + p.name + " is taken by " + it->second);
    printers.push_back(std::move(p));
  });
  return printers;
}

std::vector<FleetPrinter> ReadInventory(const std::string& path) {
  return ParseInventory(ReadText(path, "inventory"), path);
}

FleetPrinter PrinterAtAddress(const std::string& text) {
  FleetPrinter p;
  const size_t colon = text.find(':');
  const std::string address = text.substr(0, colon);
  if (!IsIPv4(address)) return p;
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535)
      return p;
    p.netPort = std::stoi(port);
  }
  p.address = address;
  p.port = "Ethernet";
  p.name = text;
  p.target = text;
  p.where = "--ip";
  return p;
}

const char* PrinterOutcomeWord(PrinterOutcome outcome) {
  switch (outcome) {
    case PrinterOutcome::Applied:
      return "applied";
    case PrinterOutcome::Failed:
      return "failed";
    case PrinterOutcome::Skipped:
      return "skipped";
    case PrinterOutcome::Interrupted:
      return "interrupted";
    case PrinterOutcome::NotStarted:
      break;
  }
  return "not started";
}

std::vector<PrinterResult> ApplyFleet(const Profile& profile, const std::vector<FleetPrinter>& printers,
                                      const FleetOptions& options, const DeviceMap& devices, Transfer& cancel,
                                      const FleetHooks& hooks) {
  // Printers that share a serial or parallel device take their turns on it.
  std::vector<std::vector<size_t>> groups;
  std::map<std::string, size_t> groupOf;
  for (size_t i = 0; i < printers.size(); ++i) {
    const auto [it, fresh] = groupOf.emplace(printers[i].DeviceKey(), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  std::vector<PrinterResult> results(printers.size());
  for (size_t i = 0; i < printers.size(); ++i) results[i].printer = &printers[i];
  Transfers transfers;
  std::atomic<size_t> next{0};
  std::mutex told;
  const auto work = [&] {
    for (size_t g; (g = next++) < groups.size();)
      for (size_t i : groups[g]) {
        PrinterResult r = ApplyOne(profile, printers[i], options, devices, transfers);
        std::lock_guard lock(told);
        results[i] = std::move(r);
        if (hooks.finished) hooks.finished(results[i]);
      }
  };
  const size_t threads =
      std::clamp<size_t>(static_cast<size_t>(std::max(options.parallel, 1)), 1, groups.size());
  std::atomic<bool> over{false};
  // The caller's transfer is the one a signal cancels: pass it on to all.
  std::thread watcher([&] {
    while (!over) {
      if (cancel.Cancelled()) {
        transfers.CancelAll();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  over = true;
  watcher.join();
  return results;
}

}  // namespace printset
