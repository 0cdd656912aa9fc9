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

#include "actions/action.h"
#include "app/application.h"
#include "link/devices.h"
#include "link/ports.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/updown.h"
#include "windows/panel_controls.h"

using namespace printset;

namespace fs = std::filesystem;

namespace {
// Positions of these port names in the port box "dk", worked out at compile time by PortPosition,
// so the tests follow the box's item order rather than fixed numbers.
constexpr int kLPT1 = PortPosition("LPT1"), kCOM1 = PortPosition("COM1"), kCOM2 = PortPosition("COM2"),
              kCOM3 = PortPosition("COM3");
// Indices into the rate box "sd": the tcb test below checks that index k9600 shows the text
// "9600".
constexpr int k2400 = 0, k9600 = 2, k19200 = 3;

// The class a control of each kind is made of; scripts act by it (tick a
// check box, click a button, select in a box, type, spin).
const char* ClassOf(ControlKind kind) {
  // Used by the inherits check in the first test, which compares meta-object class names, so the
  // two TComboBox and TUpDown names carry their namespace. A panel box is a check box like Check,
  // and a picture is a QLabel like Label.
  switch (kind) {
    case ControlKind::PanelBox:
    case ControlKind::Check:
      return "QCheckBox";
    case ControlKind::Button:
      return "QPushButton";
    case ControlKind::Box:
      return "printset::TComboBox";
    case ControlKind::Edit:
      return "QLineEdit";
    case ControlKind::Spinner:
      return "printset::TUpDown";
    case ControlKind::Label:
    case ControlKind::Picture:
      return "QLabel";
    case ControlKind::Radio:
      return "QRadioButton";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

// The text a user sees on a control, tried as button, label, line edit, then combo box. Any other
// widget yields its class name in angle brackets, so a comparison with a text fails and shows
// which type was met.
QString Shown(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QStringLiteral("<%1>").arg(w->metaObject()->className());
}

// Every item text in order, whatever the current selection, so a test sees the whole list and not
// just the selected entry.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The dialog recorder is declared before the windows, so it is constructed before them and
// destroyed after them.
class PanelsTest : public ::testing::Test {
 protected:
  template <class T = QWidget>
  T* Control(const char* name) {
    // findChild searches all of Form1's descendants by object name. A miss is recorded as a
    // failure but still returns null, so each caller asserts on the result or skips it.
    T* found = w.Form1->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  RecordingDialogs boxes;
  Windows w{TestDevices()};
};
}  // namespace

// Scripts name the panels' controls as Form1.<name> and act by kind: every
// control of the description is there once under its name, of its kind,
// and out of sight, and nothing else is. A script's list walks them in the
// description's order.
TEST_F(PanelsTest, ScriptsFindEachControlOnceByNameAndKindAndNoneIsShown) {
  TForm1& f = *w.Form1;
  // Shown and exposed first: a child of a hidden window is never visible, so only with the window
  // up does the isVisible check below prove that each control was hidden on purpose.
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QStringList described;
  ForEachPanelControl([&](const Panel&, const PanelControl& row) {
    const QString name = QString::fromStdString(ControlName(row));
    SCOPED_TRACE(name.toStdString());
    described << name;
    // The search is recursive, so exactly one hit also means that no other widget anywhere under
    // Form1 shares the name.
    const auto found = f.findChildren<QWidget*>(name);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0]->inherits(ClassOf(row.kind))) << found[0]->metaObject()->className();
    EXPECT_FALSE(found[0]->isVisible());
  });
  QStringList present;
  // Named children of the panel container in creation order, without the "qt_" names Qt gives its
  // own internal widgets. They are compared as an ordered list, so an extra control, a missing one
  // or a change in order all fail.
  for (QWidget* c : f.Panels->findChildren<QWidget*>())
    if (!c->objectName().isEmpty() && !c->objectName().startsWith("qt_")) present << c->objectName();
  EXPECT_EQ(present, described);
  // The shipped layout stays as it was.
  EXPECT_TRUE(Named<QPushButton>(f, "Button6")->isVisible());
  EXPECT_TRUE(Named<TComboBox>(f, "dk")->isVisible());
}

// What the handlers read before the user changes anything, and the texts
// scripts select or print by: each control starts as described.
TEST_F(PanelsTest, ControlsStartAsDescribed) {
  TForm1& f = *w.Form1;
  ForEachPanelControl([&](const Panel&, const PanelControl& row) {
    const std::string name = ControlName(row);
    SCOPED_TRACE(name);
    QWidget* c = Control(name.c_str());
    ASSERT_NE(c, nullptr);
    // Only a row that names an action is looked up, and only such a row must carry a binding
    // below.
    const Action* action = row.action ? FindAction(row.action) : nullptr;
    if (row.kind == ControlKind::Box) {
      auto* box = static_cast<TComboBox*>(c);
      EXPECT_EQ(box->ItemIndex(), row.itemIndex);
      if (row.text) {
        EXPECT_EQ(box->currentText(), QString::fromUtf8(row.text));
      }
      if (row.maxLength) {
        EXPECT_EQ(box->lineEdit()->maxLength(), row.maxLength);
      }
    } else if (row.kind == ControlKind::Picture) {
      // bbn checks the size of the picture Image1 holds, loaded or not.
      EXPECT_EQ(static_cast<QLabel*>(c)->pixmap().size(), row.picture);
      EXPECT_EQ(c->size(), row.picture);
    } else if (row.kind != ControlKind::Spinner) {
      EXPECT_EQ(Shown(c), QString::fromUtf8(row.text ? row.text : ""));
    }
    // A button of an action carries the binding its panel line gives it.
    const std::optional<Binding> binding = BindingOf(c);
    // A binding is present exactly when the row has an action: a control without one must carry
    // none.
    ASSERT_EQ(binding.has_value(), action != nullptr);
    if (action) {
      EXPECT_EQ(binding->action, action->id);
      EXPECT_EQ(binding->portCheck, row.portCheck);
      EXPECT_EQ(binding->names, row.names);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
      if (row.maxLength) {
        EXPECT_EQ(edit->maxLength(), row.maxLength);
      }
      EXPECT_EQ(edit->isReadOnly(), (row.look & kReadOnly) != 0);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->isCheckable()) {
      EXPECT_EQ(button->isChecked(), (row.look & kTicked) != 0);
    }
    // isHidden reports an explicit hide even though this window was never shown, where isVisible
    // would be false for every control here.
    EXPECT_EQ(c->isHidden(), (row.look & kHidden) != 0);
    // Panel boxes and the marked bold, all in 14-pixel SimSun.
    EXPECT_EQ(c->font().bold(), row.kind == ControlKind::PanelBox || (row.look & kBold));
    EXPECT_EQ(c->font().pixelSize(), 14);
    EXPECT_EQ(c->font().family(), QString::fromUtf8("宋体"));
  });
  // The texts handlers read, as the description cannot vouch for itself.
  const std::pair<const char*, const char*> texts[] = {
      {"cbs", "5"},
      {"cst", "0"},
      {"tc", "1: 9600bps"},
      {"bpe1", "3"},
      {"bpe2", "2"},
      {"Edit1", "5"},
      {"Edit2", "0"},
      {"Edit3", "400"},
      {"tb", "TZ-R2XX\n波特率设置"},
      {"Button5", "Auto disconnect mode OFF"},
  };
  // Checked by name through Shown, so a mismatch reports which control and what it showed.
  for (const auto& [name, text] : texts) EXPECT_EQ(Shown(Control(name)), QString::fromUtf8(text)) << name;
  // The first of the three radio buttons starts ticked.
  EXPECT_TRUE(Named<QRadioButton>(f, "RadioButton1")->isChecked());
}

TEST_F(PanelsTest, BoxesHaveTheirItems) {
  TForm1& f = *w.Form1;
  struct Case {
    TComboBox* box;
    QStringList items;
  } cases[] = {
      {Named<TComboBox>(f, "cbs"),
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"}},
      {Named<TComboBox>(f, "tc"),
       {"0:4800bps", "1:9600bps", "2:19200bps", "3:38400bps", "4:57600bps", "5:115200bps", "6:2400bps"}},
      {Named<TComboBox>(f, "dc"), {"Light", "Normal", "Dark"}},
      {Named<TComboBox>(f, "crc"), {"启用", "禁用"}},
      {Named<TComboBox>(f, "bc"), {"启用", "禁用"}},
      {Named<TComboBox>(f, "cdc"), {"启用", "禁用"}},
      {Named<TComboBox>(f, "msc"), {"EPSON ESC/POS", "STAR(Line/T)"}},
      {Named<TComboBox>(f, "fontc"), {"启用小字体(9*17)", "禁用小字体(9*17)"}},
      {Named<TComboBox>(f, "ComboBox1"), {"10 15 n t(十六进制）", "1B 42 n t(十六进制）"}},
  };
  // The list is compared as a whole, so the order of the items matters, and with it the index a
  // handler reads.
  for (const auto& c : cases) EXPECT_EQ(Items(c.box), c.items) << c.box->objectName().toStdString();
}

// Ticking a panel's box enables the controls that follow it and nothing
// else; unticking takes back exactly that.
TEST_F(PanelsTest, EachPanelBoxEnablesExactlyItsOwnControls) {
  std::vector<std::pair<std::string, QWidget*>> controls;
  ForEachPanelControl([&](const Panel&, const PanelControl& row) {
    const std::string name = ControlName(row);
    controls.emplace_back(name, Control(name.c_str()));
  });
  // Controls that could not be found are null and are skipped, and the missing control has already
  // been reported by Control.
  auto enabled = [&] {
    std::set<std::string> on;
    for (const auto& [name, c] : controls)
      if (c && c->isEnabled()) on.insert(name);
    return on;
  };
  std::set<std::string> atStart;
  // At start, every control that does not follow a panel box is enabled, except the ones marked as
  // never enabled.
  ForEachPanelControl([&](const Panel& panel, const PanelControl& row) {
    if (!panel.FollowsBox(row) && !(row.look & kNeverEnabled)) atStart.insert(ControlName(row));
  });
  EXPECT_EQ(enabled(), atStart);
  for (const Panel& panel : PanelTable()) {
    // A panel without a box has nothing to tick.
    if (!panel.Box()) continue;
    const std::string boxName = ControlName(*panel.Box());
    std::set<std::string> ticked = atStart;
    ForEachPanelControl([&](const Panel& p, const PanelControl& row) {
      if (&p == &panel && panel.FollowsBox(row)) ticked.insert(ControlName(row));
    });
    // Each box must enable at least one control of its own panel.
    EXPECT_GT(ticked.size(), atStart.size()) << boxName << " enables nothing";
    auto* box = Control<QCheckBox>(boxName.c_str());
    ASSERT_NE(box, nullptr);
    // Two clicks tick and then untick, so every panel starts again from the start-up state, and
    // one panel's result cannot leak into the next.
    box->click();
    EXPECT_EQ(enabled(), ticked) << boxName;
    box->click();
    EXPECT_EQ(enabled(), atStart) << boxName;
  }
  // Ticking in code runs the rule too: scripts and start-up tick that way.
  Named<QCheckBox>(*w.Form1, "CheckBox4")->setChecked(true);
  // cs stays disabled even with its panel ticked, just as the spinner test checks at its end.
  EXPECT_TRUE(Named<QPushButton>(*w.Form1, "msb")->isEnabled());
  EXPECT_FALSE(Named<QLineEdit>(*w.Form1, "cs")->isEnabled());
}

TEST_F(PanelsTest, TcbAndLcbSelectPortAndRateWithoutTheBaudHandler) {
  TForm1& f = *w.Form1;
  ASSERT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kLPT1);
  ASSERT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k19200);
  Named<QCheckBox>(f, "tcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM3);
  EXPECT_EQ(Named<TComboBox>(f, "dk")->Text(), "COM3");
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k9600);
  EXPECT_EQ(Named<TComboBox>(f, "sd")->Text(), "9600");
  // The boxes were set in code, so the link still holds the earlier 19200 rate.
  EXPECT_EQ(f.cp.BaudRate(), 19200) << "a selection made in code runs no change handler";
  EXPECT_TRUE(Named<QPushButton>(f, "tb")->isEnabled() && Named<TComboBox>(f, "tc")->isEnabled());
  Named<QCheckBox>(f, "tcb")->click();  // unticking leaves the selection
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM3);
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k9600);
  EXPECT_FALSE(Named<QPushButton>(f, "tb")->isEnabled() || Named<TComboBox>(f, "tc")->isEnabled());

  // A typed port name is overwritten by lcb's own selection of COM1.
  Named<TComboBox>(f, "dk")->TypeText("Ethernet");
  Named<QCheckBox>(f, "lcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), kCOM1);
  EXPECT_EQ(Named<TComboBox>(f, "dk")->Text(), "COM1");
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k2400);
  // COM1 at 2400 passes the LED checks: no message is shown and the LED window opens.
  Named<QPushButton>(f, "lb")->click();
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_TRUE(w.ledf->isVisible());
  // After a rate is picked and lcb is unticked, the selection stays and the LED button turns off.
  Named<TComboBox>(f, "sd")->PickItem(k19200);
  Named<QCheckBox>(f, "lcb")->click();
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), k19200);
  EXPECT_FALSE(Named<QPushButton>(f, "lb")->isEnabled());
}

