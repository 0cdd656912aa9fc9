// The black-mark offset window through its real controls.
#include <QTest>
#include <chrono>

#include "core/bytes.h"
#include "demos/blackmark.h"
#include "tests/support/named.h"
#include "tests/support/tcp_listener.h"
#include "tests/windows/demo_fixture.h"

using namespace printset;

using namespace demotest;
using namespace std::chrono_literals;

namespace {
// Bytes every offset command from this window begins with; each test appends the four bytes that
// follow.
const char* const kHeader = "1D 54 1D 28 46 04 00";

// Runs against the real windows from DemoWindowTest, with LPT1 mapped to a file, so Sent() shows
// exactly what a button wrote.
class BmfTest : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    // The window is shown up front so its edits take key clicks; the last test hides it to check
    // that the main window reopens it.
    w.bmf->show();
  }
  // Types the value into the edit as the user would and clicks the button.
  void Enter(QLineEdit* edit, const QString& text, QPushButton* button) {
    // Selecting all and deleting first makes the typed text replace whatever the edit held.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    button->click();
  }
  Tbmf& f() { return *w.bmf; }
};

TEST_F(BmfTest, ForwardPrintStartTurnsTheWorkedValuesIntoUnits) {
  struct Case {
    const char* mm;
    const char* nL;
    const char* nH;
    const char* bytes;  // bytes 10 and 11
  } cases[] = {
      {"0", "0", "0", "00 00"},       {"10", "57", "0", "39 00"},       {"25.4", "144", "0", "90 00"},
      {"50", "27", "1", "1B 01"},     {"100", "55", "2", "37 02"},      {"0.2646", "2", "0", "02 00"},
      {"0.441", "2", "0", "02 00"},   {"150", "82", "3", "52 03"},      {"-5", "-28", "0", "E4 00"},
      {"-100", "-55", "-2", "C9 FE"}, {"20000", "227", "442", "E3 BA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mm);
    // Emptying the file for each case means a case that sent nothing fails instead of passing on
    // the previous case's bytes.
    WriteFile(lpt1_, "");
    Enter(Named<QLineEdit>(f(), "Edit1"), Decimal(c.mm), Named<QPushButton>(f(), "Button2"));
    // The two bytes after the header differ by button: Button2 01 00, Button3 01 01, Button4 02
    // 00, Button5 02 01. The last two bytes are the low bytes of the nL and nH shown in Edit5 and
    // Edit6. For example, 50 mm gives 27 and 1, which is 283 = 1*256 + 27, sent as 1B 01; -100
    // gives -55 and -2, sent as C9 FE; 20000 gives nH 442, whose low byte is BA.
    EXPECT_EQ(HexDump(Sent()), std::string(kHeader) + " 01 00 " + c.bytes);
    EXPECT_EQ(Named<QLineEdit>(f(), "Edit5")->text().toStdString(), c.nL);
    EXPECT_EQ(Named<QLineEdit>(f(), "Edit6")->text().toStdString(), c.nH);
  }
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(BmfTest, BackwardButtonsTakeAtMost100Millimetres) {
  Enter(Named<QLineEdit>(f(), "Edit2"), Decimal("100"), Named<QPushButton>(f(), "Button3"));
  EXPECT_EQ(HexDump(Sent()), std::string(kHeader) + " 01 01 37 02");
  Enter(Named<QLineEdit>(f(), "Edit4"), Decimal("-5"), Named<QPushButton>(f(), "Button5"));
  EXPECT_EQ(HexDump(Sent()), std::string(kHeader) + " 02 01 E4 00");
  ASSERT_TRUE(boxes.messages.empty());

  // A marker that any later send would overwrite; it surviving proves that both rejected entries
  // sent nothing.
  WriteFile(lpt1_, "untouched");
  Enter(Named<QLineEdit>(f(), "Edit2"), Decimal("100.5"), Named<QPushButton>(f(), "Button3"));
  Enter(Named<QLineEdit>(f(), "Edit4"), Decimal("100.5"), Named<QPushButton>(f(), "Button5"));
  // Each over-long entry raises one message, in order, and no error box.
  EXPECT_EQ(boxes.messages, (std::vector<std::string>{kBackFeedTooLong, kBackFeedTooLong}));
  EXPECT_EQ(Sent(), "untouched");
  // Edit5 and Edit6 still hold -28 and 0 from the accepted -5 entry above, so a rejected value
  // leaves them alone.
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit5")->text(), "-28");
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit6")->text(), "0");
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(BmfTest, CutTearForwardGoesOutAsTwoSeparateSends) {
  TcpListener printer;
  // Sends go to a local listener instead of the LPT1 file, so each send is seen as its own
  // connection.
  UseListener(printer.Port());
  Enter(Named<QLineEdit>(f(), "Edit3"), Decimal("10"), Named<QPushButton>(f(), "Button4"));
  // Waits for two closed connections; one send carrying both commands joined would fail the size
  // check below.
  ASSERT_TRUE(printer.WaitForClosed(2, 3000ms));
  const std::string command = std::string(kHeader) + " 02 00 39 00";
  const auto received = printer.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(HexDump(received[0]), command);
  EXPECT_EQ(HexDump(received[1]), command);
  EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(BmfTest, ATextThatIsNoNumberOrTooLargeSendsNothing) {
  Enter(Named<QLineEdit>(f(), "Edit1"), Decimal("10"), Named<QPushButton>(f(), "Button2"));
  WriteFile(lpt1_, "untouched");
  // An empty box, a non-number and values beyond 32 bits each give one error box and send nothing.
  Enter(Named<QLineEdit>(f(), "Edit1"), "", Named<QPushButton>(f(), "Button2"));
  Enter(Named<QLineEdit>(f(), "Edit3"), "abc", Named<QPushButton>(f(), "Button4"));
  // 1e12 mm is far more motion units than 32 bits hold.
  Enter(Named<QLineEdit>(f(), "Edit1"), "1e12", Named<QPushButton>(f(), "Button2"));
  Enter(Named<QLineEdit>(f(), "Edit2"), "-1e12", Named<QPushButton>(f(), "Button3"));
  EXPECT_EQ(boxes.errors,
            (std::vector<std::string>{
                "'' is not a valid floating point value.", "'abc' is not a valid floating point value.",
                std::string(kOffsetOutOfRange) + ".", std::string(kOffsetOutOfRange) + "."}));
  EXPECT_EQ(Sent(), "untouched");
  // These still show 57 and 0 from the first, accepted 10 mm entry at the top of the test.
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit5")->text(), "57");
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit6")->text(), "0");
}

TEST_F(BmfTest, DemonstrationsSendTheirTextsInGbk) {
  // 开始打印, LF, the second line, ESC d 5, LF, 1D 54, then the feed.
  const std::string start = "BF AA CA BC B4 F2 D3 A1 0A ";
  const std::string tail = " 1B 64 05 0A 1D 54 ";
  Named<QPushButton>(f(), "Button6")->click();
  std::string sent = Sent();
  // Both demonstrations are 46 bytes: 9 for the first line, 28 or 27 for the second, 6 for the
  // shared tail, then 3 or 4 closing bytes.
  EXPECT_EQ(sent.size(), 46u);
  EXPECT_EQ(HexDump(sent),
            start + "C8 BB BA F3 D7 DF D6 BD B5 BD CF C2 D2 BB B8 F6 C6 F0 CA BC B4 F2 D3 A1 CE BB D6 C3" +
                tail + "1D 0C 0D");
  Named<QPushButton>(f(), "Button7")->click();
  sent = Sent();
  EXPECT_EQ(sent.size(), 46u);
  EXPECT_EQ(HexDump(sent),
            start + "C8 BB BA F3 D7 DF D6 BD B5 BD CF C2 D2 BB B8 F6 C7 D0 2F CB BA D6 BD CE BB D6 C3" +
                tail + "1D 56 42 0D");
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

TEST_F(BmfTest, NoSelectedPortSendsNothingAndSaysNothing) {
  WriteFile(lpt1_, "untouched");
  // Typing the text instead of picking it leaves the box with no selected item, so no port is
  // selected for the sends below.
  Named<TComboBox>(*w.Form1, "dk")->TypeText("LPT1");
  Enter(Named<QLineEdit>(f(), "Edit1"), Decimal("10"), Named<QPushButton>(f(), "Button2"));
  Named<QPushButton>(f(), "Button6")->click();
  EXPECT_EQ(Sent(), "untouched");
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(boxes.errors.empty());
  // The edits are written before the send.
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit5")->text(), "57");
}

TEST_F(BmfTest, OpensFromTheMainWindowsBlackMarkButton) {
  f().hide();
  Named<QCheckBox>(*w.Form1, "dcb")->click();
  Named<QPushButton>(*w.Form1, "db")->click();
  ASSERT_TRUE(f().isVisible());
  Enter(Named<QLineEdit>(f(), "Edit4"), Decimal("25.4"), Named<QPushButton>(f(), "Button5"));
  EXPECT_EQ(HexDump(Sent()), std::string(kHeader) + " 02 01 90 00");
  // Button1 hides the window; pressing db again shows it with Edit4 still holding 25.4.
  Named<QPushButton>(f(), "Button1")->click();
  EXPECT_FALSE(f().isVisible());
  Named<QPushButton>(*w.Form1, "db")->click();
  EXPECT_TRUE(f().isVisible());
  EXPECT_EQ(Named<QLineEdit>(f(), "Edit4")->text(), Decimal("25.4"));
}
}  // namespace
