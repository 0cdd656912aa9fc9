/*
 * Turns the words after an action's id into checked values and writes the help that describes
 * them. ParseActionWords sorts the words into positional values and named pairs, and ParseValues
 * then walks the action's parameters in order, taking each one's value by name, by position or
 * from its default. Each value goes through Checked, so every front end that parses through here
 * refuses a word with the same message. Usage, Placeholder and ParameterLine write the help text
 * from the same Parameter fields. The run options are built into static tables once, and
 * NearestWord uses EditDistance to suggest a near name for an unknown action or option.
 */
#include "actions/words.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/floatconv.h"
#include "core/numconv.h"
#include "core/text.h"

namespace printset {

namespace {
// Counts every byte that is not a continuation byte (10xxxxxx), so "é", which takes two bytes,
// counts as one character.
size_t Characters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The value checked against its parameter, in the form the builder reads.
std::optional<std::string> Checked(const Parameter& p, const std::string& value, std::string& error) {
  // The refusal text is built first; every case that rejects a value breaks out of the switch to
  // this one message.
  const std::string bad = "'" + value + "' is not allowed for " + p.name + "; allowed: " + p.Allowed();
  switch (p.kind) {
    case ParamKind::Choice:
    case ParamKind::Text:
      // With items, the stored form is the item's value rather than the typed word, and maxLength
      // is not checked.
      if (!p.items.empty()) {
        const ChoiceItem* item = p.Item(value);
        if (!item) break;
        return std::string(item->value);
      }
      // A maxLength of 0 or less means no length limit.
      if (p.maxLength > 0 && Characters(value) > static_cast<size_t>(p.maxLength)) break;
      return value;
    case ParamKind::Integer: {
      const auto number = TryStrToInt(value);
      if (!number || *number < p.min || *number > p.max) break;
      // The number is written back in its canonical form, so "007" is stored as "7".
      return std::to_string(*number);
    }
    case ParamKind::Decimal: {
      const auto number = TryStrToFloat(value, ".");
      if (!number || *number < p.min || *number > p.max) break;
      // A decimal that passes the range check is stored as typed, not reformatted.
      return value;
    }
    case ParamKind::File:
      if (value.empty()) break;
      return value;
    case ParamKind::Flag:
      if (value != "on" && value != "off") break;
      return value;
  }
  error = bad;
  return std::nullopt;
}

// Levenshtein distance kept in a single row: `diagonal` holds the previous row's entry at j-1. For
// "prot" and "port" the result is 2, from two substitutions.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}
}  // namespace

std::optional<std::string> CheckedValue(const Parameter& p, const std::string& value, std::string& error) {
  return Checked(p, value, error);
}

// With a unit such as "file.png", the dot is at 4, giving "FILE" + ".png". When there is no dot,
// find gives npos, std::min clamps it to the size, and the whole unit is uppercased.
std::string Placeholder(const Parameter& p) {
  // A choice of one is written as itself: --report json.
  if (p.optionOnly && p.items.size() == 1) return p.items.front().value;
  if (!p.optionOnly || p.unit.empty()) return AsciiUpper(p.name);
  if (p.unit.find('/') != std::string::npos) return AsciiUpper(p.unit);  // A.B.C.D/N
  const size_t dot = std::min(p.unit.find('.'), p.unit.size());
  return AsciiUpper(p.unit.substr(0, dot)) + p.unit.substr(dot);
}

// Flags are written as [--name], options as [--name PLACEHOLDER], with "..." when repeatable. A
// positional parameter without a default is written bare, and every other one in brackets.
std::string Usage(const Action& action) {
  std::string usage = "printset " + action.id;
  for (const Parameter& p : action.parameters) {
    if (p.kind == ParamKind::Flag)
      usage += " [--" + p.name + "]";
    else if (p.optionOnly)
      usage += " [--" + p.name + " " + Placeholder(p) + "]" + (p.repeatable ? "..." : "");
    else if (p.defaultValue.empty() && !p.mayBeLeftOut)
      usage += " " + Placeholder(p);  // needed: no brackets
    else
      usage += " [" + Placeholder(p) + "]";
  }
  return usage;
}

std::string ParameterLine(const Parameter& p) {
  std::string line = "    " + p.name + ": " + p.Allowed();
  // A flag's default "off" is left out of the help line.
  if (!p.defaultValue.empty() && p.kind != ParamKind::Flag) line += " (default " + p.defaultValue + ")";
  return line + " - " + p.description + "\n";
}

std::optional<Values> ParseValues(const Action& action, const std::vector<std::string>& positional,
                                  const std::vector<std::pair<std::string, std::string>>& named,
                                  std::string& error) {
  // This pairwise scan refuses a repeated name unless its parameter is repeatable; an unknown name
  // is never treated as repeatable.
  for (size_t i = 0; i < named.size(); ++i)
    for (size_t j = i + 1; j < named.size(); ++j)
      if (named[i].first == named[j].first &&
          !(action.Param(named[i].first) && action.Param(named[i].first)->repeatable)) {
        error = "--" + named[i].first + " is given twice";
        return std::nullopt;
      }
  Values values;
  size_t next = 0;
  for (const Parameter& p : action.parameters) {
    // A repeatable parameter is filled only by name, once for each occurrence, and never takes a
    // positional word.
    if (p.repeatable) {
      for (const auto& [name, value] : named) {
        if (name != p.name) continue;
        const auto checked = Checked(p, value, error);
        if (!checked) return std::nullopt;
        values.Add(p.name, *checked);
      }
      continue;
    }
    std::optional<std::string> given;
    for (const auto& [name, value] : named)
      if (name == p.name) given = value;
    // Words by position fill the parameters in their order, whatever is
    // given by name: "beeper 3 --count 4" names the count twice.
    if (p.kind != ParamKind::Flag && !p.optionOnly && next < positional.size()) {
      if (given) {
        error = p.name + " is given both as '" + positional[next] + "' and as --" + p.name;
        return std::nullopt;
      }
      given = positional[next++];
    }
    if (!given) {
      // An optional parameter without a default gets no entry at all, so builders must test Has
      // before reading it.
      if (p.defaultValue.empty() && (p.optionOnly || p.mayBeLeftOut)) continue;
      if (p.defaultValue.empty()) {
        error = action.id + " needs " + Placeholder(p) + " (" + p.Allowed() + ")";
        return std::nullopt;
      }
      given = p.defaultValue;
    }
    const auto checked = Checked(p, *given, error);
    if (!checked) return std::nullopt;
    values.Set(p.name, *checked);
  }
  // This runs after every value is set, so the value it compares against includes defaults.
  for (const Parameter& p : action.parameters) {
    const bool given =
        std::any_of(named.begin(), named.end(), [&](const auto& n) { return n.first == p.name; });
    if (given && !p.onlyWithName.empty() && values.Text(p.onlyWithName) != p.onlyWithValue) {
      error = "--" + p.name + " applies only with --" + p.onlyWithName + " " + p.onlyWithValue;
      return std::nullopt;
    }
  }
  // Positional words left over after every parameter has taken its word are refused.
  if (next < positional.size()) {
    error = "too many values for " + action.id + ": '" + positional[next] + "'; usage: " + Usage(action);
    return std::nullopt;
  }
  return values;
}

std::optional<Values> ParseActionWords(const Action& action, const std::vector<std::string>& words,
                                       std::string& error) {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;
  bool optionsOver = false;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // A bare "--" is only two characters long, so it lands in this branch and ends option parsing;
    // words such as "-x" are kept as positional values.
    if (optionsOver || word.size() < 3 || word.rfind("--", 0) != 0) {
      if (!optionsOver && word == "--") {
        optionsOver = true;
        continue;
      }
      positional.push_back(word);
      continue;
    }
    // "--crop=5" gives the name "crop" and the inline value "5".
    const auto [option, inlineValue] = SplitOption(word);
    word = option;
    const std::string name = word.substr(2);
    const Parameter* p = action.Param(name);
    if (!p) {
      std::vector<std::string> names;
      for (const Parameter& q : action.parameters) names.push_back(q.name);
      error = UnknownOption(word, action.id, names);
      return std::nullopt;
    }
    if (p->kind == ParamKind::Flag) {
      if (inlineValue) {
        error = word + " takes no value";
        return std::nullopt;
      }
      named.emplace_back(name, "on");
    } else if (inlineValue) {
      named.emplace_back(name, *inlineValue);
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, so in "--file --crop" the file's value is
      // "--crop".
      named.emplace_back(name, words[++i]);
    } else {
      error = word + " needs a value (" + p->Allowed() + ")";
      return std::nullopt;
    }
  }
  return ParseValues(action, positional, named, error);
}

