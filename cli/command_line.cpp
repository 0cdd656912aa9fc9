#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/floatconv.h"
#include "core/numconv.h"

namespace printset {

namespace {
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

size_t Characters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Joined(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

// An option's unit names its value: "--fit DOTS", "--out FILE.png".
std::string Placeholder(const Parameter& p) {
  if (!p.optionOnly || p.unit.empty()) return Upper(p.name);
  const size_t dot = std::min(p.unit.find('.'), p.unit.size());
  return Upper(p.unit.substr(0, dot)) + p.unit.substr(dot);
}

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

std::string AllowedOptions(const Action& action) {
  std::vector<std::string> names = {"--port", "--baud", "--ip", "--dry-run", "--report json", "--help"};
  for (const Parameter& p : action.parameters) names.push_back("--" + p.name);
  return Joined(names, ", ");
}

std::vector<std::string> ActionIds() {
  std::vector<std::string> ids;
  for (const Action& a : AllActions()) ids.push_back(a.id);
  return ids;
}

// The value checked against its parameter, in the form the builder reads.
std::optional<std::string> Checked(const Parameter& p, const std::string& value, std::string& error) {
  const std::string bad = "'" + value + "' is not allowed for " + p.name + "; allowed: " + p.Allowed();
  switch (p.kind) {
    case ParamKind::Choice:
    case ParamKind::Text:
      if (!p.items.empty()) {
        const ChoiceItem* item = p.Item(value);
        if (!item) break;
        return std::string(p.kind == ParamKind::Choice ? item->value : item->caption);
      }
      if (p.maxLength > 0 && Characters(value) > static_cast<size_t>(p.maxLength)) break;
      return value;
    case ParamKind::Integer: {
      const auto number = TryStrToInt(value);
      if (!number || *number < p.min || *number > p.max) break;
      return std::to_string(*number);
    }
    case ParamKind::Decimal: {
      const auto number = TryStrToFloat(value, ".");
      if (!number || *number < p.min || *number > p.max) break;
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
}  // namespace

std::string Usage(const Action& action) {
  std::string usage = "printset " + action.id;
  for (const Parameter& p : action.parameters) {
    if (p.kind == ParamKind::Flag)
      usage += " [--" + p.name + "]";
    else if (p.optionOnly)
      usage += " [--" + p.name + " " + Placeholder(p) + "]";
    else
      usage += " [" + Placeholder(p) + "]";
  }
  return usage;
}

std::string ParameterLine(const Parameter& p) {
  std::string line = "    " + p.name + ": " + p.Allowed();
  if (!p.defaultValue.empty() && p.kind != ParamKind::Flag) line += " (default " + p.defaultValue + ")";
  return line + " - " + p.description + "\n";
}

const std::vector<std::string>& PortNames() {
  static const std::vector<std::string> names = {"LPT1", "LPT2", "COM1", "COM2", "COM3",    "COM4",
                                                 "COM5", "COM6", "COM7", "COM8", "Ethernet"};
  return names;
}

const std::vector<std::string>& BaudNames() {
  static const std::vector<std::string> names = {"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
  return names;
}

bool IsIPv4(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    const size_t end = parts < 3 ? text.find('.', at) : text.size();
    if (end == std::string::npos) return false;
    const std::string part = text.substr(at, end - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    at = end + 1;
  }
  return true;
}

std::optional<Values> ParseValues(const Action& action, const std::vector<std::string>& positional,
                                  const std::vector<std::pair<std::string, std::string>>& named,
                                  std::string& error) {
  Values values;
  size_t next = 0;
  for (const Parameter& p : action.parameters) {
    std::optional<std::string> given;
    for (const auto& [name, value] : named)
      if (name == p.name) given = value;
    if (!given && p.kind != ParamKind::Flag && !p.optionOnly && next < positional.size())
      given = positional[next++];
    if (!given) {
      if (p.defaultValue.empty() && p.optionOnly) continue;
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
  for (const Parameter& p : action.parameters) {
    const bool given =
        std::any_of(named.begin(), named.end(), [&](const auto& n) { return n.first == p.name; });
    if (given && !p.onlyWithName.empty() && values.Text(p.onlyWithName) != p.onlyWithValue) {
      error = "--" + p.name + " applies only with --" + p.onlyWithName + " " + p.onlyWithValue;
      return std::nullopt;
    }
  }
  if (next < positional.size()) {
    error = "too many values for " + action.id + ": '" + positional[next] + "'; usage: " + Usage(action);
    return std::nullopt;
  }
  return values;
}

bool IsActionCommandLine(const std::vector<std::string>& words) {
  return !words.empty() && !words[0].empty() && words[0][0] != '-';
}

std::optional<ActionCommand> ParseActionCommand(const std::vector<std::string>& words, std::string& error) {
  const Action* action = FindAction(words.at(0));
  if (!action) {
    error = "unknown action '" + words[0] + "'; the actions are: " + Joined(ActionIds(), ", ");
    return std::nullopt;
  }
  return ParseActionCommand(*action, words, error);
}

std::optional<ActionCommand> ParseActionCommand(const Action& action, const std::vector<std::string>& words,
                                                std::string& error) {
  ActionCommand c;
  c.action = &action;
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string word = words[i];
    if (word.rfind("--", 0) != 0 || word == "--") {
      positional.push_back(word);
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = word.find('='); eq != std::string::npos) {
      inlineValue = word.substr(eq + 1);
      word.resize(eq);
    }
    const std::string name = word.substr(2);
    const Parameter* p = action.Param(name);
    const bool takesValue = name == "port" || name == "baud" || name == "ip" || name == "report" ||
                            (p && p->kind != ParamKind::Flag);
    if (!takesValue && !p && name != "dry-run" && name != "help") {
      error =
          "unknown option '" + word + "' for " + action.id + "; the options are: " + AllowedOptions(action);
      return std::nullopt;
    }
    std::string value = "on";
    if (takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < words.size()) {
        value = words[++i];
      } else {
        error = word + " needs a value";
        return std::nullopt;
      }
    } else if (inlineValue) {
      error = word + " takes no value";
      return std::nullopt;
    }
    if (name == "help") {
      c.help = true;
    } else if (name == "dry-run") {
      c.dryRun = true;
    } else if (name == "report") {
      if (value != "json") {
        error = "--report takes 'json'";
        return std::nullopt;
      }
      c.json = true;
    } else if (name == "port") {
      const auto& ports = PortNames();
      auto it = std::find_if(ports.begin(), ports.end(),
                             [&](const std::string& n) { return Upper(n) == Upper(value); });
      if (it == ports.end()) {
        error = "'" + value + "' is not a port; the ports are: " + Joined(ports, "|");
        return std::nullopt;
      }
      c.port = *it;
    } else if (name == "baud") {
      const auto& rates = BaudNames();
      if (std::find(rates.begin(), rates.end(), value) == rates.end()) {
        error = "'" + value + "' is not a rate; the rates are: " + Joined(rates, "|");
        return std::nullopt;
      }
      c.baud = value;
    } else if (name == "ip") {
      if (!IsIPv4(value)) {
        error = "'" + value + "' is not an IPv4 address";
        return std::nullopt;
      }
      c.ip = value;
    } else {
      named.emplace_back(name, value);
    }
  }
  if (c.help) return c;
  auto values = ParseValues(action, positional, named, error);
  if (!values) return std::nullopt;
  c.values = std::move(*values);
  return c;
}

std::string ActionsText() {
  std::ostringstream out;
  out << "Actions (printset ACTION [VALUES...] [--port P] [--baud N] [--ip ADDRESS]):\n";
  for (const Action& a : AllActions()) {
    out << "  " << Usage(a).substr(9) << "\n      " << a.description;
    if (a.delivery == Delivery::OpenWindow) out << " (in printset --service)";
    out << "\n";
    for (const Parameter& p : a.parameters) out << "  " << ParameterLine(p);
  }
  return out.str();
}

std::string ActionHelp(const Action& action) {
  std::ostringstream out;
  out << "Usage: " << Usage(action) << "\n"
      << "         [--port LPT1|LPT2|COM1...COM8|Ethernet] [--baud N] [--ip ADDRESS]\n"
      << "         [--dry-run] [--report json]\n\n"
      << action.description << ".\n"
      << "In the window: " << action.control << " \"" << action.caption << "\"; sent over "
      << ChannelText(action) << ".\n";
  if (!action.parameters.empty()) {
    out << "\nValues, in this order or as --NAME VALUE:\n";
    for (const Parameter& p : action.parameters) out << ParameterLine(p);
  }
  out << "\nDefaults: --port " << kDefaultPort << " --baud " << kDefaultBaud
      << " --ip the printer's factory address.\n"
      << "--dry-run prints the bytes in hexadecimal and sends nothing.\n";
  return out.str();
}

}  // namespace printset
