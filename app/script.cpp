#include "app/script.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "app/application.h"
#include "app/feature_panels.h"
#include "core/numconv.h"
#include "nvlogo/nvlogo_window.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/live_link.h"
#include "widgets/updown.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
constexpr int kWaitShownMs = 5000;

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Tabs separate words as spaces do; "#" at the start or after white space
// begins a comment.
std::string WithoutComment(std::string line) {
  std::replace(line.begin(), line.end(), '\t', ' ');
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ')) {
      line.resize(i);
      break;
    }
  return Trim(line);
}

// Four decimal numbers of 0 to 255 with dots between, and nothing else.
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

// A caption as the user reads it: without the accelerator marks.
QString Plain(QString caption) {
  caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  caption.remove('&');
  caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return caption;
}

QString Hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

// Lets the event loop run for ms milliseconds: clocks and window timers.
void RunEventsFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
}
}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {
void Box(std::ostream& out, bool json, int line, const char* kind, const std::string& text) {
  if (json)
    out << "{\"type\":\"box\",\"kind\":\"" << kind << "\",\"text\":" << JsonString(text)
        << ",\"line\":" << line << "}" << std::endl;
  else
    out << kind << ": " << text << std::endl;
}
}  // namespace

void ScriptDialogs::ShowMessage(const std::string& text) {
  Box(out_, json, line, "information", text);
  if (text != kDownloadDone && text != kDefineDone) ++failures;
}

void ScriptDialogs::ShowError(const std::string& text) {
  Box(out_, json, line, "error", text);
  ++failures;
}

