#include "cli/completion.h"

#include "actions/action.h"
#include "actions/picture_files.h"
#include "actions/words.h"
#include "link/ports.h"

namespace printset {

namespace {
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<std::string> Commands() {
  std::vector<std::string> words = {"actions", "apply", "discover", "preview", "completion"};
  for (const Action& a : AllActions())
    if (a.delivery != Delivery::OpenWindow) words.push_back(a.id);
  return words;
}

// The values a word may take after `--name` or in a value's place: a
// choice's items, "FILE" for a file, nothing to offer otherwise.
std::string Items(const Parameter& p) {
  if (p.kind == ParamKind::File) return "FILE";
  std::vector<std::string> items;
  for (const ChoiceItem& item : p.items) items.push_back(item.value);
  return Joined(items);
}

// The picture options' cases, as every picture row has them.
std::string PreviewCases() {
  std::string cases;
  for (const Parameter& p : PictureOptionParameters()) {
    if (p.kind == ParamKind::Flag) continue;
    const std::string items = Items(p);
    cases += "        --" + p.name + ") " +
             (items.empty() ? std::string(":") : "COMPREPLY=($(compgen -W '" + items + "' -- \"$cur\"))") +
             "; return ;;\n";
  }
  return cases;
}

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
      "  local cur prev action i\n"
      "  cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    COMPREPLY=($(compgen -W '" +
      Joined(Commands()) +
      " --help --version --service --script --ports' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  action=${COMP_WORDS[1]}\n"
      "  case $prev in\n"
      "    --port) COMPREPLY=($(compgen -W '" +
      PortWords() +
      "' -- \"$cur\")); return ;;\n"
      "    --baud) COMPREPLY=($(compgen -W '" +
      RateWords() +
      "' -- \"$cur\")); return ;;\n"
      "    --report) COMPREPLY=($(compgen -W 'json' -- \"$cur\")); return ;;\n"
      "    --script|--out|--inventory) _printset_files; return ;;\n"
      "    --ip|--stall-timeout|--connect-timeout|--answer-timeout|--parallel|--subnet|--tcp-port|--timeout) "
      "return ;;\n"
      "  esac\n"
      "  local options='" +
      Joined(RunOptions()) +
      "'\n"
      "  local values=''\n"
      "  case $action in\n"
      "    completion) COMPREPLY=($(compgen -W 'bash zsh' -- \"$cur\")); return ;;\n";
  for (const Action& a : AllActions()) {
    if (a.delivery == Delivery::OpenWindow) continue;
    std::vector<std::string> options;
    std::string optionCases, firstValues;
    for (const Parameter& p : a.parameters) {
      options.push_back("--" + p.name);
      const std::string items = Items(p);
      // A number or a text has nothing to offer: no file names either.
      if (p.kind != ParamKind::Flag)
        optionCases += "        --" + p.name + ") " +
                       (items == "FILE" ? std::string("_printset_files")
                        : items.empty() ? std::string(":")
                                        : "COMPREPLY=($(compgen -W '" + items + "' -- \"$cur\"))") +
                       "; return ;;\n";
      if (firstValues.empty() && p.kind != ParamKind::Flag && !p.optionOnly) firstValues = items;
    }
    s += "    " + a.id + ")\n      options=\"$options " + Joined(options) + "\"\n";
    if (!optionCases.empty()) s += "      case $prev in\n" + optionCases + "      esac\n";
    if (!firstValues.empty()) s += "      values='" + firstValues + "'\n";
    s += "      ;;\n";
  }
  s += "    preview)\n"
       "      options='--fit --dither --level --invert --out --report --help'\n"
       "      case $prev in\n" +
       PreviewCases() +
       "      esac\n"
       "      values=FILE ;;\n"
       "    discover) options='--subnet --tcp-port --parallel --timeout --answer-timeout --large --inventory "
       "--report --help' ;;\n"
       "    apply)\n"
       "      options='--inventory --ip --parallel --dry-run --check-status --no-confirm --stall-timeout "
       "--connect-timeout --answer-timeout --report --help'\n"
       "      values=FILE ;;\n"
       "  esac\n"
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

std::string ZshCompletion() {
  // zsh reads bash's completions through bashcompinit.
  return "#compdef printset\n"
         "autoload -U +X bashcompinit && bashcompinit\n" +
         BashCompletion();
}

}  // namespace printset
