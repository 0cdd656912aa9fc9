// Runs the command line: the words are checked against the action table,
// then the one run path does the work over the printer link, without any
// window. Results go to standard output, failures to standard error.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <ostream>

#include "actions/picture_files.h"
#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/fleet_status_command.h"
#include "cli/status_command.h"
#include "cli/subcommands.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "engine/records.h"
#include "engine/run.h"
#include "link/link_stack.h"
#include "link/signal_cancel.h"
#include "link/stall.h"
#include "link/status_text.h"
#include "pictures/picture_reader.h"

namespace printset {

namespace {
// printset --help: the command line's half from its tables, then `windows`,
// the half of the windows and scripts.
std::string ProgramHelp(const std::string& windows) {
  std::string text = "Usage: printset ACTION [VALUES...]";
  std::string line = text;
  text.clear();
  for (const Parameter& p : RunParameters()) {
    if (p.name == "help") continue;
    const std::string word = " [--" + p.name + (p.kind == ParamKind::Flag ? "" : " " + Placeholder(p)) + "]";
    if (line.size() + word.size() > 79) {
      text += line + "\n";
      line = std::string(22, ' ');
    }
    line += word;
  }
  text += line +
          "\n       printset status [--watch] | printset identify   (with the same channel options)\n" +
          SubcommandsSynopsis() +
          "       printset ACTION --help | printset COMMAND --help\n"
          "       printset -h|--help | -V|--version\n\n"
          "Anything but the window's options below is the command line's: it never\n"
          "opens a window.\n\n" +
          R"(  ACTION           Send one command without opening a window, for example
                   printset print-speed 300 --port COM3 --baud 9600
                   printset nv-logo-store logo.png --fit 576 --ip 192.0.2.10
                   The values follow the action in order, or as --NAME VALUE;
                   left out, they take the window's start values (port LPT1,
                   19200 bits per second on a COM port, the printer's factory
                   address); --ip alone means Ethernet; -- ends the options.
                   --stall-timeout ends a send when the printer has taken no
                   byte for that long (10 s; 0: no limit); Ctrl+C ends it too.
                   --confirm asks the printer whether it read the job.
                   --dry-run prints the bytes of each write in hexadecimal
                   and sends nothing. Results go to standard output, failures
                   to standard error. Exit status 0 done, 1 refused or
                   failed, 2 a bad command line (nothing is sent), 130/143
                   ended by SIGINT/SIGTERM.
  status           Ask the printer on any port whether it is ready to print,
                   with every condition; --watch asks every second and prints
                   each change until Ctrl+C. Exit status 0 ready, 1 not.
                   --inventory FILE or --ip A --ip B ...: every printer of a
                   fleet, a line each and the counts (printset status
                   --inventory --help).
  identify         Ask the printer which printer it is: model, type,
                   firmware, maker and serial number.
)" + SubcommandsSummary() +
          R"(  --report json    With an action or command: one JSON object per line on
                   standard output (shapes: /usr/share/printset/reports.schema.json).
  -h, --help       Show this text.
  -V, --version    Show the version.

)";
  return text + windows;
}

// The words that may start a command line besides an action or command.
const std::vector<std::string>& TopOptions() {
  static const std::vector<std::string> options = {
      "--version", "--help", "--service", "--script", "--ports", "--stop-on-error", "--report", "-h", "-V"};
  return options;
}

