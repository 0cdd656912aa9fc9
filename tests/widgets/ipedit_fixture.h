#pragma once
// The fixture of the address box tests: the box between two edits in a
// window that records its changes and errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/recording_window.h"
#include "widgets/ipedit.h"

using namespace printset;

class IPEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(420, 60);
    before = new QLineEdit(&window);
    before->setGeometry(0, 0, 60, 24);
    ipe = new TIPEdit(&window);
    ipe->setGeometry(70, 0, 177, 28);
    after = new QLineEdit(&window);
    after->setGeometry(260, 0, 60, 24);
    QObject::connect(ipe, &TIPEdit::changed, [this](QObject* sender) { changes.push_back(sender); });
    QObject::connect(ipe, &TIPEdit::fieldError,
                     [this](QObject* sender, int field) { errors.emplace_back(sender, field); });
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  TIPFieldEdit* F(int i) { return ipe->Field(i); }

  // Focus into field i the way a user gets there: into the control, then across.
  void Focus(int i) {
    before->setFocus();
    ipe->setFocus();
    ASSERT_EQ(ipe->FocusedFieldIndex(), 0);
    F(i)->setFocus();
    ASSERT_TRUE(F(i)->hasFocus());
  }

  std::vector<QString> Texts() {
    std::vector<QString> t;
    for (int i = 0; i < 4; ++i) t.push_back(F(i)->text());
    return t;
  }

  RecordingWindow window;
  QLineEdit* before = nullptr;
  TIPEdit* ipe = nullptr;
  QLineEdit* after = nullptr;
  std::vector<QObject*> changes;
  std::vector<std::pair<QObject*, int>> errors;
};
