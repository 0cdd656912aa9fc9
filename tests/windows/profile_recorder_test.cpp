// "Record profile" in the service view: each click that sends becomes its
// command line, the lines save as a profile whose lines build what the
// clicks sent, and "Record without sending" opens no connection.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <set>

#include "actions/picture_files.h"
#include "app/application.h"
#include "engine/fleet.h"
#include "pictures/picture_reader.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/named.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tcp_listener.h"
#include "widgets/combobox.h"
#include "windows/feature_panels.h"
#include "windows/nvlogo_window.h"

using namespace printset;
using namespace std::chrono_literals;

namespace {
const char* const kRecorderControls[] = {"RecordProfile", "RecordWithoutSending", "RecordedProfile",
                                         "SaveProfile", "ClearProfile"};

class Recording : public ::testing::Test {
 protected:
  Recording() {
    w.Form1->ShowServiceView();
    w.Form1->show();
    UseLoopback(w, printer.Port());
  }
  QWidget& Form() { return *w.Form1; }
  std::string Shown() {
    return Named<QPlainTextEdit>(Form(), "RecordedProfile")->toPlainText().toStdString();
  }
  void Record(bool withoutSending) {
    Named<QCheckBox>(Form(), "RecordWithoutSending")->setChecked(withoutSending);
    if (!Named<QPushButton>(Form(), "RecordProfile")->isChecked())
      Named<QPushButton>(Form(), "RecordProfile")->click();
  }
  // The panel's button, pressed as a user does: its check box first.
  void DensityDark() {
    auto* panel = Named<QCheckBox>(Form(), "CheckBox1");
    if (!panel->isChecked()) panel->click();
    Named<TComboBox>(Form(), "dc")->SetItemIndex(2);
    Named<QPushButton>(Form(), "sdb")->click();
  }
  void Speed300() {
    Named<TComboBox>(Form(), "Autocb")->SetItemIndex(1);
    Named<QPushButton>(Form(), "Button6")->click();
  }
  // A picture file loaded in the NV logo window, fitted to 384 dots.
  void LoadLogo(const std::filesystem::path& file) {
    QImage image(48, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 48; ++x) image.setPixel(x, x / 2, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
    boxes.fileAnswers.push_back(file.string());
    Named<QPushButton>(*w.nvf, "BitBtn1")->click();
    Named<QCheckBox>(*w.nvf, "fitToWidth")->setChecked(true);
    Named<TComboBox>(*w.nvf, "fitDots")->PickItem(0);
  }
  std::string Saved(const std::filesystem::path& path) {
    boxes.fileAnswers.push_back(path.string());
    Named<QPushButton>(Form(), "SaveProfile")->click();
    return ReadFile(path);
  }

  RecordingDialogs boxes;
  // Answers a status query as a ready printer does.
  TcpListener printer{{.statusReply = 0x12}};
  TempDir temp{"printset-record"};
  Windows w{TestDevices()};
};
}  // namespace

TEST_F(Recording, TheControlsStandBesideThePanelsNamedAndReachableByTab) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.Form1.get()));
  std::set<QWidget*> chain;
  QWidget* at = Named<QWidget>(Form(), "dk");
  for (int i = 0; i < 1000 && chain.insert(at).second; ++i) at = at->nextInFocusChain();
  const auto groups = Form().findChildren<QGroupBox*>();
  for (const char* name : kRecorderControls) {
    SCOPED_TRACE(name);
    QWidget* control = Named<QWidget>(Form(), name);
    EXPECT_TRUE(control->isVisible());
    EXPECT_NE(control->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(chain.count(control));
    EXPECT_FALSE(control->accessibleName().isEmpty());
    EXPECT_FALSE(control->accessibleDescription().isEmpty());
    const QRect place(control->mapTo(&Form(), QPoint(0, 0)), control->size());
    for (QGroupBox* group : groups) {
      if (!group->property(kPanelGroup).toBool()) continue;
      EXPECT_FALSE(place.intersects(QRect(group->mapTo(&Form(), QPoint(0, 0)), group->size())));
    }
  }
  EXPECT_TRUE(Named<QPushButton>(Form(), "RecordProfile")->isCheckable());
  EXPECT_TRUE(Named<QPlainTextEdit>(Form(), "RecordedProfile")->isReadOnly());
}

