// The main window's hidden panels: their controls, enable rules, spinners,
// the LED display checks, the secondary windows and the accelerator keys.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/application.h"
#include "link/devices.h"
#include "link/ports.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "widgets/updown.h"

using namespace printset;

namespace fs = std::filesystem;

namespace {
// PortPosition is evaluated at compile time, so these indexes follow whatever order it gives the
// ports instead of being written as literals. Tests compare them with dk's ItemIndex and pass them
// to PickItem.
constexpr int kLPT1 = PortPosition("LPT1"), kCOM1 = PortPosition("COM1"), kCOM2 = PortPosition("COM2"),
              kCOM3 = PortPosition("COM3");
// These are literal item indexes for sd. Each check pairs an index with the matching text ("9600"
// at 2), so a reordering of sd's items fails both halves.
constexpr int k2400 = 0, k9600 = 2, k19200 = 3;

// A panel is the object name of its check box plus the names of the controls that ticking it must
// enable. The union of every list is also the set that must be disabled while no box is ticked.
struct PanelCase {
  const char* box;
  std::vector<const char*> controls;
};

// The fourteen panels: each check box and what it enables, in order.
const std::vector<PanelCase> kPanels = {
    {"szt", {"ph", "st", "cbs", "UpDown3"}},
    {"szt0", {"pt", "st0", "cst"}},
    {"dcb", {"db"}},
    {"tcb", {"tb", "tc"}},
    {"lcb", {"lb"}},
    {"nvcb", {"nvd", "nvp", "bbn"}},
    {"bpck", {"bpb", "bpe1", "bpe2", "UpDown1", "UpDown2", "Label12", "Label13"}},
    {"CheckBox1", {"sdb", "dc"}},
    {"CheckBox2", {"crb", "crc"}},
    {"CheckBox5", {"bb", "bc"}},
    {"CheckBox3", {"cdb", "cdc"}},
    {"CheckBox4", {"msb", "msc"}},
    {"CheckBox6", {"fontb", "fontc"}},
    {"CheckBox7", {"Button3"}},
};

// Reduces a widget to the text a user sees, trying each class in turn. A widget of none of these
// classes yields its class name in angle brackets, so a mismatch reports the unexpected type
// instead of failing silently.
QString Shown(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QStringLiteral("<%1>").arg(w->metaObject()->className());
}

// Collects the item texts in index order, so a comparison catches wrong order or count as well as
// wrong wording. An empty box gives an empty list.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Members are built in declaration order, so boxes exists before w is constructed and is destroyed
// after it. Each test gets fresh windows built from TestDevices.
class PanelsTest : public ::testing::Test {
 protected:
  // Searches every descendant of Form1, not just direct children. A missing name records a
  // non-fatal failure and returns null, so callers must check the result before dereferencing it.
  template <class T = QWidget>
  T* Control(const char* name) {
    T* found = w.Form1->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
};
}  // namespace

// Scripts name the panels' controls as Form1.<name> and act by kind (tick
// a check box, click a button, select in a box, type, spin): every control
// is there once under its name, of its kind, and out of sight. The table is
// the whole set, so a control added, dropped or renamed shows here.
TEST_F(PanelsTest, ScriptsFindEachControlOnceByNameAndKindAndNoneIsShown) {
  // The window is shown and exposed first, so that a false isVisible on a control means the
  // control is hidden, not just that its window is.
  TForm1& f = *w.Form1;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // Kinds are class names as inherits() expects them, so namespaced widget classes carry their
  // namespace in the string.
  const struct {
    const char* kind;
    std::vector<const char*> names;
  } kinds[] = {
      {"QCheckBox",
       {"szt",       "szt0",      "dcb",       "tcb",       "lcb",       "nvcb",      "bpck",
        "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7",
        "dck",       "Lfck",      "zxck",      "bick",      "dqck",      "ad"}},
      {"QRadioButton", {"RadioButton1", "RadioButton2", "RadioButton3"}},
      {"QPushButton", {"ph",      "st",           "pt",
                       "st0",     "db",           "tb",
                       "lb",      "nvd",          "nvp",
                       "bbn",     "bpb",          "sdb",
                       "crb",     "bb",           "cdb",
                       "msb",     "fontb",        "Button3",
                       "Button1", "Open",         "cut",
                       "QButton", "Button2",      "Button5",
                       "Button4", "StatusButton", "IdentifyButton"}},
      {"printset::TComboBox", {"cbs", "tc", "ComboBox1", "dc", "crc", "bc", "cdc", "msc", "fontc"}},
      {"QLineEdit",
       {"cs", "cst", "bpe1", "bpe2", "Edit1", "Edit2", "Edit3", "cs0", "Edit4", "Edit5", "Edit6", "Edit7"}},
      {"printset::TUpDown", {"UpDown1", "UpDown2", "UpDown3"}},
      {"QLabel",
       {"Label5", "Label9", "Label11", "Label14", "Label15", "Image1", "Label12", "Label13", "Label7",
        "Label8", "Label2", "Label3", "Label6", "Label10", "Image2"}},
  };
  // Every name checked is gathered here so the set can be compared afterwards with the direct
  // children of Panels.
  std::set<QString> listed;
  for (const auto& k : kinds)
    for (const char* name : k.names) {
      // The trace tags every failure in this iteration with the control's name, including the one
      // from ASSERT_EQ.
      SCOPED_TRACE(name);
      listed.insert(QString::fromUtf8(name));
      // findChildren rather than findChild, so a duplicated name shows as a count of 2 instead of
      // one match being picked silently.
      const auto found = f.findChildren<QWidget*>(name);
      // ASSERT ends the whole test here, because found[0] must not be read when the count is 0.
      ASSERT_EQ(found.size(), 1);
      EXPECT_TRUE(found[0]->inherits(k.kind)) << found[0]->metaObject()->className();
      EXPECT_FALSE(found[0]->isVisible());
    }
  // Only direct children of Panels are gathered, so a widget nested one level deeper is in neither
  // set.
  std::set<QString> present;
  for (QWidget* c : f.Panels->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    present.insert(c->objectName());
  EXPECT_EQ(present, listed);
  // The shipped layout stays as it was.
  EXPECT_TRUE(Named<QPushButton>(f, "Button6")->isVisible());
  EXPECT_TRUE(Named<TComboBox>(f, "dk")->isVisible());
}

// What the handlers read before the user changes anything, and the texts
// scripts select or print by.
TEST_F(PanelsTest, ControlsStartWithTheValuesTheHandlersRead) {
  TForm1& f = *w.Form1;
  const std::pair<const char*, const char*> texts[] = {
      {"cbs", "5"},
      {"cs", "5"},
      {"cst", "0"},
      {"tc", "1: 9600bps"},
      {"bpe1", "3"},
      {"bpe2", "2"},
      {"Edit1", "5"},
      {"Edit2", "0"},
      {"Edit3", "400"},
      {"RadioButton1", "40/33"},
      {"RadioButton2", "42/35"},
      {"RadioButton3", "36/30"},
      {"tb", "TZ-R2XX\n波特率设置"},
      {"Button5", "Auto disconnect mode OFF"},
  };
  // Control has already recorded a failure for a missing name, so a null result is simply skipped
  // here.
  for (const auto& [name, text] : texts) {
    QWidget* c = Control(name);
    if (c) {
      EXPECT_EQ(Shown(c), QString::fromUtf8(text)) << name;
    }
  }
  // Every check box starts unticked, and of the radio buttons only the first is ticked.
  for (QCheckBox* box : f.findChildren<QCheckBox*>())
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  // Only RadioButton1 starts checked; RadioButton2 and RadioButton3 must both be unchecked.
  EXPECT_TRUE(Named<QRadioButton>(f, "RadioButton1")->isChecked());
  EXPECT_FALSE(Named<QRadioButton>(f, "RadioButton2")->isChecked() ||
               Named<QRadioButton>(f, "RadioButton3")->isChecked());
  // bbn checks the size of the picture Image1 holds, loaded or not.
  EXPECT_EQ(Named<QLabel>(f, "Image1")->size(), QSize(133, 39));
  // Image2's size is fixed at 222 by 42, the same way as Image1's.
  EXPECT_EQ(Named<QLabel>(f, "Image2")->size(), QSize(222, 42));
  // isHidden reports explicit hiding whether or not Form1 has ever been shown. isVisible would be
  // false here anyway, because the window is not shown.
  EXPECT_TRUE(Named<QLabel>(f, "Label3")->isHidden());
}

// ItemIndex of -1 means no item is selected. tc shows "1: 9600bps", with a space, while its items
// are written without one, so its text matches none of them.
TEST_F(PanelsTest, BoxesHaveTheirItemsSelectionsAndLimits) {
  TForm1& f = *w.Form1;
  struct Case {
    TComboBox* box;
    QStringList items;
    int index;
  } cases[] = {
      {Named<TComboBox>(f, "cbs"),
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"},
       5},
      {Named<TComboBox>(f, "tc"),
       {"0:4800bps", "1:9600bps", "2:19200bps", "3:38400bps", "4:57600bps", "5:115200bps", "6:2400bps"},
       -1},
      {Named<TComboBox>(f, "dc"), {"Light", "Normal", "Dark"}, 1},
      {Named<TComboBox>(f, "crc"), {"启用", "禁用"}, 0},
      {Named<TComboBox>(f, "bc"), {"启用", "禁用"}, 0},
      {Named<TComboBox>(f, "cdc"), {"启用", "禁用"}, 0},
      {Named<TComboBox>(f, "msc"), {"EPSON ESC/POS", "STAR(Line/T)"}, 0},
      {Named<TComboBox>(f, "fontc"), {"启用小字体(9*17)", "禁用小字体(9*17)"}, 0},
      {Named<TComboBox>(f, "ComboBox1"), {"10 15 n t(十六进制）", "1B 42 n t(十六进制）"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Items(c.box), c.items) << c.box->objectName().toStdString();
    EXPECT_EQ(c.box->ItemIndex(), c.index) << c.box->objectName().toStdString();
  }
  // cbs's edit holds a single character, the same width as its items 0 to F.
  EXPECT_EQ(Named<TComboBox>(f, "cbs")->lineEdit()->maxLength(), 1);
  EXPECT_EQ(Named<QLineEdit>(f, "cst")->maxLength(), 3);
  // The spinners' buddy edits are read-only and two characters wide, enough for their maximums of
  // 30 and 10.
  for (QLineEdit* e : {Named<QLineEdit>(f, "cs"), Named<QLineEdit>(f, "bpe1"), Named<QLineEdit>(f, "bpe2")}) {
    EXPECT_EQ(e->maxLength(), 2);
    EXPECT_TRUE(e->isReadOnly());
  }
  EXPECT_FALSE(Named<QLineEdit>(f, "cs")->isEnabled());
  // Panel check boxes bold, the panels' other controls plain, 14-pixel SimSun.
  EXPECT_TRUE(Named<QCheckBox>(f, "szt")->font().bold());
  EXPECT_EQ(Named<QCheckBox>(f, "szt")->font().pixelSize(), 14);
  EXPECT_EQ(Named<QCheckBox>(f, "szt")->font().family(), QString::fromUtf8("宋体"));
  EXPECT_FALSE(Named<QPushButton>(f, "ph")->font().bold());
  EXPECT_EQ(Named<QPushButton>(f, "ph")->font().pixelSize(), 14);
  EXPECT_TRUE(Named<QPushButton>(f, "bbn")->font().bold());
}

TEST_F(PanelsTest, EachPanelBoxEnablesExactlyItsOwnControls) {
  std::set<std::string> all;
  for (const auto& p : kPanels)
    for (const char* c : p.controls) all.insert(c);
  // Recomputes, on every call, which of all the panel controls are currently enabled. A missing
  // name is skipped after Control has reported it.
  auto enabled = [&] {
    std::set<std::string> on;
    for (const std::string& name : all)
      if (QWidget* c = Control(name.c_str()); c && c->isEnabled()) on.insert(name);
    return on;
  };
  // Nothing in any panel is enabled before a box is ticked.
  EXPECT_TRUE(enabled().empty());
  for (const auto& p : kPanels) {
    auto* box = Control<QCheckBox>(p.box);
    ASSERT_NE(box, nullptr);
    // The first click must enable exactly this panel's list. The second click must clear it again,
    // so every panel starts from the same empty state.
    box->click();
    EXPECT_EQ(enabled(), std::set<std::string>(p.controls.begin(), p.controls.end())) << p.box;
    box->click();
    EXPECT_TRUE(enabled().empty()) << p.box;
  }
  // Ticking in code runs the rule too: scripts and start-up tick that way.
  Named<QCheckBox>(*w.Form1, "CheckBox4")->setChecked(true);
  EXPECT_TRUE(Named<QPushButton>(*w.Form1, "msb")->isEnabled());
  // cs is in no panel list, so no box enables it.
  EXPECT_FALSE(Named<QLineEdit>(*w.Form1, "cs")->isEnabled());
}

// Both start values are asserted because the checks after the tcb click only mean something if the
// click moved dk and sd from LPT1 and 19200.
TEST_F(PanelsTest, TcbAndLcbSelectPortAndRateWithoutTheBaudHandler) {
  TForm1& f = *w.Form1;
  ASSERT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kLPT1);
  ASSERT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k19200);
  // Ticking tcb sets both boxes, to COM3 and 9600, and the index and text are each checked.
  Named<QCheckBox>(f, "tcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM3);
  EXPECT_EQ(Named<TComboBox>(f, "dk")->Text(), "COM3");
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k9600);
  EXPECT_EQ(Named<TComboBox>(f, "sd")->Text(), "9600");
  // BaudRate still reads 19200, the rate of sd's starting item, even after sd moved to 9600.
  EXPECT_EQ(f.cp.BaudRate(), 19200) << "a selection made in code runs no change handler";
  EXPECT_TRUE(Named<QPushButton>(f, "tb")->isEnabled() && Named<TComboBox>(f, "tc")->isEnabled());
  Named<QCheckBox>(f, "tcb")->click();  // unticking leaves the selection
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM3);
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k9600);
  EXPECT_FALSE(Named<QPushButton>(f, "tb")->isEnabled() || Named<TComboBox>(f, "tc")->isEnabled());

  // A typed text that is not an item does not stop lcb from selecting COM1 by index.
  Named<TComboBox>(f, "dk")->TypeText("Ethernet");
  Named<QCheckBox>(f, "lcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM1);
  EXPECT_EQ(Named<TComboBox>(f, "dk")->Text(), "COM1");
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k2400);
  // With COM1 at 2400, clicking lb raises no message and shows ledf.
  Named<QPushButton>(f, "lb")->click();
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(w.ledf->isVisible());
  // After a later pick of 19200, unticking lcb keeps it, just as unticking tcb kept its selection.
  Named<TComboBox>(f, "sd")->PickItem(k19200);
  Named<QCheckBox>(f, "lcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k19200);
  EXPECT_FALSE(Named<QPushButton>(f, "lb")->isEnabled());
}

