/*
 * Checks that the port combo box passes Alt and Meta key combinations on to its window without
 * typing them or changing the selection. Typing, clipboard shortcuts, undo and Alt+Down must still
 * work. The fixture focuses a box of six ports in a RecordingWindow and counts its userChanged
 * signals.
 */
#include "widgets/combobox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <vector>

#include "tests/support/recording_window.h"

using namespace printset;

namespace {

// A port box as the main window has it, its first item selected.
class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 60);
    box = new TComboBox(&window, "dk", {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4"}, 0);
    box->setGeometry(10, 10, 150, 28);
    QObject::connect(box, &TComboBox::userChanged, [this] { ++changes; });
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
  }

  RecordingWindow window;
  TComboBox* box = nullptr;
  int changes = 0;
};

TEST_F(ComboBoxTest, AltCharactersAreNotTypedButGoOnToTheWindow) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {Qt::Key_P, Qt::AltModifier},
      {Qt::Key_O, Qt::AltModifier},
      {Qt::Key_C, Qt::AltModifier},
      {Qt::Key_Q, Qt::AltModifier},
      {Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier},
      {Qt::Key_1, Qt::AltModifier},
      {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier},
      {Qt::Key_P, Qt::MetaModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    window.keys.clear();
    // Through the box, where the focus delivers keys, and straight to its edit.
    QTest::keyClick(box, c.key, c.modifiers);
    QTest::keyClick(box->lineEdit(), c.key, c.modifiers);
    EXPECT_EQ(box->Text(), "LPT1");
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(box->ItemText(), "LPT1");
    // Each case clicks twice, so the key must reach window.keys twice; a missing count means the
    // box kept it.
    EXPECT_EQ(std::ranges::count(window.keys, c.key), 2);
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(ComboBoxTest, TypingEditingShortcutsAndAltDownStillWork) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "LPT1");
  QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(box->Text(), "");
  EXPECT_EQ(box->ItemIndex(), -1);
  // Only the cut counted as a user change; select-all and copy left the text alone.
  EXPECT_EQ(changes, 1);
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(box->Text(), "LPT1");
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, "COM");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  // Ctrl+A selects LPT1, COM replaces it and Ctrl+V pastes the copied LPT1 after it; COMLPT1
  // matches no item, so the index is -1.
  EXPECT_EQ(box->Text(), "COMLPT1");
  EXPECT_EQ(box->ItemIndex(), -1);

  QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
  // Alt+Down must open the list rather than be passed on like the other Alt keys; the wait gives
  // the popup up to five seconds to show.
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 5000));
  box->hidePopup();
}

}  // namespace
