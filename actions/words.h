#pragma once
// The values of an action as words: what a command line, a script's "do"
// line and a fleet's profile line give after the action's id. Each value is
// checked against its parameter here, beside the rows, so that every front
// end refuses the same words with the same reason.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/action.h"

namespace printset {

// The values from positional words and --name options: each checked against
// its parameter, defaults filled in. A value given both by position and by
// name, or twice by name, is refused. Nothing, with `error` set, when a
// value is not allowed.
std::optional<Values> ParseValues(const Action& action, const std::vector<std::string>& positional,
                                  const std::vector<std::pair<std::string, std::string>>& named,
                                  std::string& error);

// The value checked against its parameter, in the form the parsed values
// hold it ("DARK" becomes "dark", "007" becomes "7"); nothing, with `error`
// set, when the parameter does not allow it.
std::optional<std::string> CheckedValue(const Parameter& p, const std::string& value, std::string& error);

// The values of the words after an action's id: values by position,
// --name VALUE, --name=VALUE and --flag; "--" makes every later word a value.
// An option that is not one of the action's parameters is refused, with the
// nearest name.
std::optional<Values> ParseActionWords(const Action& action, const std::vector<std::string>& words,
                                       std::string& error);

// "--name=value" as the option and its value; a word without "=" has none.
struct OptionWord {
  std::string option;
  std::optional<std::string> inlineValue;
};
OptionWord SplitOption(const std::string& word);

// The value of the option at words[i]: its inline value, or the next word
// (i moves past it). Nothing, with `error` set, when there is none.
std::optional<std::string> OptionValue(const OptionWord& option, const std::vector<std::string>& words,
                                       size_t& i, std::string& error);

// "unknown option '--prot' for print-speed; did you mean '--port'?", the
// nearest of `names` (without their dashes) or the hint to the help.
std::string UnknownOption(const std::string& option, const std::string& command,
                          const std::vector<std::string>& names);

// "unknown action 'densty'; did you mean 'density'?", or the hint to list them.
std::string UnknownAction(const std::string& word);

// The options that choose where and how a line runs rather than what it
// sends: the command line takes them beside an action's values; a
// profile's or a script's line carries none, and preview, which sends
// nothing, none of the channel's.
// A parameter given only as --name (a flag, off unless given), and one with
// its range: the commands beside the actions describe their options so.
Parameter Option(const char* name, ParamKind kind, const char* description, const char* unit = "");
Parameter Range(Parameter p, double min, double max);

// The same as parameters: each option's kind, range, unit and description,
// which parsing, help and completion read.
const std::vector<Parameter>& RunParameters();
const Parameter& RunParameter(const std::string& name);
const std::vector<std::string>& ChannelOptions();  // --port --baud --ip, the time-outs, --confirm, --dry-run
const std::vector<std::string>& RunOptions();      // those, --report and --help
// The first of `options` among the words, alone or as --option=VALUE.
std::optional<std::string> OptionAmong(const std::vector<std::string>& words,
                                       const std::vector<std::string>& options);

// "printset ID [VALUE]… [--NAME VALUE]… [--FLAG]", and the help line of one
// parameter: what it allows, its default and description.
std::string Usage(const Action& action);
std::string ParameterLine(const Parameter& p);
// An option's unit names its value: "--fit DOTS", "--out FILE.png".
std::string Placeholder(const Parameter& p);

// The nearest of `candidates` to `word` within a few edits, or empty.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace printset