// The same clicks give the same lines whether they send or not; without
// sending no connection is made, even with no printer at the address.
TEST_F(Recording, WithoutSendingTheClicksRecordTheSameLinesAndSendNothing) {
  Record(false);
  DensityDark();
  Speed300();
  ASSERT_TRUE(printer.WaitForClosed(2, 20s));
  const std::string sent = Shown();
  EXPECT_EQ(sent, "density dark\nprint-speed 300\n");

  Named<QPushButton>(Form(), "ClearProfile")->click();
  EXPECT_EQ(Shown(), "");
  UseLoopback(w, TcpListener::RefusedPort());
  Record(true);
  DensityDark();
  Speed300();
  EXPECT_EQ(Shown(), sent);
  EXPECT_EQ(printer.Received().size(), 2u);
  EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front();
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
}

// What went out whole is recorded; a reading, a refused connection and a
// click with the recorder off are not.
TEST_F(Recording, OnlyACommandThatWentOutIsRecorded) {
  DensityDark();
  Record(false);
  Named<QPushButton>(Form(), "StatusButton")->click();
  ASSERT_EQ(boxes.messages.size(), 1u);  // the reading's lines
  boxes.messages.clear();
  EXPECT_EQ(Shown(), "");
  UseLoopback(w, TcpListener::RefusedPort());
  Speed300();
  EXPECT_EQ(boxes.messages, std::vector<std::string>{"Connect error"});
  EXPECT_EQ(Shown(), "");
  UseLoopback(w, printer.Port());
  Speed300();
  EXPECT_EQ(Shown(), "print-speed 300\n");
  Named<QPushButton>(Form(), "RecordProfile")->click();  // off
  DensityDark();
  EXPECT_EQ(Shown(), "print-speed 300\n");
}

// The saved profile names the picture relative to its folder when it lies
// under it, and `printset apply` reads it to the bytes the printer got.
TEST_F(Recording, TheSavedProfileBuildsWhatTheClicksSent) {
  LoadLogo(temp.Path() / "logo.png");
  Record(false);
  DensityDark();
  Named<QPushButton>(*w.nvf, "Button2")->click();
  ASSERT_TRUE(printer.WaitForClosed(2, 20s));
  ASSERT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_EQ(Shown(), "density dark\nnv-logo-store " + (temp.Path() / "logo.png").string() + " --fit 384\n");

  // The dialog's name without its extension gets it.
  EXPECT_EQ(Saved(temp.Path() / "till"), "");
  const auto profile = temp.Path() / "till.profile";
  EXPECT_EQ(ReadFile(profile), "density dark\nnv-logo-store logo.png --fit 384\n");
  const Profile read = ReadProfile(profile.string(), PictureFiles(&LoadPictureFile));
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0].built + read.lines[1].built, printer.AllReceived());

  std::filesystem::create_directory(temp.Path() / "elsewhere");
  EXPECT_EQ(Saved(temp.Path() / "elsewhere" / "p.profile"),
            "density dark\nnv-logo-store " + (temp.Path() / "logo.png").string() + " --fit 384\n");
}

// The window's own picture has no file a line could name: the profile says
// so in a comment, and a profile of comments alone is not saved.
TEST_F(Recording, AClickNoLineCanRepeatIsAComment) {
  Record(true);
  Named<QPushButton>(*w.nvf, "Button2")->click();
  EXPECT_EQ(Shown().rfind("# not recorded: nv-logo-store: ", 0), 0u) << Shown();
  const auto path = temp.Path() / "p.profile";
  EXPECT_EQ(Saved(path), "");
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_NE(boxes.messages[0].find("Nothing is recorded"), std::string::npos);
}
