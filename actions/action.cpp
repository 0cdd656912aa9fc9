/*
 * Implements the action table's lookups: the text of a parameter's allowed values, a case-blind
 * search of its items, the Values store of texts, box codes and repeated lists, and the conversion
 * of held texts to numbers. An action's choice code comes from a code a window set, else from the
 * item matching the held text, else 0. AllActions joins the main window, tool window and status
 * rows once, in that order, into one static list that FindAction searches by id.
 */
#include "actions/action.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <sstream>

#include "actions/table.h"
#include "core/floatconv.h"
#include "core/numconv.h"

namespace printset {

namespace {
std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, which a plain char
  // would pass as negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Number(double value) {
  std::ostringstream out;
  // Every whole number a parameter takes in full, not as 1.67772e+07.
  out << std::setprecision(15) << value;
  return out.str();
}
}  // namespace

std::string Parameter::Allowed() const {
  std::string out;
  switch (kind) {
    case ParamKind::Choice:
    case ParamKind::Text:
      if (!items.empty()) {
        // Items are joined by '|' in table order, e.g. "light|normal|dark", with the unit after a
        // space when there is one.
        for (const ChoiceItem& item : items) out += (out.empty() ? "" : "|") + std::string(item.value);
        return unit.empty() ? out : out + " " + unit;
      }
      // A maxLength of 0 means no limit, so only the bare word "text" is given.
      return maxLength > 0 ? "text of at most " + std::to_string(maxLength) + " characters" : "text";
    case ParamKind::Integer:
    case ParamKind::Decimal:
      out = Number(min) + " to " + Number(max);
      return unit.empty() ? out : out + " " + unit;
    case ParamKind::File:
      return "a file";
    case ParamKind::Flag:
      return "given or not";
  }
  // Reached only for a kind outside the enum; out is still empty then.
  return out;
}

const ChoiceItem* Parameter::Item(const std::string& value) const {
  for (const ChoiceItem& item : items)
    if (Lower(item.value) == Lower(value)) return &item;
  return nullptr;
}

const std::string& Values::Text(const std::string& name) const {
  // A function-level static, so the reference returned for a missing name stays valid after the
  // call.
  static const std::string kNone;
  auto it = values_.find(name);
  return it == values_.end() ? kNone : it->second;
}

const int* Values::CodeGiven(const std::string& name) const {
  auto it = codes_.find(name);
  return it == codes_.end() ? nullptr : &it->second;
}

void Values::Add(const std::string& name, std::string value) {
  // Only the first value given becomes the Text; every value goes to the list. Add("ip","a") then
  // Add("ip","b") gives Text "a" and List {"a","b"}.
  if (!Has(name)) values_[name] = value;
  lists_[name].push_back(std::move(value));
}

const std::vector<std::string>& Values::List(const std::string& name) const {
  static const std::vector<std::string> none;
  const auto it = lists_.find(name);
  return it == lists_.end() ? none : it->second;
}

int Values::Int(const std::string& name) const { return StrToInt(Text(name)); }

// The values' own separator is passed so a window's locale-typed text is read with that separator.
double Values::Decimal(const std::string& name) const { return StrToFloat(Text(name), decimalSeparator); }

const Parameter* Action::Param(const std::string& name) const {
  for (const Parameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

int Action::Code(const Values& values, const std::string& name) const {
  // A code a window set wins even when a text is also held for the name.
  if (const int* given = values.CodeGiven(name)) return *given;
  const Parameter* p = Param(name);
  const ChoiceItem* item = p ? p->Item(values.Text(name)) : nullptr;
  // Gives 0 when the action has no such parameter or the held text matches none of its items.
  return item ? item->code : 0;
}

const std::vector<Action>& AllActions() {
  // Built once, on the first call; the temporary vectors each table function returns are moved
  // from.
  static const std::vector<Action> all = [] {
    std::vector<Action> rows = MainWindowActions();
    for (Action& a : ToolWindowActions()) rows.push_back(std::move(a));
    for (Action& a : StatusActions()) rows.push_back(std::move(a));
    return rows;
  }();
  return all;
}

const Action* FindAction(const std::string& id) {
  const auto& all = AllActions();
  auto it = std::find_if(all.begin(), all.end(), [&](const Action& a) { return a.id == id; });
  // The pointer points into the static list, which is never changed after it is built.
  return it == all.end() ? nullptr : &*it;
}

}  // namespace printset