// The split is at the first '=', so "--a=b=c" gives "--a" and "b=c".
OptionWord SplitOption(const std::string& word) {
  const auto eq = word.find('=');
  if (word.rfind("--", 0) != 0 || eq == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, eq), word.substr(eq + 1)};
}

std::optional<std::string> OptionValue(const OptionWord& option, const std::vector<std::string>& words,
                                       size_t& i, std::string& error) {
  if (option.inlineValue) return option.inlineValue;
  if (i + 1 < words.size()) return words[++i];
  error = option.option + " needs a value";
  return std::nullopt;
}

std::string UnknownOption(const std::string& option, const std::string& command,
                          const std::vector<std::string>& names) {
  // Two leading dashes are stripped when the option contains a '-', so "--prot" is compared as
  // "prot".
  const std::string nearest =
      NearestWord(option.substr(option.rfind('-') == std::string::npos ? 0 : 2), names);
  return "unknown option '" + option + "' for " + command +
         (nearest.empty() ? "; see printset " + command + " --help" : "; did you mean '--" + nearest + "'?");
}

Parameter Option(const char* name, ParamKind kind, const char* description, const char* unit) {
  Parameter p{name, kind, description};
  p.optionOnly = true;
  p.unit = unit;
  if (kind == ParamKind::Flag) p.defaultValue = "off";
  return p;
}

