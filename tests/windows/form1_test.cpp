// The main window's visible controls, start-up state and clock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/application.h"
#include "app/qt_dialogs.h"
#include "tests/support/files.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "windows/clock_text.h"

using namespace printset;

namespace {
// Lists a combo box's item texts in order, so a whole item list can be compared in one check.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}
}  // namespace

TEST(Startup, CreatesTheFiveWindowsWithTheirCaptions) {
  // Every test here builds its own Windows, so no state carries from one test to the next.
  Windows w{TestDevices()};
  EXPECT_EQ(w.Form1->windowTitle(), QString::fromUtf8("Print speed set program V1.0"));
  EXPECT_EQ(w.bmf->windowTitle(), QString::fromUtf8("TZ D4针打黑标定位偏移量设置/演示"));
  EXPECT_EQ(w.ledf->windowTitle(), QString::fromUtf8("TZ-R23III LED显示演示"));
  EXPECT_EQ(w.nvf->windowTitle(), QString::fromUtf8("TZ W6 NV Logo 演示"));
  EXPECT_EQ(w.Form2->windowTitle(), QString::fromUtf8("TZ 串口型号打印机状态检测"));
  // Only the main window may be visible after start-up; the other four start hidden.
  for (QWidget* secondary : {static_cast<QWidget*>(w.bmf.get()), static_cast<QWidget*>(w.ledf.get()),
                             static_cast<QWidget*>(w.nvf.get()), static_cast<QWidget*>(w.Form2.get())})
    EXPECT_FALSE(secondary->isVisible());
  EXPECT_EQ(w.Form1->Link().noticeText, "NOTICE:Please select the correct communication port!");
}

