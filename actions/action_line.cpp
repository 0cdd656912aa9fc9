#include "actions/action_line.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "actions/words.h"

namespace printset {

namespace {
// The value as the parsed words would hold it, or nothing with `error` set.
std::optional<std::string> WordOf(const Parameter& p, const Values& values, std::string& error) {
  if (const int* code = values.CodeGiven(p.name)) {
    // The item of the text held, if its code is the box's; else the first
    // item of that code.
    if (values.Has(p.name))
      if (const ChoiceItem* item = p.Item(values.Text(p.name)); item && item->code == *code)
        return item->value;
    for (const ChoiceItem& item : p.items)
      if (item.code == *code) return std::string(item.value);
    error = p.name + " " + std::to_string(*code) + " is none of " + p.Allowed();
    return std::nullopt;
  }
  std::string text = values.Text(p.name);
  if (p.kind == ParamKind::Decimal && values.decimalSeparator != ".")
    if (const size_t at = text.find(values.decimalSeparator); at != std::string::npos)
      text.replace(at, values.decimalSeparator.size(), ".");
  return CheckedValue(p, text, error);
}

bool Given(const Parameter& p, const Values& values) {
  return values.Has(p.name) || values.CodeGiven(p.name) || (p.repeatable && !values.List(p.name).empty());
}

bool IsDefault(const Parameter& p, const std::string& word) {
  if (p.defaultValue.empty()) return false;
  std::string ignored;
  const auto d = CheckedValue(p, p.defaultValue, ignored);
  return d && *d == word;
}

// A word by position that ParseActionWords would take for an option.
bool ReadsAsOption(const std::string& word) {
  return word == "--" || (word.size() >= 3 && word.rfind("--", 0) == 0);
}
}  // namespace

std::optional<std::vector<std::string>> ActionWords(const Action& action, const Values& values,
                                                    std::string& error) {
  std::map<std::string, std::string> words;  // each given parameter's word
  for (const Parameter& p : action.parameters) {
    if (p.repeatable || !Given(p, values)) continue;
    const auto word = WordOf(p, values, error);
    if (!word) return std::nullopt;
    words[p.name] = *word;
  }
  auto has = [&](const Parameter& p) { return words.count(p.name) > 0; };
  // A parameter that applies only beside another's value is ignored anywhere
  // else, and refused there on a command line.
  for (const Parameter& p : action.parameters) {
    if (p.onlyWithName.empty() || !has(p)) continue;
    const auto other = words.find(p.onlyWithName);
    if (other == words.end() || other->second != p.onlyWithValue) words.erase(p.name);
  }

  auto byPosition = [](const Parameter& p) {
    return p.kind != ParamKind::Flag && !p.optionOnly && !p.repeatable;
  };
  std::vector<std::string> positional, named;
  bool gap = false;  // once one is left out, the later ones go by name
  for (const Parameter& p : action.parameters) {
    if (p.repeatable) {
      for (const std::string& v : values.List(p.name)) {
        const auto word = CheckedValue(p, v, error);
        if (!word) return std::nullopt;
        named.insert(named.end(), {"--" + p.name, *word});
      }
      continue;
    }
    if (!has(p)) {
      if (byPosition(p)) gap = true;
      continue;
    }
    const std::string& word = words[p.name];
    if (p.kind == ParamKind::Flag) {
      if (word == "on") named.push_back("--" + p.name);
    } else if (byPosition(p) && !gap) {
      positional.push_back(word);
    } else if (!IsDefault(p, word)) {
      named.insert(named.end(), {"--" + p.name, word});
    }
  }

  std::vector<std::string> line{action.id};
  if (std::any_of(positional.begin(), positional.end(), ReadsAsOption)) {
    line.insert(line.end(), named.begin(), named.end());
    line.push_back("--");
    line.insert(line.end(), positional.begin(), positional.end());
  } else {
    line.insert(line.end(), positional.begin(), positional.end());
    line.insert(line.end(), named.begin(), named.end());
  }

  // The words must read back as these values, and as a profile line: a
  // value that reads as a channel option would be refused there.
  if (const auto option = OptionAmong(line, RunOptions())) {
    error = "the value " + *option + " reads as an option of the channel";
    return std::nullopt;
  }
  const auto read = ParseActionWords(action, {line.begin() + 1, line.end()}, error);
  if (!read) return std::nullopt;
  for (const Parameter& p : action.parameters) {
    // A value left out reads back as its default.
    bool same = !read->Has(p.name) || IsDefault(p, read->Text(p.name));
    if (p.repeatable)
      same = read->List(p.name) == values.List(p.name);
    else if (has(p))
      same = read->Has(p.name) && read->Text(p.name) == words[p.name];
    if (!same) {
      error = "the words of " + action.id + " do not give back its " + p.name;
      return std::nullopt;
    }
  }
  return line;
}

std::optional<std::string> WordsLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (word.find_first_of("\"\n") != std::string::npos) return std::nullopt;
    if (!line.empty()) line += ' ';
    if (word.empty() || word.find_first_of(" \t\r#") != std::string::npos)
      line += '"' + word + '"';
    else
      line += word;
  }
  return line;
}

std::string PathFromFolder(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::path f = fs::absolute(file, e).lexically_normal();
  if (folder.empty()) return f.string();
  fs::path d = fs::absolute(folder, e).lexically_normal();
  if (!d.has_filename()) d = d.parent_path();
  const fs::path relative = f.lexically_relative(d);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return f.string();
  return relative.string();
}

}  // namespace printset
