// The script's commands on single controls: select, type, tick, untick,
// click, spin and print.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "app/application.h"
#include "app/script.h"
#include "core/numconv.h"
#include "link/address.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// Upper-case "#RRGGBB"; red gives "#FF0000".
QString Hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }
}  // namespace

// "Form1.Button6" splits at the first dot into window "Form1" and control "Button6"; any further
// dots stay in the control part. A control name equal to the window's own objectName gives the
// window itself; otherwise findChild searches all descendants.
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

QObject* ScriptRunner::Target(const std::string& command, const std::string& rest, bool takesArgument,
                              bool mayBeDisabled, std::string& argument, std::string& reason) {
  const auto space = rest.find(' ');
  const std::string target = rest.substr(0, space);
  // The argument starts at the first non-space after the target, so "Form1.dk   COM3" gives
  // "COM3". RunLine has trimmed rest, so a space here is always followed by a word.
  argument = space == std::string::npos ? std::string() : rest.substr(rest.find_first_not_of(' ', space));
  if (target.empty()) {
    reason = command + " needs a control";
    return nullptr;
  }
  if (!takesArgument && !argument.empty()) {
    reason = "extra words after '" + target + "': '" + argument + "'";
    return nullptr;
  }
  // Set before the lookup, so messages and sends from this line name the target as written, even
  // when it is not found.
  control_ = target;
  QObject* object = Control(target, reason);
  if (!object) return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  // Objects that are not widgets skip the enabled check.
  if (!mayBeDisabled && widget && !widget->isEnabled()) {
    reason = "'" + target + "' is disabled";
    return nullptr;
  }
  return object;
}

std::string ScriptRunner::Select(const std::string& rest) {
  std::string argument, reason;
  QObject* object = Target("select", rest, true, false, argument, reason);
  if (!object) return reason;
  if (argument.empty()) return "select needs an item";
  const QString text = QString::fromStdString(argument);
  if (auto* box = qobject_cast<TComboBox*>(object)) {
    // Exact, case-sensitive match; PickItem then selects by index.
    const int index = box->findText(text, Qt::MatchExactly);
    if (index < 0) return "'" + control_ + "' has no item '" + argument + "'";
    box->PickItem(index);
    return {};
  }
  // A radio group: the radio button of that caption.
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    // Captions are compared after PlainCaption. Only an unticked radio button is clicked, so its
    // handler runs once as after a user's click, and an already ticked one is left alone.
    for (QRadioButton* radio : widget->findChildren<QRadioButton*>()) {
      if (PlainCaption(radio->text()) != text) continue;
      if (!radio->isEnabled()) return "'" + argument + "' of '" + control_ + "' is disabled";
      if (!radio->isChecked()) radio->click();
      return {};
    }
    // Tells a group that lacks the caption apart from a control with no radio buttons at all.
    if (!widget->findChildren<QRadioButton*>().isEmpty())
      return "'" + control_ + "' has no item '" + argument + "'";
  }
  return "'" + control_ + "' has no items to select";
}

std::string ScriptRunner::Type(const std::string& rest) {
  std::string argument, reason;
  QObject* object = Target("type", rest, true, false, argument, reason);
  if (!object) return reason;
  const QString text = QString::fromStdString(argument);
  // Compares the text's length in UTF-16 units with maxLength, quoting the limit in the refusal.
  auto tooLong = [&](const QLineEdit* edit) {
    return text.size() > edit->maxLength()
               ? "'" + control_ + "' takes at most " + std::to_string(edit->maxLength()) +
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
    // A read-only edit is refused rather than changed behind its owner.
    if (edit->isReadOnly()) return "'" + control_ + "' is read-only";
    if (auto refused = tooLong(edit); !refused.empty()) return refused;
    // As typing does: the edit's own length limit applies and its change
    // handler runs.
    edit->selectAll();
    edit->insert(text);
  } else {
    return "'" + control_ + "' takes no typed text";
  }
  return {};
}