Parameter Range(Parameter p, double min, double max) {
  p.min = min;
  p.max = max;
  return p;
}

const std::vector<Parameter>& RunParameters() {
  // A function-local static, so the table is built on the first call and shared after that.
  static const std::vector<Parameter> parameters = [] {
    Parameter report = Option("report", ParamKind::Choice, "one JSON record per line on standard output");
    report.items = {{"json", 0}};
    return std::vector<Parameter>{
        Option("port", ParamKind::Text, "the port: LPT1, LPT2, COM1 to COM8 or Ethernet", "port"),
        Option("baud", ParamKind::Text, "the rate of a COM port", "n"),
        Option("ip", ParamKind::Text, "the printer's IPv4 address or host name (Ethernet)", "address"),
        Range(Option("stall-timeout", ParamKind::Decimal,
                     "end a send the printer has taken no byte of for this long (0: no limit)", "seconds"),
              0, 86400),
        Range(Option("connect-timeout", ParamKind::Decimal,
                     "how long the printer may take to accept a network connection", "seconds"),
              0.01, 3600),
        Range(Option("answer-timeout", ParamKind::Integer, "how long each status or identity query waits",
                     "ms"),
              10, 60000),
        Option("confirm", ParamKind::Flag, "ask the printer after the last byte whether it read the job"),
        Option("dry-run", ParamKind::Flag, "print the bytes of each write in hexadecimal; send nothing"),
        report,
        Option("help", ParamKind::Flag, "show the help"),
    };
  }();
  return parameters;
}

const Parameter& RunParameter(const std::string& name) {
  for (const Parameter& p : RunParameters())
    if (p.name == name) return p;
  // Asking for a name that is not in the table is a programming error, not a user error.
  throw std::logic_error("no run option --" + name);
}

const std::vector<std::string>& ChannelOptions() {
  static const std::vector<std::string> options = [] {
    std::vector<std::string> names;
    for (const Parameter& p : RunParameters())
      if (p.name != "report" && p.name != "help") names.push_back("--" + p.name);
    return names;
  }();
  return options;
}

const std::vector<std::string>& RunOptions() {
  static const std::vector<std::string> options = [] {
    std::vector<std::string> names;
    for (const Parameter& p : RunParameters()) names.push_back("--" + p.name);
    return names;
  }();
  return options;
}

std::optional<std::string> OptionAmong(const std::vector<std::string>& words,
                                       const std::vector<std::string>& options) {
  // Words are scanned in order, and the first word matching any option decides the result;
  // "--port=COM1" returns "--port", while "--portx" matches nothing.
  for (const std::string& w : words)
    for (const std::string& option : options)
      if (w == option || w.rfind(option + "=", 0) == 0) return option;
  return std::nullopt;
}

std::string UnknownAction(const std::string& word) {
  std::vector<std::string> ids;
  for (const Action& a : AllActions()) ids.push_back(a.id);
  const std::string nearest = NearestWord(word, ids);
  return "unknown action '" + word + "'; " +
         (nearest.empty() ? std::string("printset actions lists them") : "did you mean '" + nearest + "'?");
}

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  // Acceptance is a strict less-than on max(2, size/3) + 1. A 6-letter word takes candidates up to
  // 2 edits away, and a 12-letter word up to 4. On a tie the earlier candidate is kept.
  size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace printset