// The cases run in order and each builds on the state the previous one left. "COM2 at typed 2400x"
// keeps COM2, and only sd's text changes.
TEST_F(PanelsTest, LedButtonChecksTheShownPortAndRateTexts) {
  TForm1& f = *w.Form1;
  // Ticking lcb enables lb before any case clicks it.
  Named<QCheckBox>(f, "lcb")->click();
  struct Case {
    const char* name;
    std::function<void()> set;
    const char* message;  // nullptr: the window opens
  } cases[] = {
      {"LPT1", [&] { Named<TComboBox>(f, "dk")->PickItem(kLPT1); },
       "You must select Serial Port for TZ-R23III's LED Display!!"},
      {"typed com1", [&] { Named<TComboBox>(f, "dk")->TypeText("com1"); },
       "You must select Serial Port for TZ-R23III's LED Display!!"},
      {"COM2 at 9600",
       [&] {
         Named<TComboBox>(f, "dk")->PickItem(kCOM2);
         Named<TComboBox>(f, "sd")->PickItem(k9600);
       },
       "You must select 2400bps for TZ-R23III's LED Display!!"},
      {"COM2 at typed 2400x", [&] { Named<TComboBox>(f, "sd")->TypeText("2400x"); },
       "You must select 2400bps for TZ-R23III's LED Display!!"},
      {"typed COM9 at 2400",
       [&] {
         // COM9 is typed rather than picked, yet this case opens the window while a typed "com1"
         // is refused. The check therefore goes by the shown text, including its case.
         Named<TComboBox>(f, "dk")->TypeText("COM9");
         Named<TComboBox>(f, "sd")->PickItem(k2400);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    // Hidden window and cleared messages, so each case's result comes from its own click alone.
    w.ledf->hide();
    boxes.messages.clear();
    c.set();
    // The texts are captured before the click, so the last two checks prove that clicking lb
    // changes neither box.
    const std::string port = Named<TComboBox>(f, "dk")->Text(), rate = Named<TComboBox>(f, "sd")->Text();
    Named<QPushButton>(f, "lb")->click();
    if (c.message) {
      EXPECT_EQ(boxes.messages, std::vector<std::string>{c.message}) << c.name;
      EXPECT_FALSE(w.ledf->isVisible()) << c.name;
    } else {
      EXPECT_TRUE(boxes.messages.empty()) << c.name;
      EXPECT_TRUE(w.ledf->isVisible()) << c.name;
    }
    EXPECT_EQ(Named<TComboBox>(f, "dk")->Text(), port) << c.name;
    EXPECT_EQ(Named<TComboBox>(f, "sd")->Text(), rate) << c.name;
  }
}

TEST_F(PanelsTest, OpenersShowTheirWindowOnceAndBringItToTheFront) {
  TForm1& f = *w.Form1;
  f.show();
  // Ticking these three boxes enables db, nvd and Button3 before they are clicked.
  for (QCheckBox* box :
       {Named<QCheckBox>(f, "dcb"), Named<QCheckBox>(f, "nvcb"), Named<QCheckBox>(f, "CheckBox7")})
    box->click();
  struct Case {
    QPushButton* button;
    QWidget* window;
  } cases[] = {{Named<QPushButton>(f, "db"), w.bmf.get()},
               {Named<QPushButton>(f, "nvd"), w.nvf.get()},
               {Named<QPushButton>(f, "Button3"), w.Form2.get()}};
  for (const auto& c : cases) {
    c.button->click();
    EXPECT_TRUE(c.window->isVisible()) << c.window->objectName().toStdString();
    // Visibility alone would pass for a window left behind others, so activation is awaited as
    // well.
    EXPECT_TRUE(QTest::qWaitForWindowActive(c.window)) << c.window->objectName().toStdString();
  }
  // All three open; a second click on nvd brings the one NV logo window forward.
  Named<QPushButton>(f, "nvd")->click();
  EXPECT_TRUE(QTest::qWaitForWindowActive(w.nvf.get()));
  EXPECT_EQ(QApplication::activeWindow(), w.nvf.get());
  // The second nvd click must raise the existing window, not construct another. Any second
  // instance of the class would make the count 2.
  int nvWindows = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->inherits("printset::Tnvf")) ++nvWindows;
  EXPECT_EQ(nvWindows, 1);
  EXPECT_TRUE(w.bmf->isVisible() && w.Form2->isVisible());
  EXPECT_TRUE(f.isVisible());
}

TEST_F(PanelsTest, SpinnersKeepTheirBuddiesInRange) {
  TForm1& f = *w.Form1;
  struct Case {
    TUpDown* spinner;
    QLineEdit* buddy;
    int max;
    int start;
    QCheckBox* panel;
  } cases[] = {
      {Named<TUpDown>(f, "UpDown3"), Named<QLineEdit>(f, "cs"), 30, 5, Named<QCheckBox>(f, "szt")},
      {Named<TUpDown>(f, "UpDown1"), Named<QLineEdit>(f, "bpe1"), 10, 3, Named<QCheckBox>(f, "bpck")},
      {Named<TUpDown>(f, "UpDown2"), Named<QLineEdit>(f, "bpe2"), 10, 2, Named<QCheckBox>(f, "bpck")}};
  for (const auto& c : cases) {
    const std::string name = c.spinner->objectName().toStdString();
    EXPECT_EQ(c.spinner->Position(), c.start) << name;
    EXPECT_EQ(c.buddy->text().toInt(), c.start) << name;
    // A disabled spinner does not move.
    c.spinner->UpButton()->click();
    EXPECT_EQ(c.spinner->Position(), c.start) << name;
  }
  for (const auto& c : cases) {
    const std::string name = c.spinner->objectName().toStdString();
    // UpDown1 and UpDown2 share bpck. The second of them finds the box already ticked, and a
    // second click would untick it.
    if (!c.panel->isChecked()) c.panel->click();
    c.spinner->UpButton()->click();
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.start + 1)) << name;
    // Five more clicks than the maximum must stop at the maximum. For UpDown3 that means 35 clicks
    // from 6, ending at 30.
    for (int i = 0; i < c.max + 5; ++i) c.spinner->UpButton()->click();
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.max)) << name;
    for (int i = 0; i < c.max + 5; ++i) c.spinner->DownButton()->click();
    EXPECT_EQ(c.buddy->text(), "0") << name;
    // Setting the property directly is clamped the same way, so 99 becomes the maximum.
    c.spinner->setProperty("position", 99);
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.max)) << name;
    // SetPosition is clamped at the bottom too: -4 becomes 0.
    c.spinner->SetPosition(-4);
    EXPECT_EQ(c.buddy->text(), "0") << name;
  }
  // cs follows its spinner although the edit itself stays disabled.
  EXPECT_FALSE(Named<QLineEdit>(f, "cs")->isEnabled());
}

