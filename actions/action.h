#pragma once
// One row per thing a user can do to a printer: the windows' buttons, the
// script's "do" lines and the command line all run these rows, so a choice
// sends the same bytes whichever way it is made.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"

namespace printset {

class PictureSource;  // actions/picture_files.h

enum class ParamKind {
  Choice,   // one of the items, by its value; the builder gets the item's code
  Text,     // a text, as given
  Integer,  // a whole number within min … max
  Decimal,  // a number with a fraction within min … max
  File,     // the path of a file that is read
  Flag,     // an option without a value: given or not
};

struct ChoiceItem {
  const char* value;  // what the command line takes: "dark", "on", "38400"
  int code = 0;       // the domain value (an enum's number) for the builder
};

struct Parameter {
  Parameter() = default;
  Parameter(std::string name_, ParamKind kind_, std::string description_)
      : name(std::move(name_)), kind(kind_), description(std::move(description_)) {}

  std::string name;  // kebab-case; on the command line also --name
  ParamKind kind = ParamKind::Text;
  std::string description;
  std::vector<ChoiceItem> items;
  double min = 0;
  double max = 0;
  int maxLength = 0;  // Text without items: the most characters, 0 for any
  std::string defaultValue;
  std::string unit;
  // Given only as --name VALUE, never by position; without a default it may
  // be left out, and the values then hold nothing for it.
  bool optionOnly = false;
  // Given by position but may be left out ("history [PRINTER]"): the
  // values then hold nothing for it.
  bool mayBeLeftOut = false;
  // Given only beside this value of another parameter ("dither",
  // "brightness"); anywhere else it would be quietly ignored.
  std::string onlyWithName, onlyWithValue;
  // Given as --name VALUE any number of times (--ip, --subnet); the values
  // hold each in order.
  bool repeatable = false;

  // "light|normal|dark", "0 to 255 dots", "text of at most 9 characters".
  std::string Allowed() const;
  // The item whose value is `value` (letters in either case), or null.
  const ChoiceItem* Item(const std::string& value) const;
};

// The channels the printer can be on for the action to mean anything.
enum class ChannelRule {
  Any,              // every channel
  SerialOrNetwork,  // refused on a parallel port or with no port
  SerialOnly,       // a serial port only (the status exchange)
};

// What running the action does besides building bytes.
enum class Delivery {
  Send,            // sends the bytes `sends` times
  NvLogoDownload,  // a longer wait after sending; on Ethernet a success note
  Copies,          // the value "copies" numbered copies on one open port
  StatusExchange,  // asks five times and reads the replies: a verdict
  ReadStatus,      // DLE EOT 1 … 4 on any port: the named conditions
  ReadIdentity,    // GS I on any port: model, type, firmware and texts
  ReadCounters,    // GS g 2 on any port: the maintenance counters
  OpenWindow,      // opens a window; nothing is sent
};

// The values of one run, by parameter name, as texts: what the control
// holds in a window (converted by the builder with the window's rules and
// error texts) or what the command line was given after it was checked.
class Values {
 public:
  Values() = default;
  Values(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}

  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  const std::string& Text(const std::string& name) const;
  // A choice's domain value as a window's box gave it, which need not be
  // one of the items; the command line gives the item's value instead.
  void SetCode(const std::string& name, int code) { codes_[name] = code; }
  const int* CodeGiven(const std::string& name) const;
  // The number the text stands for; a text that is not one raises the
  // conversion error "'TEXT' is not a valid integer value".
  int Int(const std::string& name) const;
  double Decimal(const std::string& name) const;
  bool Flag(const std::string& name) const { return Has(name) && Text(name) == "on"; }
  // A repeatable parameter's values in the order given; Text is the first.
  void Add(const std::string& name, std::string value);
  const std::vector<std::string>& List(const std::string& name) const;
  const std::map<std::string, std::string>& All() const { return values_; }

  // The decimal separator of typed numbers: the locale's in a window.
  std::string decimalSeparator = ".";
  // The picture rows' picture, as the front end has it: a reader of the
  // value "file", or the picture a window shows. None: bitmaps alone.
  std::shared_ptr<const PictureSource> picture;

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, int> codes_;
  std::map<std::string, std::vector<std::string>> lists_;
};

// A row holds what the printer is asked, in domain values; which window
// control runs it, with what caption, is that window's binding.
struct Action {
  Action() = default;
  Action(std::string id_, std::string description_, std::vector<Parameter> parameters_ = {})
      : id(std::move(id_)), description(std::move(description_)), parameters(std::move(parameters_)) {}

  std::string id;           // stable, kebab-case English
  std::string description;  // one line in English
  std::vector<Parameter> parameters;
  ChannelRule channel = ChannelRule::Any;
  Delivery delivery = Delivery::Send;
  int sends = 1;
  // The printer keeps what the command sets through a power cycle, in its
  // non-volatile memory, which wears out: a fleet counts these writes.
  bool writesNv = false;
  // What the command sets in the printer ("density", "nv-logo"): a later
  // command of the same setting replaces it. Empty for a command that sets
  // nothing (a cut, a print), which stands for its bytes alone.
  std::string setting;
  // The bytes of the values; raises the conversion error, or ENotice for a
  // refusal told in an information box ("too long", "too large").
  std::function<ByteString(const Values&)> build;

  const Parameter* Param(const std::string& name) const;
  // The choice parameter's code: the one a window gave, or the item's of
  // the value held for it.
  int Code(const Values& values, const std::string& name) const;
};

// Every action, in the order `printset actions` lists them.
const std::vector<Action>& AllActions();
const Action* FindAction(const std::string& id);

inline constexpr const char* kNeedsSerialOrNetwork =
    "You must select Serial Port for TZ-R21II with serial port!!";

}  // namespace printset
