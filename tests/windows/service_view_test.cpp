// The service view: every panel control shown, described and reachable by
// the keyboard, the enable rules kept, and a panel's button sending from
// there; a plain start shows none of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QScreen>
#include <QTest>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "core/bytes.h"
#include "tests/support/files.h"
#include "tests/support/recording_dialogs.h"
#include "windows/panel_controls.h"

using namespace printset;

namespace {
QWidget* Named(Windows& w, const std::string& name) {
  return w.Form1->findChild<QWidget*>(QString::fromStdString(name));
}

// The widgets Tab reaches, from the port list round the window once.
std::set<QWidget*> TabChain(Windows& w) {
  std::set<QWidget*> chain;
  QWidget* at = Named(w, "dk");
  for (int i = 0; i < 1000 && chain.insert(at).second; ++i) at = at->nextInFocusChain();
  return chain;
}
}  // namespace

TEST(ServiceView, APlainStartShowsNoPanel) {
  Windows w{TestDevices()};
  w.Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  ForEachPanelControl([&](const Panel&, const PanelControl& row) {
    EXPECT_FALSE(Named(w, ControlName(row))->isVisible()) << ControlName(row);
  });
  EXPECT_EQ(w.Form1->size(), QSize(558, 357));
  // The way in is there, with its shortcut shown in the context menu.
  EXPECT_EQ(w.Form1->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(w.Form1->actions().contains(w.Form1->ServiceAction));
  EXPECT_EQ(w.Form1->ServiceAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  EXPECT_TRUE(w.Form1->ServiceAction->isShortcutVisibleInContextMenu());
}

// Every control of a shown section is on the screen in its section's
// group, whole and clear of the others, described and reachable by Tab;
// what no handler reads stays out of sight.
TEST(ServiceView, EveryPanelControlIsShownDescribedAndReachable) {
  Windows w{TestDevices()};
  w.Form1->show();
  w.Form1->ServiceAction->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  const std::set<QWidget*> chain = TabChain(w);
  std::map<Section, std::set<QWidget*>> groups;
  std::vector<std::pair<std::string, QRect>> shown;
  ForEachPanelControl([&](const Panel& panel, const PanelControl& row) {
    const std::string name = ControlName(row);
    SCOPED_TRACE(name);
    QWidget* control = Named(w, name);
    if (panel.section == Section::Unread) {
      EXPECT_FALSE(control->isVisible());
      return;
    }
    EXPECT_TRUE(control->isVisible());
    auto* group = qobject_cast<QGroupBox*>(control->parentWidget());
    ASSERT_NE(group, nullptr);
    groups[panel.section].insert(group);
    // Whole: inside its group and as large as it asks to be at the least.
    EXPECT_TRUE(group->contentsRect().contains(control->geometry()));
    const int least =
        control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
    EXPECT_GE(control->width(), least);
    const QRect place(control->mapTo(w.Form1.get(), QPoint(0, 0)), control->size());
    for (const auto& [other, otherPlace] : shown) EXPECT_FALSE(place.intersects(otherPlace)) << other;
    shown.emplace_back(name, place);

    EXPECT_FALSE(control->toolTip().isEmpty());
    EXPECT_EQ(control->toolTip(), control->accessibleDescription());
    if (row.tip) {
      EXPECT_EQ(control->toolTip(), QString::fromUtf8(row.tip));
    }
    if (control->focusPolicy() != Qt::NoFocus) {
      EXPECT_TRUE(chain.count(control)) << "out of the tab order";
      EXPECT_FALSE(control->accessibleName().isEmpty());
    }
  });
  // One group for each section.
  std::set<QWidget*> all;
  for (const auto& [section, boxes] : groups) {
    EXPECT_EQ(boxes.size(), 1u) << static_cast<int>(section);
    all.insert(boxes.begin(), boxes.end());
  }
  EXPECT_EQ(all.size(), groups.size());
  // In English, whatever the caption says.
  EXPECT_EQ(Named(w, "sdb")->toolTip(), "Set the dot-matrix print density");
  EXPECT_EQ(Named(w, "CheckBox1")->toolTip(), "Enables: Set the dot-matrix print density");
  // Within a 1366 x 768 screen, and resizable.
  EXPECT_LE(w.Form1->frameGeometry().width(), 1366);
  EXPECT_LE(w.Form1->frameGeometry().height(), 768);
  EXPECT_LT(w.Form1->minimumSize().width(), w.Form1->maximumSize().width());
}

// The boxes of a group stand in one column and the buttons they enable in
// the next, so the panels read as a form.
TEST(ServiceView, BoxesAndTheirButtonsLineUp) {
  Windows w{TestDevices()};
  w.Form1->ShowServiceView();
  w.Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  std::map<Section, std::set<int>> boxLefts, buttonLefts;
  for (const Panel& panel : PanelTable()) {
    if (!panel.Box() || panel.section == Section::Unread) continue;
    boxLefts[panel.section].insert(Named(w, ControlName(*panel.Box()))->x());
    buttonLefts[panel.section].insert(Named(w, ControlName(panel.lines[0].at(1)))->x());
  }
  ASSERT_FALSE(boxLefts.empty());
  for (const auto& [section, lefts] : boxLefts) EXPECT_EQ(lefts.size(), 1u) << static_cast<int>(section);
  for (const auto& [section, lefts] : buttonLefts) EXPECT_EQ(lefts.size(), 1u) << static_cast<int>(section);
}

TEST(ServiceView, ThePanelsKeepTheirEnableRulesAndSendFromThere) {
  TempDir temp("printset-service");
  DeviceMap devices = TestDevices();
  MappedPort lpt1(devices, "LPT1", temp.Path() / "lpt1");
  RecordingDialogs boxes;
  Windows w{devices};
  w.Form1->ShowServiceView();
  w.Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  auto* check = static_cast<QAbstractButton*>(Named(w, "CheckBox1"));
  auto* button = static_cast<QAbstractButton*>(Named(w, "sdb"));
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
  ASSERT_TRUE(check->isChecked());
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(HexDump(ReadFile(lpt1.Path())), "1F 1B 1F 60 04 05 06 55");
  EXPECT_TRUE(boxes.errors.empty());
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
  EXPECT_FALSE(button->isEnabled());
}
