// The service view: every panel control shown, described and reachable by
// the keyboard, the enable rules kept, and a panel's button sending from
// there; a plain start shows none of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <set>

#include "app/application.h"
#include "core/bytes.h"
#include "tests/support/files.h"
#include "tests/support/recording_dialogs.h"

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
  for (const std::string& name : ServiceViewControls()) EXPECT_FALSE(Named(w, name)->isVisible()) << name;
  EXPECT_EQ(w.Form1->size(), QSize(558, 357));
  // The way in is there, with its shortcut shown in the context menu.
  EXPECT_EQ(w.Form1->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(w.Form1->actions().contains(w.Form1->ServiceAction));
  EXPECT_EQ(w.Form1->ServiceAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  EXPECT_TRUE(w.Form1->ServiceAction->isShortcutVisibleInContextMenu());
}

TEST(ServiceView, EveryPanelControlIsShownDescribedAndReachable) {
  Windows w{TestDevices()};
  w.Form1->show();
  w.Form1->ServiceAction->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  const std::set<QWidget*> chain = TabChain(w);
  for (const std::string& name : ServiceViewControls()) {
    QWidget* control = Named(w, name);
    EXPECT_TRUE(control->isVisible()) << name;
    EXPECT_FALSE(control->toolTip().isEmpty()) << name;
    EXPECT_EQ(control->toolTip(), control->accessibleDescription()) << name;
    if (control->focusPolicy() != Qt::NoFocus) {
      EXPECT_TRUE(chain.count(control)) << name << " is out of the tab order";
      EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
    }
  }
  // In English, whatever the caption says.
  EXPECT_EQ(Named(w, "sdb")->toolTip(), "Set the dot-matrix print density");
  EXPECT_EQ(Named(w, "CheckBox1")->toolTip(), "Enables: Set the dot-matrix print density");
  // What no handler reads stays out of sight.
  for (const char* hidden : {"Label2", "Label10", "Edit4", "Button4"})
    EXPECT_FALSE(Named(w, hidden)->isVisible()) << hidden;
  // Within a 1366 x 768 screen, and resizable.
  EXPECT_LE(w.Form1->frameGeometry().width(), 1366);
  EXPECT_LE(w.Form1->frameGeometry().height(), 768);
  EXPECT_LT(w.Form1->minimumSize().width(), w.Form1->maximumSize().width());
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