TEST_F(PanelsTest, LedButtonChecksTheShownPortAndRateTexts) {
  TForm1& f = *w.Form1;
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
         Named<TComboBox>(f, "dk")->TypeText("COM9");
         Named<TComboBox>(f, "sd")->PickItem(k2400);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts with the LED window closed and no recorded messages.
    w.ledf->hide();
    boxes.messages.clear();
    c.set();
    // Read before the click, so the check after it proves the click changes neither text.
    const std::string port = Named<TComboBox>(f, "dk")->Text(), rate = Named<TComboBox>(f, "sd")->Text();
    Named<QPushButton>(f, "lb")->click();
    // The check goes by the shown texts: lowercase "com1" is refused, and so is "2400x", while an
    // unlisted but typed "COM9" at 2400 opens the window.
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
  // Each opener's box is ticked first, because its button is enabled only then.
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
    EXPECT_TRUE(QTest::qWaitForWindowActive(c.window)) << c.window->objectName().toStdString();
  }
  // All three open; a second click on nvd brings the one NV logo window forward.
  Named<QPushButton>(f, "nvd")->click();
  EXPECT_TRUE(QTest::qWaitForWindowActive(w.nvf.get()));
  EXPECT_EQ(QApplication::activeWindow(), w.nvf.get());
  int nvWindows = 0;
  // inherits matches the namespaced class name, so this counts every NV logo window of the
  // application, and a second window opened by the repeat click would make the count 2.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->inherits("printset::Tnvf")) ++nvWindows;
  EXPECT_EQ(nvWindows, 1);
  EXPECT_TRUE(w.bmf->isVisible() && w.Form2->isVisible());
  EXPECT_TRUE(f.isVisible());
}

