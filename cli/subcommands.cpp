/*
 * Holds the table of subcommands that the command line dispatches by name, each with its summary,
 * parameter row, help builder and runner. It also builds the help-text pieces for them: Filled
 * word-wraps text, and UsageLines, SubcommandsSynopsis and SubcommandsSummary use it to lay out a
 * usage line, the synopsis lines and the two-column summary used in printset --help. The actions
 * and completion subcommands are defined here; the others come from their own headers.
 */
#include "cli/subcommands.h"

#include <ostream>

#include "actions/words.h"
#include "cli/apply_command.h"
#include "cli/check_command.h"
#include "cli/command_line.h"
#include "cli/completion.h"
#include "cli/discover_command.h"
#include "cli/forget_command.h"
#include "cli/history_command.h"
#include "cli/monitor_command.h"
#include "cli/preview_command.h"

namespace printset {

namespace {
// Words filled into lines of at most `width` characters, each line after
// the first indented by `indent`.
std::string Filled(const std::string& text, size_t first, size_t indent, size_t width = 79) {
  std::string out, line;
  // `first` is the column where the first line starts, so its room is width minus first; after a
  // break the room becomes width minus indent. With first 7 and width 79, for example, 72
  // characters fit on the first line.
  size_t room = width - first;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Only a non-empty line is broken, so the first word of each line is always placed whatever
    // its length. A word longer than the room is never split and stays alone on an overlong line.
    if (!line.empty() && line.size() + 1 + word.size() > room) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      room = width - indent;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}
}  // namespace

namespace {
const Action& ActionsRow() {
  static const Action row{
      "actions", "List every action with its values and what it does", {RunParameter("help")}};
  return row;
}

std::string ActionsHelp() { return UsageLines(ActionsRow()) + "\n\n" + ActionsRow().description + ".\n"; }

int RunActions(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (AsksHelp(words)) {
    out << ActionsHelp();
    return 0;
  }
  // Anything after the command word other than a help request is a bad command line.
  if (words.size() > 1) return BadCommandLine("", "actions takes no values", WantsJson(words), out, err);
  out << ActionsText();
  return 0;
}

const Action& CompletionRow() {
  // The row is built once by an immediately invoked lambda, because the shell parameter's items
  // must be set before the Action is made from it.
  static const Action row = [] {
    Parameter shell{"shell", ParamKind::Choice, "the shell to complete for"};
    shell.items = {{"bash", 0}, {"zsh", 1}};
    return Action{"completion", "Print the bash or zsh completion script", {shell, RunParameter("help")}};
  }();
  return row;
}

std::string CompletionHelp() {
  return UsageLines(CompletionRow()) + "\n\n" + CompletionRow().description +
         ".\nbash: source <(printset completion bash); zsh: source <(printset completion zsh).\n";
}

int RunCompletion(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (AsksHelp(words)) {
    out << CompletionHelp();
    return 0;
  }
  std::string error;
  // Exactly one value is taken and parsed against the row, so only the listed choices pass.
  // Missing or extra words and an unknown shell all get the same message.
  const auto v = words.size() == 2 ? ParseActionWords(CompletionRow(), {words[1]}, error) : std::nullopt;
  if (!v) return BadCommandLine("", "completion takes bash or zsh", WantsJson(words), out, err);
  out << (v->Text("shell") == "bash" ? BashCompletion() : ZshCompletion());
  return 0;
}
}  // namespace

const std::vector<Subcommand>& Subcommands() {
  // This order is the order of the synopsis and the summary in printset --help. FindSubcommand
  // returns the first entry with a matching name.
  static const std::vector<Subcommand> table = {
      {"apply",
       "Send every line of a profile (action lines as above) to every printer of an inventory (NAME TARGET "
       "[--baud N] a line), in parallel; printset apply --help has an example.",
       &ApplyRow, &ApplyHelp, &RunApplyCommand},
      {"discover",
       "Find the printers of the subnets given (--subnet A.B.C.D/N): address, model, serial, firmware and "
       "status of each; --inventory prints lines for apply. Scan only networks you look after; printset "
       "discover --help says more.",
       &DiscoverRow, &DiscoverHelp, &RunDiscoverCommand},
      {"check",
       "Ask one printer whether it is ready (the channel options of status), in the line and exit status "
       "of a monitoring system's plugin: 0 OK, 1 WARNING (paper near its end), 2 CRITICAL, 3 UNKNOWN.",
       &CheckRow, &CheckHelp, &RunCheckCommand},
      {"monitor",
       "Ask every printer of an inventory on a schedule (--interval, default 60 s) and serve their status, "
       "identity and counters as Prometheus metrics and a page (--listen ADDRESS:PORT).",
       &MonitorRow, &MonitorHelp, &RunMonitorCommand},
      {"history",
       "List what the fleet store says each printer got: when, from which profile line, whether the "
       "printer confirmed it and wrote its NV memory; one printer by its name, serial or target, lines "
       "--since a day or time.",
       &HistoryRow, &HistoryHelp, &RunHistoryCommand},
      {"forget",
       "Drop all the fleet store holds of a printer (after a factory reset), so that the next apply sends "
       "it every line.",
       &ForgetRow, &ForgetHelp, &RunForgetCommand},
      {"actions", "List every action with its values and what it does.", &ActionsRow, &ActionsHelp,
       &RunActions},
      {"preview",
       "Write the dots nv-logo-store would send for a picture as a PNG, with their size in bytes; sends "
       "nothing. The picture actions take the same --fit, --dither, --level and --invert ('-' reads the "
       "picture from standard input), for example printset preview logo.png --fit 384 --dither atkinson "
       "--out dots.png",
       &PreviewRow, &PreviewHelp, &RunPreviewCommand},
      {"completion", "Print the bash or zsh completion script.", &CompletionRow, &CompletionHelp,
       &RunCompletion},
  };
  return table;
}

const Subcommand* FindSubcommand(const std::string& name) {
  for (const Subcommand& s : Subcommands())
    if (name == s.name) return &s;
  return nullptr;
}

// The first line starts after the 7 characters of "Usage: ", and wrapped lines start at column 16
// plus the length of the id.
std::string UsageLines(const Action& row) { return "Usage: " + Filled(Usage(row), 7, 16 + row.id.size()); }

std::string SubcommandsSynopsis() {
  std::string text;
  for (const Subcommand& s : Subcommands()) {
    std::string usage = Usage(s.row());
    const std::string help = " [--help]";
    // Only the first " [--help]" is removed from each usage, since printset --help has its own
    // line for COMMAND --help. Continuation lines then start at 9 plus the length of the name,
    // after the 7 spaces put before the first line.
    if (const size_t at = usage.find(help); at != std::string::npos) usage.erase(at, help.size());
    const size_t indent = 9 + std::string(s.name).size();
    text += "       " + Filled(usage, 7, indent) + "\n";
  }
  return text;
}

std::string SubcommandsSummary() {
  std::string text;
  for (const Subcommand& s : Subcommands()) {
    std::string name = "  " + std::string(s.name);
    // Names are padded to column 19 so that the summaries line up, and a name that already reaches
    // 19 gets a single space. For example, "  discover" is 10 characters and gets 9 spaces.
    name += std::string(name.size() < 19 ? 19 - name.size() : 1, ' ');
    text += name + Filled(s.summary, 19, 19) + "\n";
  }
  return text;
}

}  // namespace printset