std::string ScriptRunner::SetTicked(const std::string& rest, bool ticked) {
  const std::string command = ticked ? "tick" : "untick";
  std::string argument, reason;
  QObject* object = Target(command, rest, false, false, argument, reason);
  if (!object) return reason;
  auto* button = qobject_cast<QAbstractButton*>(object);
  if (!button || !button->isCheckable()) return "'" + control_ + "' is no check box or radio button";
  // Clicks only when the state differs, so handlers run as for a user. The check after the click
  // catches buttons that ignore it, such as a ticked auto-exclusive radio button that "untick"
  // cannot clear.
  if (button->isChecked() != ticked) button->click();
  if (button->isChecked() != ticked) return "'" + control_ + "' cannot be " + command + "ed";
  return {};
}

std::string ScriptRunner::Tick(const std::string& rest) { return SetTicked(rest, true); }

std::string ScriptRunner::Untick(const std::string& rest) { return SetTicked(rest, false); }

std::string ScriptRunner::Click(const std::string& rest) {
  std::string argument, reason;
  QObject* object = Target("click", rest, false, false, argument, reason);
  if (!object) return reason;
  auto* button = qobject_cast<QAbstractButton*>(object);
  if (!button) return "'" + control_ + "' is no button";
  button->click();
  return {};
}

std::string ScriptRunner::Spin(const std::string& rest) {
  std::string argument, reason;
  QObject* object = Target("spin", rest, true, false, argument, reason);
  if (!object) return reason;
  // Only one word may follow the target; the refusal quotes the first of the extra words.
  if (argument.find(' ') != std::string::npos)
    return "extra words after '" + control_ + " " + argument.substr(0, argument.find(' ')) + "'";
  auto position = TryStrToInt(argument);
  if (!position) return "spin needs a position";
  if (auto* spin = qobject_cast<QSpinBox*>(object)) {
    // QSpinBox clamps setValue to its range, so a bad position reads back differently: with a
    // range of 1 to 10, "spin X 12" leaves 10 and the range is reported.
    spin->setValue(*position);
    if (spin->value() != *position)
      return "'" + control_ + "' goes from " + std::to_string(spin->minimum()) + " to " +
             std::to_string(spin->maximum());
    return {};
  }
  // Other spinners are driven through a Qt property named "position" and read back to check that
  // the value took.
  if (object->metaObject()->indexOfProperty("position") >= 0) {
    object->setProperty("position", *position);
    if (object->property("position").toInt() != *position)
      return "'" + control_ + "' cannot be at " + argument;
    return {};
  }
  return "'" + control_ + "' is no spinner";
}

std::string ScriptRunner::Print(const std::string& rest) {
  std::string argument, reason;
  // Disabled controls may be printed, since printing only reads them.
  QObject* object = Target("print", rest, false, true, argument, reason);
  if (!object) return reason;
  std::string shown;
  QColor colour;
  // The first matching cast wins, so the QWidget window-title case only covers what none of the
  // earlier casts match.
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
    shown = PlainCaption(button->text()).toStdString();
    if (button->isCheckable()) shown += button->isChecked() ? " [ticked]" : " [unticked]";
  } else if (auto* spin = qobject_cast<QSpinBox*>(object)) {
    shown = std::to_string(spin->value());
  } else if (auto* widget = qobject_cast<QWidget*>(object)) {
    shown = widget->windowTitle().toStdString();
  }
  // Only labels set a colour, and it is shown only for controls whose kColourSpeaks property is
  // true.
  const bool withColour = object->property(kColourSpeaks).toBool() && colour.isValid();
  if (options_.json) {
    JsonObject print{{"type", "print"}, {"line", dialogs_.line}, {"control", control_}, {"text", shown}};
    if (withColour) print.Set("colour", Hex(colour).toStdString());
    Json(print);
    return {};
  }
  // Plain output reads, for example, "Form1.Label3: Ready #FF0000".
  out_ << control_ << ": " << shown;
  if (withColour) out_ << " " << Hex(colour).toStdString();
  out_ << std::endl;
  return {};
}

}  // namespace printset