// Each spinner steps the edit before it within its range, and only while
// its panel is ticked.
TEST_F(PanelsTest, SpinnersKeepTheirBuddiesInRange) {
  TForm1& f = *w.Form1;
  struct Case {
    TUpDown* spinner;
    QLineEdit* buddy;
    int max;
    int start;
    QCheckBox* panel;
  };
  std::vector<Case> cases;
  const PanelControl* previous = nullptr;
  ForEachPanelControl([&](const Panel& panel, const PanelControl& row) {
    if (row.kind == ControlKind::Spinner) {
      // Down to 0 whatever the range, from the number its buddy starts with.
      EXPECT_EQ(row.low, 0) << row.name;
      ASSERT_NE(panel.Box(), nullptr) << row.name;
      // The buddy is the edit just before the spinner, and its described text gives the starting
      // position.
      cases.push_back({Named<TUpDown>(f, row.name), Named<QLineEdit>(f, ControlName(*previous).c_str()),
                       row.high, std::atoi(previous->text), Named<QCheckBox>(f, panel.Box()->name)});
    }
    previous = &row;
  });
  ASSERT_FALSE(cases.empty());
  // All panels are still unticked here, so each spinner is disabled and a click must leave it at
  // its start.
  for (const auto& c : cases) {
    const std::string name = c.spinner->objectName().toStdString();
    EXPECT_EQ(c.spinner->Position(), c.start) << name;
    EXPECT_EQ(c.spinner->Max(), c.max) << name;
    // A disabled spinner does not move.
    c.spinner->UpButton()->click();
    EXPECT_EQ(c.spinner->Position(), c.start) << name;
  }
  for (const auto& c : cases) {
    const std::string name = c.spinner->objectName().toStdString();
    // Several spinners may share one panel box; clicking an already ticked box again would untick
    // it.
    if (!c.panel->isChecked()) c.panel->click();
    c.spinner->UpButton()->click();
    // Worked case: with a high of 5 and a start of 3, one up click gives "4", and ten more stop at
    // "5".
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.start + 1)) << name;
    for (int i = 0; i < c.max + 5; ++i) c.spinner->UpButton()->click();
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.max)) << name;
    // max+5 down clicks are more than enough from max, so the buddy must stop at the low bound of
    // 0.
    for (int i = 0; i < c.max + 5; ++i) c.spinner->DownButton()->click();
    EXPECT_EQ(c.buddy->text(), "0") << name;
    // Positions set through the property or in code are clamped too: 99 becomes the max, and -4
    // becomes 0.
    c.spinner->setProperty("position", 99);
    EXPECT_EQ(c.buddy->text().toStdString(), std::to_string(c.max)) << name;
    c.spinner->SetPosition(-4);
    EXPECT_EQ(c.buddy->text(), "0") << name;
  }
  // cs follows its spinner although the edit itself stays disabled.
  EXPECT_FALSE(Named<QLineEdit>(f, "cs")->isEnabled());
}