std::optional<std::string> ScriptDialogs::OpenFileName(const std::string&) {
  if (fileAnswers.empty()) return std::nullopt;
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

ScriptRunner::ScriptRunner(Windows& windows, ScriptDialogs& dialogs, std::ostream& out, std::ostream& err,
                           Options options)
    : windows_(windows), dialogs_(dialogs), options_(options), out_(out), err_(err) {
  dialogs_.json = options_.json;
  if (options_.json)
    windows_.Form1->Link().SetSendObserver([this](const SendRecord& r) {
      out_ << "{\"type\":\"send\",\"line\":" << dialogs_.line << ",\"control\":" << JsonString(control_)
           << ",\"channel\":" << JsonString(r.channel) << ",\"target\":" << JsonString(r.target);
      if (r.channel == "serial") out_ << ",\"rate\":" << r.rate;
      out_ << ",\"bytes\":" << r.bytes << ",\"sent\":" << r.sent << ",\"outcome\":" << JsonString(r.outcome);
      if (!r.error.empty()) out_ << ",\"error\":" << JsonString(r.error);
      out_ << "}" << std::endl;
    });
}

ScriptRunner::~ScriptRunner() {
  if (options_.json) windows_.Form1->Link().SetSendObserver(nullptr);
}

int ScriptRunner::Run(std::istream& script) {
  std::string text{std::istreambuf_iterator<char>(script), {}};
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    const size_t end = text.find_first_of("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    line = WithoutComment(line);
    if (line.empty()) continue;
    dialogs_.line = number;
    const std::string reason = RunLine(line);
    out_.flush();
    if (!reason.empty()) {
      if (options_.json)
        out_ << "{\"type\":\"bad line\",\"line\":" << number << ",\"reason\":" << JsonString(reason) << "}"
             << std::endl;
      err_ << "script:" << number << ": " << reason << std::endl;
      return kLineFailed;
    }
    if (dialogs_.failures > 0 && options_.stopOnError) return kBoxShown;
    // Closing the main window ends the program, and so the script.
    if (windows_.Form1->Closed()) break;
  }
  return dialogs_.failures > 0 ? kBoxShown : 0;
}

// One line per control a script can name: name, kind, whether it shows
// with its window and takes input, its text and its items.
void ScriptRunner::ListControls(const std::string& instance) {
  QWidget* window = Window(instance);
  if (options_.json)
    out_ << "{\"type\":\"window\",\"name\":" << JsonString(instance)
         << ",\"shown\":" << (window->isVisible() ? "true" : "false")
         << ",\"title\":" << JsonString(window->windowTitle().toStdString()) << "}" << std::endl;
  else
    out_ << instance << " window " << (window->isVisible() ? "shown" : "not shown") << " \""
         << window->windowTitle().toStdString() << "\"" << std::endl;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    // Pieces of other controls and the program's own helpers have no name
    // a script could use; the panels' container holds controls but is none.
    if (name.empty() || name.rfind("qt_", 0) == 0 || qobject_cast<FeaturePanels*>(w)) continue;
    std::string kind, text, items;
    if (auto* ip = qobject_cast<TIPEdit*>(w)) {
      kind = "address";
      text = ip->IPString();
    } else if (auto* box = qobject_cast<TComboBox*>(w)) {
      kind = "box";
      text = box->Text();
      for (int i = 0; i < box->count(); ++i) items += (i ? "|" : "") + box->itemText(i).toStdString();
    } else if (auto* spinner = qobject_cast<TUpDown*>(w)) {
      kind = "spinner";
      text = std::to_string(spinner->Position()) + " (" + std::to_string(spinner->Min()) + " to " +
             std::to_string(spinner->Max()) + ")";
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
      kind = "spinner";
      text = std::to_string(spin->value()) + " (" + std::to_string(spin->minimum()) + " to " +
             std::to_string(spin->maximum()) + ")";
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      kind = radio->isChecked() ? "radio button, selected" : "radio button";
      text = Plain(radio->text()).toStdString();
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      kind = check->isChecked() ? "check box, ticked" : "check box";
      text = Plain(check->text()).toStdString();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      kind = "button";
      text = Plain(button->text()).toStdString();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      kind = edit->isReadOnly() ? "edit, read-only" : "edit";
      text = edit->text().toStdString();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      kind = "label";
      text = label->text().toStdString();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      kind = "group";
      text = group->title().toStdString();
      for (QRadioButton* r : group->findChildren<QRadioButton*>())
        items += (items.empty() ? "" : "|") + Plain(r->text()).toStdString();
    } else {
      continue;
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (options_.json) {
      out_ << "{\"type\":\"control\",\"name\":" << JsonString(instance + "." + name)
           << ",\"kind\":" << JsonString(kind) << ",\"shown\":" << (w->isVisibleTo(window) ? "true" : "false")
           << ",\"enabled\":" << (w->isEnabled() ? "true" : "false") << ",\"text\":" << JsonString(text)
           << ",\"items\":[";
      std::istringstream list(items);
      std::string item;
      for (bool first = true; std::getline(list, item, '|'); first = false)
        out_ << (first ? "" : ",") << JsonString(item);
      out_ << "]}" << std::endl;
      continue;
    }
    out_ << instance << "." << name << " " << kind << (w->isVisibleTo(window) ? " shown" : " hidden")
         << (w->isEnabled() ? " enabled" : " disabled") << " \"" << text << "\"";
    if (!items.empty()) out_ << " items: " << items;
    out_ << std::endl;
  }
}

QWidget* ScriptRunner::Window(const std::string& instance) const {
  if (instance == "Form1") return windows_.Form1.get();
  if (instance == "bmf") return windows_.bmf.get();
  if (instance == "ledf") return windows_.ledf.get();
  if (instance == "nvf") return windows_.nvf.get();
  if (instance == "Form2") return windows_.Form2.get();
  return nullptr;
}

QObject* ScriptRunner::Control(const std::string& name, std::string& reason) const {
  const auto dot = name.find('.');
  if (dot == std::string::npos) {
    reason = "'" + name + "' is not Instance.control";
    return nullptr;
  }
  QWidget* window = Window(name.substr(0, dot));
  if (!window) {
    reason = "unknown window '" + name.substr(0, dot) + "'";
    return nullptr;
  }
  const QString control = QString::fromStdString(name.substr(dot + 1));
  QObject* found = window->objectName() == control ? window : window->findChild<QObject*>(control);
  if (!found) reason = "unknown control '" + name + "'";
  return found;
}

std::string ScriptRunner::RunLine(const std::string& line) {
  std::istringstream words(line);
  std::string command, target;
  words >> command;
  std::string rest;
  std::getline(words, rest);
  rest = Trim(rest);

  if (command == "wait") {
    auto ms = TryStrToInt(rest);
    if (!ms || *ms < 0) return "wait needs one number of milliseconds";
    RunEventsFor(*ms);
    return {};
  }
  if (command == "list") {
    if (rest.find(' ') != std::string::npos) return "list takes one window at the most";
    for (const char* instance : {"Form1", "bmf", "ledf", "nvf", "Form2"}) {
      if (!rest.empty() && rest != instance) continue;
      ListControls(instance);
    }
    if (!rest.empty() && !Window(rest)) return "unknown window '" + rest + "'";
    return {};
  }
  if (command == "wait-shown") {
    std::istringstream parts(rest);
    std::string instance, msText, extra;
    parts >> instance >> msText >> extra;
    QWidget* window = Window(instance);
    if (!window) return "wait-shown needs a window: Form1, bmf, ledf, nvf or Form2";
    const auto ms = msText.empty() ? std::optional<int>(kWaitShownMs) : TryStrToInt(msText);
    if (!ms || *ms < 0 || !extra.empty())
      return "wait-shown takes a window and at most a number of milliseconds";
    QDeadlineTimer deadline(*ms);
    while (!window->isVisible() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!window->isVisible()) return "'" + instance + "' did not open within " + std::to_string(*ms) + " ms";
    return {};
  }
  if (command == "file") {
    if (rest.empty()) return "file needs a path or 'cancel'";
    if (rest == "cancel")
      dialogs_.fileAnswers.push_back(std::nullopt);
    else
      dialogs_.fileAnswers.push_back(rest);
    return {};
  }

  const auto space = rest.find(' ');
  target = rest.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : Trim(rest.substr(space + 1));
  const bool known = command == "select" || command == "type" || command == "tick" || command == "untick" ||
                     command == "click" || command == "spin" || command == "print";
  if (!known) return "unknown command '" + command + "'";
  if (target.empty()) return command + " needs a control";
  const bool takesArgument = command == "select" || command == "type" || command == "spin";
  if (!takesArgument && !argument.empty()) return "extra words after '" + target + "': '" + argument + "'";
  if (command == "spin" && argument.find(' ') != std::string::npos)
    return "extra words after '" + target + " " + argument.substr(0, argument.find(' ')) + "'";

  control_ = target;
  std::string reason;
  QObject* object = Control(target, reason);
  if (!object) return reason;
  auto* widget = qobject_cast<QWidget*>(object);
  const QString text = QString::fromStdString(argument);

  if (command == "print") {
    std::string shown;
    QColor colour;
    if (auto* ip = qobject_cast<TIPEdit*>(object)) {
      shown = ip->IPString();
    } else if (auto* box = qobject_cast<TComboBox*>(object)) {
      shown = box->Text();
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
      shown = label->text().toStdString();
      colour = label->palette().color(label->foregroundRole());
    } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
      shown = edit->text().toStdString();
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      shown = Plain(button->text()).toStdString();
      if (button->isCheckable()) shown += button->isChecked() ? " [ticked]" : " [unticked]";
    } else if (auto* spin = qobject_cast<QSpinBox*>(object)) {
      shown = std::to_string(spin->value());
    } else if (widget) {
      shown = widget->windowTitle().toStdString();
    }
    const bool withColour = object->property(kColourSpeaks).toBool() && colour.isValid();
    if (options_.json) {
      out_ << "{\"type\":\"print\",\"line\":" << dialogs_.line << ",\"control\":" << JsonString(target)
           << ",\"text\":" << JsonString(shown);
      if (withColour) out_ << ",\"colour\":" << JsonString(Hex(colour).toStdString());
      out_ << "}" << std::endl;
      return {};
    }
    out_ << target << ": " << shown;
    if (withColour) out_ << " " << Hex(colour).toStdString();
    out_ << std::endl;
    return {};
  }

  if (widget && !widget->isEnabled()) return "'" + target + "' is disabled";

  if (command == "select") {
    if (argument.empty()) return "select needs an item";
    if (auto* box = qobject_cast<TComboBox*>(object)) {
      const int index = box->findText(text, Qt::MatchExactly);
      if (index < 0) return "'" + target + "' has no item '" + argument + "'";
      box->PickItem(index);
      return {};
    }
    // A radio group: the radio button of that caption.
    if (widget) {
      for (QRadioButton* radio : widget->findChildren<QRadioButton*>()) {
        if (Plain(radio->text()) != text) continue;
        if (!radio->isEnabled()) return "'" + argument + "' of '" + target + "' is disabled";
        if (!radio->isChecked()) radio->click();
        return {};
      }
      if (!widget->findChildren<QRadioButton*>().isEmpty())
        return "'" + target + "' has no item '" + argument + "'";
    }
    return "'" + target + "' has no items to select";
  }

  if (command == "type") {
    auto tooLong = [&](const QLineEdit* edit) {
      return text.size() > edit->maxLength()
                 ? "'" + target + "' takes at most " + std::to_string(edit->maxLength()) +
                       " characters, not '" + argument + "'"
                 : std::string();
    };
    if (auto* ip = qobject_cast<TIPEdit*>(object)) {
      // A text the box would turn into some other address is refused.
      if (!IsIPv4(argument)) return "'" + argument + "' is not an IPv4 address";
      ip->SetIPString(argument);
    } else if (auto* box = qobject_cast<TComboBox*>(object)) {
      if (auto refused = tooLong(box->lineEdit()); !refused.empty()) return refused;
      box->TypeText(argument);
    } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
      if (edit->isReadOnly()) return "'" + target + "' is read-only";
      if (auto refused = tooLong(edit); !refused.empty()) return refused;
      // As typing does: the edit's own length limit applies and its
      // change handler runs.
      edit->selectAll();
      edit->insert(text);
    } else {
      return "'" + target + "' takes no typed text";
    }
    return {};
  }

  if (command == "tick" || command == "untick") {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->isCheckable()) return "'" + target + "' is no check box or radio button";
    const bool wanted = command == "tick";
    if (button->isChecked() != wanted) button->click();
    if (button->isChecked() != wanted) return "'" + target + "' cannot be " + command + "ed";
    return {};
  }

  if (command == "click") {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button) return "'" + target + "' is no button";
    button->click();
    return {};
  }

  // spin
  auto position = TryStrToInt(argument);
  if (!position) return "spin needs a position";
  if (auto* spin = qobject_cast<QSpinBox*>(object)) {
    spin->setValue(*position);
    if (spin->value() != *position)
      return "'" + target + "' goes from " + std::to_string(spin->minimum()) + " to " +
             std::to_string(spin->maximum());
    return {};
  }
  if (object->metaObject()->indexOfProperty("position") >= 0) {
    object->setProperty("position", *position);
    if (object->property("position").toInt() != *position) return "'" + target + "' cannot be at " + argument;
    return {};
  }
  return "'" + target + "' is no spinner";
}

