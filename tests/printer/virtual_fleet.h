#pragma once
// Many printers in one printset-printer, each on a port of its own, and
// what its log says each of them did.
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/printer/printer_process.h"

namespace vptest {

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Several printers in one printset-printer, each on a port of its own.
class Printers {
 public:
  explicit Printers(int count, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--headless"};
    for (int i = 0; i < count; ++i) args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    args.insert(args.end(), more.begin(), more.end());
    process_ = std::make_unique<PrinterProcess>(args);
    const std::regex listening("(?:^|\\n)listening on 127\\.0\\.0\\.1:(\\d+)\\n");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (static_cast<int>(Count(process_->Text(), "\nlistening on ")) < count &&
           std::chrono::steady_clock::now() < end)
      process_->Drain(200ms);
    const std::string& text = process_->Text();
    for (auto m = std::sregex_iterator(text.begin(), text.end(), listening); m != std::sregex_iterator(); ++m)
      ports_.push_back((*m)[1].str());
  }
  const std::vector<std::string>& Ports() const { return ports_; }
  std::string Target(size_t i) const { return "127.0.0.1:" + ports_[i]; }

  // The log until it tells of `jobs` ended jobs in all.
  const std::string& Log(size_t jobs) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (Count(process_->Text(), "== end of job") < jobs && std::chrono::steady_clock::now() < end)
      process_->Drain(200ms);
    return process_->Text();
  }
  size_t Jobs() { return Count(process_->Text(), "== end of job"); }
  // A control line on the printers' standard input ("state paper-end").
  void Say(const std::string& line) const { process_->Say(line); }
  // The log once `done` says it is complete, or after a generous limit.
  template <class Done>
  const std::string& LogUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done(process_->Text()) && std::chrono::steady_clock::now() < end) process_->Drain(200ms);
    return process_->Text();
  }

  // Runs another program to its end while the log is read, so that a full
  // pipe never holds the printers up; its output and exit status.
  std::pair<std::string, int> RunBeside(std::vector<std::string> words, const std::string& program) {
    std::atomic<bool> done{false};
    std::pair<std::string, int> result;
    std::thread runner([&] {
      PrinterProcess p(std::move(words), {}, program);
      result.first = p.ReadToEnd(120s);
      result.second = p.Wait();
      done = true;
    });
    while (!done) process_->Drain(100ms);
    runner.join();
    return result;
  }

 private:
  std::unique_ptr<PrinterProcess> process_;
  std::vector<std::string> ports_;
};

// The printer's lines of a log, from `from` on; every line for a log of
// one printer (no target), whose lines carry no tag.
inline std::vector<std::string> LinesOf(const std::string& log, const std::string& target, size_t from = 0) {
  std::vector<std::string> lines;
  std::istringstream in(log.substr(from));
  const std::string tag = target.empty() ? "" : "[" + target + "] ";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(tag, 0) == 0) lines.push_back(line.substr(tag.size()));
  return lines;
}

// What the printer did besides answering who it is and whether it is ready.
inline std::vector<std::string> CommandsOf(const std::string& log, const std::string& target,
                                           size_t from = 0) {
  std::vector<std::string> commands;
  for (const std::string& line : LinesOf(log, target, from))
    // "00000000  1F 1B 1F 60 04 05 06 77     print density dark": the offset,
    // the bytes, then the words from column 64.
    if (line.size() > 64 && std::isxdigit(static_cast<unsigned char>(line[0])) && line[8] == ' ' &&
        line.find("identity query") == std::string::npos && line.find("status query") == std::string::npos)
      commands.push_back(line.substr(line.find_first_not_of(" ", 60)));
  return commands;
}

}  // namespace vptest
