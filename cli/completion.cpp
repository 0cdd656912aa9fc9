/*
 * Builds bash and zsh completion scripts as text from the subcommand table and the action table,
 * so each command's options and value words come from the same parameter rows the command line
 * parses. AllCommandWords turns each command into a CommandWords through Described, and
 * BashCompletion and ZshCompletion each write one shell case arm per entry in their own syntax.
 * The first word after the program completes from Commands plus kTopWords; every later word
 * completes from the arm of the command named by that first word. The marker "FILE" in a value
 * list makes the script call its file completer instead of offering words.
 */
#include "cli/completion.h"

#include <algorithm>

#include "actions/action.h"
#include "actions/picture_files.h"
#include "actions/words.h"
#include "cli/fleet_status_command.h"
#include "cli/subcommands.h"
#include "link/ports.h"

namespace printset {

namespace {
// Joins with single spaces; an empty vector gives an empty string, a single word gives itself.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Every subcommand name, then every action id except those delivered by opening a window, which
// the command line does not run as a task.
std::vector<std::string> Commands() {
  std::vector<std::string> words;
  for (const Subcommand& c : Subcommands()) words.push_back(c.name);
  for (const Action& a : AllActions())
    if (a.delivery != Delivery::OpenWindow) words.push_back(a.id);
  return words;
}

// Declared ahead because Items needs them; their definitions follow kTopWords below.
std::string PortWords();
std::string RateWords();

// The values a word may take after `--name` or in a value's place: a
// choice's items, the ports and rates, "FILE" for a file, nothing to offer
// otherwise.
std::string Items(const Parameter& p) {
  // A file parameter wins over everything else, so the scripts complete file names for it.
  if (p.kind == ParamKind::File) return "FILE";
  // Only the option-only port and baud get the known port names and rates; a positional parameter
  // of either name falls through to its choice items.
  if (p.name == "port" && p.optionOnly) return PortWords();
  if (p.name == "baud" && p.optionOnly) return RateWords();
  // A parameter without choice items, such as a number or a text, gives an empty string, which the
  // scripts turn into offering nothing.
  std::vector<std::string> items;
  for (const ChoiceItem& item : p.items) items.push_back(item.value);
  return Joined(items);
}

// What one command completes: its options, what follows each option that
// takes a value ("FILE", the words to offer, or nothing), and its first value.
struct CommandWords {
  std::string name;
  std::vector<std::string> options;
  std::vector<std::pair<std::string, std::string>> after;
  std::string values;
};

CommandWords Described(const std::string& name, const std::vector<Parameter>& parameters) {
  CommandWords c{name, {}, {}, {}};
  for (const Parameter& p : parameters) {
    // A name already listed is skipped, so a run parameter appended after an action's own
    // parameters does not repeat an option the action already declares.
    if (std::find(c.options.begin(), c.options.end(), "--" + p.name) != c.options.end()) continue;
    c.options.push_back("--" + p.name);
    // A number or a text has nothing to offer: no file names either.
    if (p.kind != ParamKind::Flag) c.after.emplace_back("--" + p.name, Items(p));
    // values comes from the first non-flag positional parameter whose items are not empty; an
    // earlier one with empty items leaves the slot open for the next.
    if (c.values.empty() && p.kind != ParamKind::Flag && !p.optionOnly) c.values = Items(p);
  }
  return c;
}

// Every command the completion knows, from the command table and the rows.
std::vector<CommandWords> AllCommandWords() {
  std::vector<CommandWords> all;
  for (const Subcommand& c : Subcommands()) {
    // A subcommand's own row gets report and help appended; the action loop below appends the
    // shared run parameters instead.
    std::vector<Parameter> parameters = c.row().parameters;
    parameters.push_back(RunParameter("report"));
    parameters.push_back(RunParameter("help"));
    all.push_back(Described(c.name, parameters));
  }
  for (const Action& a : AllActions()) {
    if (a.delivery == Delivery::OpenWindow) continue;
    std::vector<Parameter> parameters = a.parameters;
    parameters.insert(parameters.end(), RunParameters().begin(), RunParameters().end());
    // status asks a fleet too.
    if (a.id == "status")
      for (const Parameter& p : FleetStatusRow().parameters)
        if (p.name == "inventory" || p.name == "parallel") parameters.push_back(p);
    all.push_back(Described(a.id, parameters));
  }
  Parameter report = RunParameter("report");
  // "--script" is treated as a command name, because in "printset --script FILE ..." it is the
  // first word the case arms switch on.
  all.push_back(Described("--script", {Option("stop-on-error", ParamKind::Flag, ""), report}));
  return all;
}

// Starts with a space so it can be appended straight after Joined(Commands()).
const char* kTopWords = " --help --version --service --script --ports";

std::string PortWords() {
  std::vector<std::string> ports;
  for (const PortEntry& p : kPorts) ports.push_back(std::string(p.text));
  return Joined(ports);
}

std::string RateWords() {
  std::vector<std::string> rates;
  for (std::string_view r : kRates) rates.push_back(std::string(r));
  return Joined(rates);
}
}  // namespace

// cur and prev come from COMP_WORDS; word 1 completes commands, a word after --script completes
// files, and any other word falls to the arm of COMP_WORDS[1].
std::string BashCompletion() {
  std::string s =
      "# bash completion for printset, written by printset completion bash\n"
      "# File names one a line, so that spaces stay inside a name; directories get their slash.\n"
      "_printset_files() {\n"
      "  local IFS=$'\\n'\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "_printset() {\n"
      "  local cur prev options values\n"
      "  cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    COMPREPLY=($(compgen -W '" +
      Joined(Commands()) + kTopWords +
      "' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case $prev in\n"
      "    --script) _printset_files; return ;;\n"
      "  esac\n"
      "  case ${COMP_WORDS[1]} in\n";
  for (const CommandWords& c : AllCommandWords()) {
    s += "    " + c.name + ")\n      options='" + Joined(c.options) + "'\n";
    if (!c.after.empty()) {
      s += "      case $prev in\n";
      // An option with nothing to offer gets ':' so the arm still returns early, offering nothing
      // after it rather than the command's values.
      for (const auto& [option, items] : c.after)
        s += "        " + option + ") " +
             (items == "FILE" ? std::string("_printset_files")
              : items.empty() ? std::string(":")
                              : "COMPREPLY=($(compgen -W '" + items + "' -- \"$cur\"))") +
             "; return ;;\n";
      s += "      esac\n";
    }
    // Without a values line the variable stays empty, and the final compgen offers nothing for a
    // positional word.
    if (!c.values.empty()) s += "      values='" + c.values + "'\n";
    s += "      ;;\n";
  }
  // After the case: a word starting with a dash completes the arm's options, otherwise its values,
  // "FILE" meaning file names; a command with no arm leaves both empty.
  s += "  esac\n"
       "  if [[ $cur == -* ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       "  elif [ \"$values\" = FILE ]; then\n"
       "    _printset_files\n"
       "  else\n"
       "    COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))\n"
       "  fi\n"
       "}\n"
       "complete -F _printset printset\n";
  return s;
}

// The words array is 1-based with words[1] the program, so CURRENT == 2 is the first word after it
// and words[2] names the command.
std::string ZshCompletion() {
  // zsh's own: _files keeps spaces in names and gives directories their
  // slash. Put in a folder of $fpath as _printset, compinit loads it on the
  // first TAB, which it then completes too; sourced, it registers itself.
  std::string s =
      "#compdef printset\n"
      "# zsh completion for printset, written by printset completion zsh\n"
      "_printset() {\n"
      "  local prev=${words[CURRENT-1]} cur=${words[CURRENT]}\n"
      "  local -a options values\n"
      "  if (( CURRENT == 2 )); then\n"
      "    compadd -- " +
      Joined(Commands()) + kTopWords +
      "\n"
      "    return\n"
      "  fi\n"
      "  [[ $prev == --script ]] && { _files; return }\n"
      "  case ${words[2]} in\n";
  for (const CommandWords& c : AllCommandWords()) {
    s += "    " + c.name + ")\n      options=(" + Joined(c.options) + ")\n";
    if (!c.after.empty()) {
      s += "      case $prev in\n";
      // Same per-option dispatch as the bash script: _files for "FILE", ':' for nothing, otherwise
      // compadd of the words.
      for (const auto& [option, items] : c.after)
        s += "        " + option + ") " +
             (items == "FILE" ? std::string("_files")
              : items.empty() ? std::string(":")
                              : "compadd -- " + items) +
             "; return ;;\n";
      s += "      esac\n";
    }
    if (!c.values.empty()) s += "      values=(" + c.values + ")\n";
    s += "      ;;\n";
  }
  s += "  esac\n"
       "  if [[ $cur == -* ]]; then\n"
       "    compadd -- $options\n"
       "  elif [[ $values == FILE ]]; then\n"
       "    _files\n"
       "  else\n"
       "    compadd -- $values\n"
       "  fi\n"
       "}\n"
       "if [[ ${funcstack[1]-} == _printset ]]; then\n"
       "  _printset \"$@\"\n"
       "else\n"
       "  compdef _printset printset\n"
       "fi\n";
  return s;
}

}  // namespace printset