TEST_F(PanelsTest, RadioButtonsFormOneGroup) {
  TForm1& f = *w.Form1;
  // Ticking one radio button unticks the other two, which shows the three share a single exclusive
  // group.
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
  // Raw mode stops the terminal from translating or holding back bytes, so the counts below are
  // the bytes as sent.
  termios raw = printer.SlaveSettingsDirect();
  cfmakeraw(&raw);
  tcsetattr(printer.Slave(), TCSANOW, &raw);
  w.devices.Set("LPT1", printer.SlavePath());
  TForm1& f = *w.Form1;
  // Alt-key accelerators only reach an active window.
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QWidget* hidden = f.findChild<QWidget*>("hiddenControls");
  ASSERT_NE(hidden, nullptr);
  struct Case {
    Qt::Key key;
    // The exact byte count each button sends when it is shown and clicked by its key.
    size_t sentWhenShown;  // print test, drawer, cutter
  } cases[] = {{Qt::Key_P, 218}, {Qt::Key_O, 6}, {Qt::Key_C, 4}};
  for (const auto& c : cases) {
    // Hidden, then shown: a button's accelerator clicks it after a short
    // animation, so a click of the hidden one would arrive first.
    QTest::keyClick(&f, c.key, Qt::AltModifier);
    hidden->show();
    QTest::keyClick(&f, c.key, Qt::AltModifier);
    std::string arrived;
    // The pseudo-terminal is read in 1 ms slices, for up to 10 seconds, until the expected count
    // has arrived.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          arrived += printer.Read(std::chrono::milliseconds(1));
          return arrived.size() >= c.sentWhenShown;
        },
        10000))
        << c.key;
    int more = 0;
    // FIONREAD counts the bytes still waiting on the master. Any surplus over the expected total
    // means the hidden press also sent, since its bytes would have arrived first.
    ioctl(printer.Master(), FIONREAD, &more);
    EXPECT_EQ(arrived.size() + static_cast<size_t>(more), c.sentWhenShown)
        << c.key << ": the hidden button sent too";
    // Hidden again, so that the next key starts from the same state.
    hidden->hide();
  }
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(PanelsTest, ExitButtonClosesTheMainWindow) {
  TForm1& f = *w.Form1;
  f.show();
  ASSERT_TRUE(f.isVisible());
  // The exit button hides Form1; the test checks only that the window is no longer visible.
  Named<QPushButton>(f, "QButton")->click();
  EXPECT_FALSE(f.isVisible());
}