std::string ScriptHelp() {
  return R"(Usage: printset [--script FILE [--stop-on-error] [--report json]]
       printset --ports

Without options printset opens its main window.

  --script FILE    Run FILE ('-' reads standard input) against the windows,
                   which are created but not shown, and exit. Every line sends
                   exactly what the same clicks would, and waits for its send.
  --stop-on-error  End the script at the first error box, notice or
                   "Connect error".
  --report json    Write one JSON object per line instead of the text lines:
                   every box (kind, text, line), every send (line, control,
                   channel, device or address:port, rate, bytes, bytes sent,
                   outcome), prints and lists; a line that cannot run also
                   gives a "bad line" object.
  --ports          Show the device behind each port (LPT1, LPT2, COM1 ... COM8),
                   whether this user may use it and, if not, the command that
                   changes that; list the USB serial adapters and printers
                   found, with the variable that maps each to a port.
  --help           Show this text.

Script lines: words are separated by spaces or tabs; "#" at the start of a
line or after white space begins a comment; LF, CRLF and CR line ends and a
UTF-8 byte-order mark are fine. A control is Instance.control, the instances
being Form1, bmf, ledf, nvf and Form2:
  select Form1.dk COM3     pick the item of exactly this text (a radio group:
                           the radio button of that caption)
  type Form1.sd 1234       replace the text as typing would (a box then
                           selects no item; Form1.IPE takes an IPv4 address);
                           a text the control refuses is a line that cannot run
  tick Form1.szt           click a check box or radio button when it is not
  untick Form1.szt         in the state named, running its handler
  click Form1.Button6      press a button, hidden or not, if it is enabled
  spin Form1.UpDown1 7     set a spinner's position
  file PATH | file cancel  the answer of the next file dialog
  print Form2.Label2       print the control's text (Form2.Label2: and its
                           colour as #RRGGBB)
  list [WINDOW]            print each control a script can name: its kind,
                           whether it shows and is enabled, its text, items
  wait-shown WINDOW [MS]   wait until the window has opened (5000 ms at the
                           most), else the line cannot run
  wait MS                  let the event loop run for MS milliseconds

The feature panels' controls are disabled until their check box is ticked:
  tick Form1.bpck
  spin Form1.UpDown1 7
  click Form1.bpb
Decimal numbers (the black-mark offsets) are typed with the decimal
separator of the locale (LC_NUMERIC / LANG), as a user would type them.
Closing the main window (click Form1.Button7) ends the script.

Output: each information box prints "information: TEXT" and each error box
"error: TEXT" on standard output, and the script goes on. A line that cannot
run prints "script:LINE: reason" on standard error.

Exit status:
  0  every line ran and no error box, notice or "Connect error" appeared
  1  the script ran, but at least one of those appeared
  2  a line could not run (the script stops there), or the file or the
     environment is wrong

Devices: PRINTSET_LPT1, PRINTSET_LPT2, PRINTSET_COM1 ... PRINTSET_COM8 name the
device of a port; PRINTSET_NET_PORT the printer's TCP port (9100, 1 to 65535).
A PRINTSET_ variable that is set must not be empty. PRINTSET_DEBUG=1 shows
Qt's own diagnostics on standard error.
)";
}

}  // namespace printset
