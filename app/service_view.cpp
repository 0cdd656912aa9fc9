// The service view: every feature panel of the main window shown, in three
// groups, each control saying in English what its action does.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

#include "actions/action.h"
#include "app/feature_panels.h"
#include "app/panel_controls.h"
#include "widgets/action_invoke.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// One line of a group: the controls in their order, and the action they
// serve, whose description each control's tooltip gives.
struct ServiceRow {
  // Object names that ShowServiceView looks up with findChild. Their order here is both the order
  // along the line and the tab order.
  std::vector<const char*> controls;
  // Passed to FindAction and dereferenced without a check, so it must name an existing action.
  const char* action;
};

struct ServiceGroup {
  const char* title;
  std::vector<ServiceRow> rows;
};

// The first group becomes the left column; the others stack in the right column. Several rows can
// share one action, as the label rows do.
const ServiceGroup kGroups[] = {
    {"Settings",
     {{{"szt", "ph", "st", "cbs", "cs", "UpDown3"}, "h-parameter"},
      {{"Label5", "Label9", "Label11"}, "h-parameter"},
      {{"szt0", "pt", "st0", "cst"}, "code-page"},
      {{"tcb", "tb", "tc"}, "serial-baud"},
      {{"Label14", "Label15"}, "serial-baud"},
      {{"CheckBox1", "sdb", "dc"}, "density"},
      {{"CheckBox2", "crb", "crc"}, "line-feed"},
      {{"CheckBox5", "bb", "bc"}, "buzzer"},
      {{"CheckBox3", "cdb", "cdc"}, "reprint"},
      {{"CheckBox4", "msb", "msc"}, "emulation"},
      {{"CheckBox6", "fontb", "fontc"}, "small-font"},
      {{"bpck", "bpb", "Label12", "bpe1", "UpDown1", "Label13", "bpe2", "UpDown2", "ComboBox1"}, "beeper"}}},
    {"Tests and devices",
     {{{"Button1", "Edit1", "RadioButton1", "RadioButton2", "RadioButton3"}, "print-test"},
      {{"Open", "cut", "QButton"}, "drawer"},
      {{"Button2", "dck", "Lfck", "zxck", "bick", "dqck"}, "mechanism-test"},
      {{"Label7", "Edit2", "Label8", "Edit3"}, "mechanism-test"},
      {{"Button5"}, "auto-disconnect-off"},
      {{"StatusButton", "IdentifyButton"}, "status"}}},
    {"Tool windows",
     {{{"dcb", "db"}, "black-mark-window"},
      {{"lcb", "lb"}, "led-window"},
      {{"nvcb", "nvd", "nvp", "bbn"}, "nv-logo-window"},
      {{"Image1"}, "nv-logo-window"},
      {{"CheckBox7", "Button3"}, "status-window"}}},
};

// The row of a named control.
const PanelControl& RowOf(const QWidget* control) {
  // A linear search of PanelControls by object name. Rows with a null name are skipped.
  const std::string name = control->objectName().toStdString();
  for (const PanelControl& row : PanelControls())
    if (row.name && row.name == name) return row;
  // With no matching row, a shared Button-kind row is returned, so that control gets no "Enables:
  // " prefix.
  static const PanelControl none{ControlKind::Button};
  return none;
}

void Describe(QWidget* control, const Action& action) {
  // A control carrying an actionId property keeps the tooltip of its own action and is left
  // untouched.
  if (control->property("actionId").isValid()) return;  // a button of its own action
  QString description = QString::fromStdString(action.description);
  const PanelControl& row = RowOf(control);
  // A panel's check box gets "Enables: " before the action's description, since ticking it enables
  // that panel's controls.
  if (row.kind == ControlKind::PanelBox) description = QStringLiteral("Enables: ") + description;
  control->setToolTip(description);
  control->setAccessibleDescription(description);
  QString name;
  // The accessible name is the row's spoken text if there is one. Otherwise it is a button's plain
  // caption or a label's text, with white space simplified. Any other control gets an empty name.
  if (row.spoken)
    name = QString::fromUtf8(row.spoken);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    name = PlainCaption(button->text()).simplified();
  else if (auto* label = qobject_cast<QLabel*>(control))
    name = label->text().simplified();
  control->setAccessibleName(name);
}
}  // namespace

std::vector<std::string> ServiceViewControls() {
  std::vector<std::string> names;
  for (const ServiceGroup& g : kGroups)
    for (const ServiceRow& r : g.rows) names.insert(names.end(), r.controls.begin(), r.controls.end());
  return names;
}

void FeaturePanels::ShowServiceView() {
  // Only the first call builds the view; later calls return at once.
  if (serviceView_) return;
  serviceView_ = true;
  for (const PanelControl& row : PanelControls())
    if (row.look & kUnused) findChild<QWidget*>(row.name)->hide();

  auto* columns = new QHBoxLayout(this);
  auto* right = new QVBoxLayout;
  // Tab order is chained across all groups in table order. Controls that take no focus are left
  // out of the chain rather than breaking it.
  QWidget* previous = nullptr;
  for (const ServiceGroup& g : kGroups) {
    auto* group = new QGroupBox(U(g.title), this);
    group->setProperty(kPanelGroup, true);
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(3);
    rows->setContentsMargins(6, 4, 6, 4);
    for (const ServiceRow& r : g.rows) {
      auto* line = new QHBoxLayout;
      const Action& action = *FindAction(r.action);
      for (const char* name : r.controls) {
        auto* control = findChild<QWidget*>(name);
        // Edits and boxes keep the width they were made with.
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control))
          control->setFixedWidth(control->width());
        line->addWidget(control);
        control->show();
        Describe(control, action);
        if (control->focusPolicy() == Qt::NoFocus) continue;
        if (previous) setTabOrder(previous, control);
        previous = control;
      }
      line->addStretch();
      rows->addLayout(line);
    }
    rows->addStretch();
    // This compares the title pointers; only the first entry's own title matches, so that group
    // alone goes to the left column.
    if (g.title == kGroups[0].title)
      columns->addWidget(group);
    else
      right->addWidget(group);
  }
  columns->addLayout(right);
  // The layouts are complete at this point, so the panels show already arranged.
  show();
}

}  // namespace printset
