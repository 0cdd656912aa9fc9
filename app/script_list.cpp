// The script's list command: each control a script can name, what it is,
// what it holds and the action it runs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "actions/action.h"
#include "app/application.h"
#include "app/script.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/updown.h"
#include "widgets/vcl.h"
#include "windows/feature_panels.h"

namespace printset {

namespace {
// What Describe finds out about one control for List to print: a kind word, a one-line text, and
// items, which stay empty except for boxes and groups.
struct Listed {
  std::string kind, text;
  std::vector<std::string> items;
};

// What a control is and holds; nothing for a widget a script cannot use.
std::optional<Listed> Describe(QWidget* w) {
  Listed l;
  // The order of these casts matters: QRadioButton and QCheckBox both derive from QAbstractButton.
  // If they were tested after it, every radio button and check box would be listed as a plain
  // "button" with no checked state.
  if (auto* ip = qobject_cast<TIPEdit*>(w)) {
    l.kind = "address";
    l.text = ip->IPString();
  } else if (auto* box = qobject_cast<TComboBox*>(w)) {
    l.kind = "box";
    l.text = box->Text();
    for (int i = 0; i < box->count(); ++i) l.items.push_back(box->itemText(i).toStdString());
  } else if (auto* spinner = qobject_cast<TUpDown*>(w)) {
    l.kind = "spinner";
    // The position is followed by the range, e.g. position 7 with Min 1 and Max 10 gives "7 (1 to
    // 10)".
    l.text = std::to_string(spinner->Position()) + " (" + std::to_string(spinner->Min()) + " to " +
             std::to_string(spinner->Max()) + ")";
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    l.kind = "spinner";
    l.text = std::to_string(spin->value()) + " (" + std::to_string(spin->minimum()) + " to " +
             std::to_string(spin->maximum()) + ")";
  } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    l.kind = radio->isChecked() ? "radio button, selected" : "radio button";
    l.text = PlainCaption(radio->text()).toStdString();
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    l.kind = check->isChecked() ? "check box, ticked" : "check box";
    l.text = PlainCaption(check->text()).toStdString();
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    l.kind = "button";
    l.text = PlainCaption(button->text()).toStdString();
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    l.kind = edit->isReadOnly() ? "edit, read-only" : "edit";
    l.text = edit->text().toStdString();
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    l.kind = "label";
    l.text = label->text().toStdString();
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    l.kind = "group";
    l.text = group->title().toStdString();
    // findChildren searches all descendants, so radio buttons nested deeper inside the group are
    // also items, in Qt's child order.
    for (QRadioButton* r : group->findChildren<QRadioButton*>())
      l.items.push_back(PlainCaption(r->text()).toStdString());
  } else {
    return std::nullopt;
  }
  // Newlines in the text become spaces, so each control stays on one output line. Items are not
  // changed.
  std::replace(l.text.begin(), l.text.end(), '\n', ' ');
  return l;
}
}  // namespace

// rest is everything after "list". Empty lists every window in ScriptWindowNames order; a single
// name lists only that window. Any space means more than one word and is refused. Returns the
// reason a line cannot run, or an empty string on success.
std::string ScriptRunner::List(const std::string& rest) {
  if (rest.find(' ') != std::string::npos) return "list takes one window at the most";
  for (const std::string& instance : ScriptWindowNames()) {
    if (!rest.empty() && rest != instance) continue;
    ListControls(instance);
  }
  // Checked after the loop: an unknown name matched no window, so nothing was listed before this
  // error is returned.
  if (!rest.empty() && !Window(rest)) return "unknown window '" + rest + "'";
  return {};
}

// One line per control a script can name: name, kind, whether it shows
// with its window and takes input, its text, its items and its action.
void ScriptRunner::ListControls(const std::string& instance) {
  // Window is not checked for null here. List only passes names taken from ScriptWindowNames.
  QWidget* window = Window(instance);
  const std::string title = window->windowTitle().toStdString();
  if (options_.json)
    Json({{"type", "window"}, {"name", instance}, {"shown", window->isVisible()}, {"title", title}});
  else
    out_ << instance << " window " << (window->isVisible() ? "shown" : "not shown") << " \"" << title << "\""
         << std::endl;
  // findChildren is recursive, so controls inside the feature panels' containers are reached even
  // though the containers themselves are skipped below.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    // Pieces of other controls and the program's own helpers have no name
    // a script could use; the panels' containers hold controls but are none.
    if (name.empty() || name.rfind("qt_", 0) == 0 || qobject_cast<FeaturePanels*>(w) ||
        w->property(kPanelGroup).toBool())
      continue;
    const auto listed = Describe(w);
    if (!listed) continue;
    const std::string full = instance + "." + name;
    // A control with no binding gets no action, either in JSON or in the text line.
    const std::optional<Binding> binding = BindingOf(w);
    if (options_.json) {
      std::vector<JsonValue> items(listed->items.begin(), listed->items.end());
      JsonObject control{{"type", "control"},
                         {"name", full},
                         {"kind", listed->kind},
                         {"shown", w->isVisibleTo(window)},
                         {"enabled", w->isEnabled()},
                         {"text", listed->text},
                         {"items", JsonValue::Array(items)}};
      if (binding) control.Set("action", binding->action);
      Json(control);
      continue;
    }
    // Example line: Form1.UpDown1 spinner shown disabled "7 (1 to 10)".
    out_ << full << " " << listed->kind << (w->isVisibleTo(window) ? " shown" : " hidden")
         << (w->isEnabled() ? " enabled" : " disabled") << " \"" << listed->text << "\"";
    if (!listed->items.empty()) {
      out_ << " items: ";
      // Items are joined with "|" and no separator comes before the first, so items a and b print
      // as "a|b".
      for (size_t i = 0; i < listed->items.size(); ++i) out_ << (i ? "|" : "") << listed->items[i];
    }
    if (binding) out_ << " action: " << binding->action;
    out_ << std::endl;
  }
}

}  // namespace printset