// The reader of standard output has gone: its pipe has no reader left.
bool ReaderGone(const std::ostream& out) {
  pollfd p{STDOUT_FILENO, 0, 0};
  return &out == &std::cout && ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

// Standard output that could not take the results is a failure too.
int Finish(int code, std::ostream& out, std::ostream& err) {
  out.flush();
  // A reader that has seen enough (| head) is no failure of ours: the
  // command ends quietly with its own status. errno may be another call's
  // by now, so the pipe itself is asked.
  if (!out && (errno == EPIPE || ReaderGone(out))) return code;
  if (!out) {
    err << "printset: cannot write the results: " << std::strerror(errno ? errno : EIO) << std::endl;
    return code == 0 ? 1 : code;
  }
  return code;
}

// The text line of a run that went out.
void SentLine(const ActionRun& run, std::ostream& out) {
  const SendRecord& r = run.record;
  out << r.action << ": " << r.sent << " of " << r.bytes << " bytes sent over " << r.port;
  if (!r.target.empty()) out << " (" << r.target << ")";
  out << std::endl;
}

// Tells what the run came to; the exit status.
int Report(const ActionCommand& c, const ActionRun& run, int signal, std::ostream& out, std::ostream& err) {
  const std::string id = c.action->id;
  const RunResult& result = run.result;
  const bool asked = c.confirm && run.outcome == RunOutcome::Sent && !c.dryRun;
  // A reading that was answered is told by its own record; a send, or a
  // reading that failed, by the send record.
  const bool read = run.outcome == RunOutcome::Sent && !c.dryRun &&
                    (result.verdict || result.status || result.identity || result.counters);
  if (c.json && !read) {
    JsonObject record = SendRecordJson(run.record);
    if (c.dryRun) {
      std::vector<JsonValue> hex;
      for (const ByteString& w : run.writes) hex.push_back(HexDump(w));
      record.Set("writes", JsonValue::Array(hex));
    }
    WriteRecordLine(out, record);
  }
  if (c.dryRun && run.outcome == RunOutcome::Sent) {
    if (!c.json)
      for (const ByteString& w : run.writes) out << HexDump(w) << '\n';
    return 0;
  }
  switch (run.outcome) {
    case RunOutcome::Sent:
      break;
    case RunOutcome::Cancelled: {
      err << "printset: "
          << (signal == SIGTERM ? "terminated"
              : signal          ? "interrupted"
                                : "cancelled")
          << ": " << run.record.sent << " of " << run.record.bytes << " bytes sent";
      if (run.record.sent > 0 && run.record.sent < run.record.bytes) err << ". " << kCutShortAdvice;
      err << std::endl;
      return signal ? 128 + signal : 1;
    }
    case RunOutcome::NothingSent:
      err << "printset: " << id << ": no port, nothing sent" << std::endl;
      return 1;
    default:
      err << "printset: " << (run.record.error.empty() ? id + " failed" : run.record.error) << std::endl;
      return 1;
  }
  if (result.verdict) {
    if (c.json)
      WriteRecordLine(out, StatusCheckJson(id, run.record, *result.verdict, result.replyDigits));
    else
      out << id << ": " << VerdictWord(result.verdict->verdict) << std::endl;
    return result.verdict->verdict == Verdict::Online ? 0 : 1;
  }
  if (result.status) {
    if (c.json) {
      WriteRecordLine(out, StatusJson(id, run.record, *result.status));
    } else {
      for (const std::string& line : StatusLines(*result.status)) out << line << '\n';
    }
    return result.status->Ready() ? 0 : 1;
  }
  if (result.identity) {
    if (c.json) {
      WriteRecordLine(out, IdentityJson(id, run.record, *result.identity));
    } else {
      for (const std::string& line : IdentityLines(*result.identity)) out << line << '\n';
    }
    return AnyAnswer(*result.identity) ? 0 : 1;
  }
  if (result.counters) {
    if (c.json) {
      WriteRecordLine(out, CountersJson(id, run.record, *result.counters));
    } else {
      for (const std::string& line : CounterLines(*result.counters)) out << line << '\n';
    }
    return result.counters->AnyAnswer() ? 0 : 1;
  }
  if (!c.json) {
    SentLine(run, out);
    for (const Notice& n : result.notices) out << n.shell << std::endl;
    if (asked)
      out << id << ": " << (run.record.note.empty() ? "confirmed" : "not confirmed: " + run.record.note)
          << std::endl;
  }
  return 0;
}

int Execute(const ActionCommand& c, std::ostream& out, std::ostream& err) {
  LinkStack stack(DeviceMap::FromEnvironment());
  PrinterLink& link = stack.Link();
  if (c.connectTimeout.count() > 0) stack.Net().SetConnectTimeout(c.connectTimeout);
  RunRequest request;
  request.action = c.action;
  request.values = c.values;
  request.choice = ChoiceOf(c);
  request.port = c.port;
  request.dryRun = c.dryRun;
  request.confirm = c.confirm;
  request.answers = c.answers;
  // Pictures of every format the machine reads, not just bitmaps.
  request.values.picture = PictureFiles(&LoadPictureFile);
  if (c.action->delivery == Delivery::ReadStatus && c.values.Flag("watch") && !c.dryRun)
    return WatchStatus(c, link, request, out, err);
  // Blue artwork that the default conversion leaves blank is worth a word;
  // the bytes stay the window's.
  if (c.action->Param("dither")) {
    try {
      if (const auto warning = PictureWarning(request.values))
        err << "printset: warning: " << *warning << std::endl;
    } catch (const std::exception&) {
      // The run itself tells of a picture that cannot be read.
    }
  }
  Transfer transfer;
  transfer.SetStallLimit(StallLimit(c));
  SignalCancel signals(transfer);
  ActionRun run;
  try {
    run = RunAction(link, request, transfer);
  } catch (const AppError& e) {
    // The builder's conversion error: a value the window would refuse.
    err << "printset: " << e.ShellText() << std::endl;
    if (c.json) WriteRecordLine(out, ErrorJson(c.action->id, "failed", e.ShellText(), 1));
    return 1;
  }
  return Report(c, run, signals.Signal(), out, err);
}
}  // namespace

int RunCommandLine(const std::vector<std::string>& words, const std::string& help, std::ostream& out,
                   std::ostream& err) {
  const bool json = WantsJson(words);
  const std::string& first = words.at(0);
  if (first == "--version" || first == "-V") {
    out << "printset " << PRINTSET_VERSION << std::endl;
    return Finish(0, out, err);
  }
  if (first == "--help" || first == "-h") {
    out << ProgramHelp(help);
    return Finish(0, out, err);
  }
  if (first.rfind("-", 0) == 0) {
    for (const std::string& w : words)
      if (w.rfind("-", 0) == 0 && !IsWindowOption(w) && w != "--report" &&
          std::find(TopOptions().begin(), TopOptions().end(), w) == TopOptions().end()) {
        const std::string nearest = NearestWord(w, TopOptions());
        return BadCommandLine(
            "",
            "unknown option '" + w + "'" +
                (nearest.empty() ? "; see printset --help" : "; did you mean '" + nearest + "'?"),
            json, out, err);
      }
    return BadCommandLine("", "'" + first + "' does not go with the other words; see printset --help", json,
                          out, err);
  }
  if (const Subcommand* command = FindSubcommand(first))
    return Finish(command->run(words, out, err), out, err);
  if (AsksFleetStatus(words)) return Finish(RunFleetStatusCommand(words, out, err), out, err);
  const Action* action = FindAction(first);
  if (!action) return BadCommandLine("", UnknownAction(first), json, out, err);
  std::string error;
  const auto command = ParseActionCommand(*action, words, error);
  if (!command) return BadCommandLine(action->id, error, json, out, err);
  if (command->help) {
    out << ActionHelp(*action);
    return Finish(0, out, err);
  }
  return Finish(Execute(*command, out, err), out, err);
}

}  // namespace printset
