// The LED display window through its real controls.
#include <QTest>
#include <chrono>

#include "core/bytes.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/windows/demo_fixture.h"

using namespace printset;

using namespace demotest;
using namespace std::chrono_literals;

namespace {
class LedfTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    // The base SetUp runs first, because it builds w, whose LED window is shown here.
    w.ledf->show();
  }
  Tledf& f() { return *w.ledf; }
};

TEST_F(LedfTest, EachButtonSendsItsCommand) {
  struct Case {
    QPushButton* button;
    const char* bytes;
  } cases[] = {
      {Named<QPushButton>(f(), "Button2"), "1B 73 31"},
      {Named<QPushButton>(f(), "Button3"), "1B 73 32"},
      {Named<QPushButton>(f(), "Button4"), "1B 51 41 31 32 33 34 35 36 37 38 0D"},  // the start text
      {Named<QPushButton>(f(), "Button5"), "0C"},
      {Named<QPushButton>(f(), "Button6"), "18"},
      {Named<QPushButton>(f(), "Button7"), "1B 40"},
  };
  for (const auto& c : cases) {
    // Every failure inside the loop names the button it came from.
    SCOPED_TRACE(c.button->objectName().toStdString());
    // Empties LPT1 so that Sent returns only this click's bytes.
    WriteFile(lpt1_, "");
    c.button->click();
    EXPECT_EQ(HexDump(Sent()), c.bytes);
  }
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

TEST_F(LedfTest, AmountIsSentAsTypedInGbkUpToNineCharacters) {
  Named<QLineEdit>(f(), "Edit1")->clear();
  Named<QPushButton>(f(), "Button4")->click();
  // An empty amount sends only the three-byte head and the closing 0D.
  EXPECT_EQ(HexDump(Sent()), "1B 51 41 0D");

  // Ten characters are typed, but the field keeps only the first nine.
  QTest::keyClicks(Named<QLineEdit>(f(), "Edit1"), "1234567890");
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit1")->text(), "123456789");
  Named<QPushButton>(f(), "Button4")->click();
  EXPECT_EQ(HexDump(Sent()), "1B 51 41 31 32 33 34 35 36 37 38 39 0D");

  Named<QLineEdit>(f(), "Edit1")->clear();
  Named<QLineEdit>(f(), "Edit1")->insert(QString::fromUtf8("￥12.5"));  // typed through an input method
  Named<QPushButton>(f(), "Button4")->click();
  // The full-width yen sign becomes the two GBK bytes A3 A4, while the digits and the point stay
  // one byte each.
  EXPECT_EQ(HexDump(Sent()), "1B 51 41 A3 A4 31 32 2E 35 0D");
}

TEST_F(LedfTest, SecondParallelPortIsServedToo) {
  const fs::path lpt2 = dir_ / "lpt2";
  WriteFile(lpt2, "");
  w.devices.Set("LPT2", lpt2.string());
  // Entry 1 of the port list routes the send to LPT2, as the file read back shows.
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(1);
  Named<QPushButton>(f(), "Button7")->click();
  EXPECT_EQ(HexDump(ReadFile(lpt2)), "1B 40");
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

TEST_F(LedfTest, SerialSendsAreOneEachAtTheShownRate) {
  PtyPair display;
  w.devices.Set("COM3", display.SlavePath());
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM3);
  Named<TComboBox>(*w.Form1, "sd")->SetItemIndex(0);  // 2400, the display's rate
  Named<QPushButton>(f(), "Button2")->click();
  Named<QPushButton>(f(), "Button3")->click();
  EXPECT_EQ(HexDump(display.Read(2000ms, 6)), "1B 73 31 1B 73 32");
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  const termios t = display.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B2400);
  // Each click opens and closes the line, so no connection is left open after the two sends.
  EXPECT_FALSE(w.Form1->cp.Connected());
}

TEST_F(LedfTest, ClosingHidesTheWindowAndKeepsTheAmount) {
  Named<QLineEdit>(f(), "Edit1")->setText("42");
  Named<QPushButton>(f(), "Button1")->click();
  // The window is only hidden, so the amount typed before survives the next show.
  EXPECT_FALSE(f().isVisible());
  f().show();
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit1")->text(), "42");
}

TEST_F(LedfTest, OpensFromTheMainWindowAndUsesThePortOfTheMoment) {
  f().hide();
  // The main window's LED panel is ticked before its button lb can open this window.
  Named<QCheckBox>(*w.Form1, "lcb")->click();
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kCOM3);
  Named<TComboBox>(*w.Form1, "sd")->SetItemIndex(0);  // 2400
  Named<QPushButton>(*w.Form1, "lb")->click();
  ASSERT_TRUE(f().isVisible());
  // The window does not repeat the main window's test.
  Named<TComboBox>(*w.Form1, "dk")->SetItemIndex(kLPT1);
  // The port is read at the time of the click: after dk is switched to LPT1, the next command goes
  // there, with no message.
  Named<QPushButton>(f(), "Button5")->click();
  EXPECT_EQ(HexDump(Sent()), "0C");
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}
}  // namespace