TEST_F(PanelsTest, RadioButtonsFormOneGroup) {
  TForm1& f = *w.Form1;
  Named<QRadioButton>(f, "RadioButton3")->click();
  EXPECT_TRUE(Named<QRadioButton>(f, "RadioButton3")->isChecked());
  EXPECT_FALSE(Named<QRadioButton>(f, "RadioButton1")->isChecked() ||
               Named<QRadioButton>(f, "RadioButton2")->isChecked());
  Named<QRadioButton>(f, "RadioButton2")->click();
  EXPECT_FALSE(Named<QRadioButton>(f, "RadioButton1")->isChecked() ||
               Named<QRadioButton>(f, "RadioButton3")->isChecked());
}

TEST_F(PanelsTest, HiddenButtonsIgnoreTheirAcceleratorKeys) {
  // LPT1 on a pseudo-terminal: every send arrives in order, none replaces another.
  PtyPair printer;
  // Raw mode stops the terminal line discipline from translating or holding back bytes, so the
  // counts read on the master match what was written.
  termios raw = printer.SlaveSettingsDirect();
  cfmakeraw(&raw);
  tcsetattr(printer.Slave(), TCSANOW, &raw);
  // LPT1 now leads to the pseudo-terminal, so every send from a button arrives there.
  w.devices.Set("LPT1", printer.SlavePath());
  TForm1& f = *w.Form1;
  f.show();
  // Form1 must be the active window for Alt shortcuts to reach its buttons.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QWidget* hidden = f.findChild<QWidget*>("hiddenControls");
  ASSERT_NE(hidden, nullptr);
  struct Case {
    Qt::Key key;
    size_t sentWhenShown;  // print test, drawer, cutter
  } cases[] = {{Qt::Key_P, 218}, {Qt::Key_O, 6}, {Qt::Key_C, 4}};
  for (const auto& c : cases) {
    // Hidden, then shown: a button's accelerator clicks it after a short
    // animation, so a click of the hidden one would arrive first.
    QTest::keyClick(&f, c.key, Qt::AltModifier);
    hidden->show();
    QTest::keyClick(&f, c.key, Qt::AltModifier);
    std::string arrived;
    // Reads one millisecond at a time for up to ten seconds, until at least the expected count has
    // arrived.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          arrived += printer.Read(std::chrono::milliseconds(1));
          return arrived.size() >= c.sentWhenShown;
        },
        10000))
        << c.key;
    // FIONREAD counts bytes still queued on the master. Adding them catches a second send that
    // arrived after the wait ended.
    int more = 0;
    ioctl(printer.Master(), FIONREAD, &more);
    EXPECT_EQ(arrived.size() + static_cast<size_t>(more), c.sentWhenShown)
        << c.key << ": the hidden button sent too";
    // Hidden again, so the next key starts from the same state.
    hidden->hide();
  }
  // None of the three sends may have raised an error dialog.
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(PanelsTest, ExitButtonClosesTheMainWindow) {
  TForm1& f = *w.Form1;
  f.show();
  ASSERT_TRUE(f.isVisible());
  Named<QPushButton>(f, "QButton")->click();
  EXPECT_FALSE(f.isVisible());
}