TEST(MainWindow, VisibleControlsHaveTheirNamesItemsAndStartValues) {
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  // The main window is fixed at 558 by 357 and offers a close button, but neither minimise nor
  // maximise.
  EXPECT_EQ(f.size(), QSize(558, 357));
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  // LPT1 comes first, so the start index of 0 checked next selects it.
  EXPECT_EQ(Items(Named<TComboBox>(f, "dk")), QStringList({"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4",
                                                           "COM5", "COM6", "COM7", "COM8", "Ethernet"}));
  EXPECT_EQ(Named<TComboBox>(f, "dk")->ItemIndex(), 0);
  EXPECT_EQ(Named<TComboBox>(f, "dk")->maxVisibleItems(), 15);
  EXPECT_EQ(Items(Named<TComboBox>(f, "sd")),
            QStringList({"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  // Index 3 is 19200, matching the rate the port object starts with below.
  EXPECT_EQ(Named<TComboBox>(f, "sd")->ItemIndex(), 3);
  EXPECT_EQ(Items(Named<TComboBox>(f, "Autocb")), QStringList({"250mm/s", "300mm/s"}));
  EXPECT_EQ(Named<TComboBox>(f, "Autocb")->ItemIndex(), 0);
  EXPECT_EQ(Named<TComboBox>(f, "Autocb")->maxVisibleItems(), 20);
  EXPECT_EQ(Named<TIPEdit>(f, "IPE")->IPString(), kFactoryDefaultAddress);
  EXPECT_EQ(Named<TIPEdit>(f, "IPE")->size(), QSize(177, 28));
  EXPECT_EQ(Named<QPushButton>(f, "Button6")->text(), "Set Print Speed");
  EXPECT_EQ(Named<QPushButton>(f, "Button7")->text(), "Close");
  EXPECT_EQ(Named<QPushButton>(f, "Button5")->text(), "Auto disconnect mode OFF");
  // The port object starts on COM1 at 19200 even though the port box shows LPT1.
  EXPECT_EQ(f.cp.Port(), "COM1");
  EXPECT_EQ(f.cp.BaudRate(), 19200);
  // Timer1 ticks once a second; the status-bar test waits on it to move the clock.
  EXPECT_TRUE(Named<QTimer>(f, "Timer1")->isActive());
  EXPECT_EQ(Named<QTimer>(f, "Timer1")->interval(), 1000);

  // Each title label is the buddy of its box, so tools find "Select Port:".
  struct {
    const char* label;
    const char* caption;
    QWidget* buddy;
  } titles[] = {{"Label1", "Select Port:", Named<TComboBox>(f, "dk")},
                {"Label4", "Select Baudrate:", Named<TComboBox>(f, "sd")},
                {"Label16", "IP Address:", Named<TIPEdit>(f, "IPE")}};
  // Each label's buddy must be the box itself, not merely a neighbour, for the caption to name
  // that box.
  for (const auto& t : titles) {
    auto* label = f.findChild<QLabel*>(t.label);
    ASSERT_NE(label, nullptr) << t.label;
    EXPECT_EQ(label->text(), t.caption);
    EXPECT_EQ(label->buddy(), t.buddy);
  }
  // Only existence is checked here; OnlyTheShippedControlsAreShown checks which of these controls
  // show.
  for (const char* name : {"dk", "sd", "IPE", "Autocb", "Button6", "Button7", "StatusBar1", "Button5"})
    EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
}

TEST(MainWindow, OnlyTheShippedControlsAreShown) {
  Windows w{TestDevices()};
  w.Form1->show();
  EXPECT_TRUE(Named<QPushButton>(*w.Form1, "Button6")->isVisible());
  EXPECT_TRUE(Named<QStatusBar>(*w.Form1, "StatusBar1")->isVisible());
  // Button5 is built and named, but it stays hidden once the window shows.
  EXPECT_FALSE(Named<QPushButton>(*w.Form1, "Button5")->isVisible());
}

TEST(ComboBox, ATypedTextSelectsNoItemUntilOneIsPicked) {
  Windows w{TestDevices()};
  TComboBox* dk = Named<TComboBox>(*w.Form1, "dk");
  dk->setFocus();
  // The keystroke lands after the current text, giving "LPT19", which matches no item.
  QTest::keyClicks(dk->lineEdit(), "9");
  EXPECT_EQ(dk->Text(), "LPT19");
  EXPECT_EQ(dk->ItemIndex(), -1);
  // ItemText follows the selection, not the typed text, so it is empty while no item is selected.
  EXPECT_EQ(dk->ItemText(), "");
  dk->PickItem(0);  // the item that was current before the typing
  EXPECT_EQ(dk->ItemIndex(), 0);
  EXPECT_EQ(dk->Text(), "LPT1");
  dk->TypeText("COM3");  // matches an item, still typed
  EXPECT_EQ(dk->ItemIndex(), -1);
  // Only a pick or an index set in code selects an item again.
  dk->SetItemIndex(4);
  EXPECT_EQ(dk->ItemIndex(), 4);

  // Neither Enter nor leaving the box turns a typed item text into a pick.
  dk->PickItem(0);
  dk->lineEdit()->selectAll();
  QTest::keyClicks(dk->lineEdit(), "COM3");
  QTest::keyClick(dk->lineEdit(), Qt::Key_Return);
  // Return leaves the typed COM3 unselected, and so does the editingFinished emitted by hand
  // below, which stands in for leaving the box.
  EXPECT_EQ(dk->ItemIndex(), -1);
  emit dk->lineEdit()->editingFinished();
  EXPECT_EQ(dk->ItemIndex(), -1);
  EXPECT_EQ(dk->Text(), "COM3");
}

TEST(MainWindow, BaudBoxChangeSetsTheRateWithoutOpeningThePort) {
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  int changes = 0;
  QObject::connect(Named<TComboBox>(f, "sd"), &TComboBox::userChanged, [&] { ++changes; });
  // Picking index 6 sets the port object's rate to 115200 at once.
  Named<TComboBox>(f, "sd")->PickItem(6);
  EXPECT_EQ(f.cp.BaudRate(), 115200);
  Named<TComboBox>(f, "sd")->TypeText("12345");
  // A typed 12345 sets 9600, while a typed 14400 is taken as given.
  EXPECT_EQ(f.cp.BaudRate(), 9600);
  Named<TComboBox>(f, "sd")->TypeText("14400");
  EXPECT_EQ(f.cp.BaudRate(), 14400);
  // Changing the rate leaves the port unconnected.
  EXPECT_FALSE(f.cp.Connected());
  // One change is counted for each user action: the PickItem and both TypeText calls.
  EXPECT_EQ(changes, 3);
  // A selection made in code runs no change handler.
  Named<TComboBox>(f, "sd")->SetItemIndex(0);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(f.cp.BaudRate(), 14400);
}

TEST(StatusBar, ShowsDateAndTimeAtOnceAndLeavesTheThirdPanelEmpty) {
  Windows w{TestDevices()};
  TForm1& f = *w.Form1;
  const QLocale locale = QLocale::system();
  EXPECT_EQ(Named<QLabel>(f, "StatusBar1.Panel0")->text(), DateText(locale, QDate::currentDate()));
  EXPECT_FALSE(Named<QLabel>(f, "StatusBar1.Panel1")->text().isEmpty());
  EXPECT_TRUE(Named<QLabel>(f, "StatusBar1.Panel2")->text().isEmpty());
  // The panel widths are fixed at 200, 200 and 50.
  EXPECT_EQ(Named<QLabel>(f, "StatusBar1.Panel0")->width(), 200);
  EXPECT_EQ(Named<QLabel>(f, "StatusBar1.Panel1")->width(), 200);
  EXPECT_EQ(Named<QLabel>(f, "StatusBar1.Panel2")->width(), 50);
  EXPECT_EQ(Named<QLabel>(f, "StatusBar1.Panel0")->alignment(), Qt::AlignCenter);
  EXPECT_EQ(Named<QStatusBar>(f, "StatusBar1")->font().family(), "Arial");
  EXPECT_EQ(Named<QStatusBar>(f, "StatusBar1")->font().pointSize(), 14);
  const QString before = Named<QLabel>(f, "StatusBar1.Panel1")->text();
  // Timer1 fires each second, so the time text must change within ten seconds or the clock has
  // stopped.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Named<QLabel>(f, "StatusBar1.Panel1")->text() != before; }, 10000))
      << "the clock stood";
}

TEST(ClockText, TimeFollowsTheRegionalPattern) {
  struct Case {
    const char* shortPattern;
    const char* pattern;
  } cases[] = {
      {"HH:mm", "HH:mm:ss"},      // 24 hours, padded
      {"H:mm", "H:mm:ss"},        // 24 hours, not padded
      {"h:mm AP", "h:mm:ss AP"},  // 12 hours, designator after
      {"AP h:mm", "AP h:mm:ss"},  // designator before
      {"hh.mm", "HH.mm.ss"},      // no designator: a 24-hour clock
  };
  // The seconds are added after the minutes with the same separator; a pattern with no AP
  // designator becomes a padded 24-hour HH, as in the last case.
  for (const auto& c : cases) EXPECT_EQ(TimePatternFrom(c.shortPattern), c.pattern) << c.shortPattern;
  // The locale's own pattern decides the look: US English gives an unpadded hour with AM, German a
  // padded 24-hour one.
  EXPECT_EQ(TimeText(QLocale(QLocale::English, QLocale::UnitedStates), QTime(9, 5, 7)), "9:05:07 AM");
  EXPECT_EQ(TimeText(QLocale(QLocale::German, QLocale::Germany), QTime(9, 5, 7)), "09:05:07");
}

TEST(QtDialogs, FormFilterBecomesAQtFilterInEitherCase) {
  const char* cases[][2] = {
      // A label that names its patterns.
      {"位图文件（*.Bmp)", "位图文件（*.Bmp) (*.Bmp *.bmp *.BMP)"},
      // Label|mask: the mask is no part of the label.
      {"位图文件(*.BMP)|*.BMP", "位图文件(*.BMP) (*.BMP *.bmp)"},
      {"All pictures|*.bmp;*.png|PNG|*.png", "All pictures (*.bmp *.BMP *.png *.PNG);;PNG (*.png *.PNG)"},
      {"Everything", "Everything"},
  };
  // Each mask is listed as given, then in lower and upper case, with repeats dropped, so *.Bmp
  // yields three patterns and *.BMP two. Masks joined by ; become one space-separated list,
  // filters are joined by ;;, and a text with no mask passes through unchanged.
  for (const auto& [form, qt] : cases) EXPECT_EQ(QtNameFilter(form), QString::fromUtf8(qt)) << form;
}
