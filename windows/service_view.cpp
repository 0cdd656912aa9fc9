// The service view: every feature panel of the main window shown, in a
// group for each section of PanelTable(), each control saying in English
// what its action does.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "actions/action.h"
#include "widgets/action_invoke.h"
#include "widgets/vcl.h"
#include "windows/feature_panels.h"
#include "windows/form1.h"
#include "windows/panel_controls.h"

namespace printset {

namespace {
const char* Title(Section section) {
  switch (section) {
    case Section::Settings:
      return "Settings";
    case Section::TestsAndDevices:
      return "Tests and devices";
    case Section::ToolWindows:
      return "Tool windows";
    case Section::Unread:
      break;
  }
  return nullptr;
}

// A control without an action of its own carries its panel's: its tooltip
// and a screen reader's description say what the panel does.
void Describe(QWidget* control, const PanelControl& row, const Panel& panel) {
  if (control->property("actionId").isValid()) return;  // a button of its own action
  QString description;
  if (row.tip)
    description = QString::fromUtf8(row.tip);
  else if (const char* action = panel.Action())
    description = QString::fromStdString(FindAction(action)->description);
  if (&row == panel.Box()) description = QStringLiteral("Enables: ") + description;
  control->setToolTip(description);
  control->setAccessibleDescription(description);
  QString name;
  if (row.spoken)
    name = QString::fromUtf8(row.spoken);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    name = PlainCaption(button->text()).simplified();
  else if (auto* label = qobject_cast<QLabel*>(control))
    name = label->text().simplified();
  control->setAccessibleName(name);
}
}  // namespace

void FeaturePanels::ShowServiceView() {
  if (serviceView_) return;
  serviceView_ = true;
  // The hidden layout gives way; the controls stay and move into the groups.
  delete layout();
  for (const Made& made : controls_)
    if (made.panel->section == Section::Unread) made.widget->hide();

  // Settings on the left, the rest on the right; Tab goes through them in
  // that order.
  auto* columns = new QHBoxLayout(this);
  auto* right = new QVBoxLayout;
  QWidget* tabs = nullptr;
  for (const Section section : {Section::Settings, Section::TestsAndDevices, Section::ToolWindows}) {
    auto* group = new QGroupBox(U(Title(section)), this);
    group->setProperty(kPanelGroup, true);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->setContentsMargins(6, 4, 6, 4);
    int row = 0;
    for (const Panel& panel : PanelTable()) {
      if (panel.section != section) continue;
      LayOut(panel, grid, row, &tabs);
    }
    if (section == Section::ToolWindows) {
      // Not a panel: it sends nothing, it finds the printer to send to.
      auto* find = new QPushButton(U("Find printers…"), group);
      find->setObjectName("FindPrintersButton");
      const QString description = U("Find the printers on the network and choose one for Ethernet");
      find->setToolTip(description);
      find->setAccessibleDescription(description);
      OnClick(find, [this] { form_.ShowFindPrinters(); });
      grid->addWidget(find, row++, 1);
      if (tabs) setTabOrder(tabs, find);
      tabs = find;
      auto* fleet = new QPushButton(U("Fleet…"), group);
      fleet->setObjectName("FleetButton");
      const QString fleetDescription = U("The inventory of printers, their status, a profile applied to all");
      fleet->setToolTip(fleetDescription);
      fleet->setAccessibleDescription(fleetDescription);
      OnClick(fleet, [this] { form_.ShowFleet(); });
      grid->addWidget(fleet, row++, 1);
      setTabOrder(tabs, fleet);
      tabs = fleet;
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(row, 1);
    if (section == Section::Settings)
      columns->addWidget(group);
    else
      right->addWidget(group);
  }
  columns->addLayout(right);
  for (const Made& made : controls_) {
    if (made.panel->section == Section::Unread) continue;
    Describe(made.widget, *made.row, *made.panel);
    made.widget->show();
  }
  show();
}

}  // namespace printset
