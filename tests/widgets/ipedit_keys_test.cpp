// The address box: input methods, drops, keys, focus, layout and paint.
#include "tests/widgets/ipedit_fixture.h"

namespace {
// Sends only a press per character, with key code 0 and the character as text, so the field has
// nothing but the text to go by.
void TypeEach(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// Field 1 holds 37, selected, so each entry replaces it. The full-width digit and the letters are
// dropped and leave 37, 1２3 keeps its ASCII digits as 13, and a third digit moves focus to field
// 2. Committing and typing must give the same result.
TEST_F(IPEditTest, InputMethodCommitsTakeOnlyTheDigitsAsTypingDoes) {
  struct Case {
    QString commit;
    QString shows;
    const char* reads;
    int focused;
  } cases[] = {
      {"５", "37", "1.37.3.4", 1}, {"ab", "37", "1.37.3.4", 1},    {"1２3", "13", "1.13.3.4", 1},
      {"12", "12", "1.12.3.4", 1}, {"123", "123", "1.123.3.4", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commit.toStdString());
    for (bool typed : {false, true}) {
      SCOPED_TRACE(typed ? "typed" : "committed");
      ipe->SetIPString("1.37.3.4");
      Focus(1);
      F(1)->selectAll();
      errors.clear();
      if (typed) {
        TypeEach(F(1), c.commit);
      } else {
        // Composed first, as an input method shows it, then committed.
        QInputMethodEvent compose(c.commit, {});
        QApplication::sendEvent(F(1), &compose);
        QInputMethodEvent commit;
        commit.setCommitString(c.commit);
        QApplication::sendEvent(F(1), &commit);
      }
      EXPECT_EQ(F(1)->text(), c.shows);
      EXPECT_EQ(ipe->IPString(), c.reads);
      EXPECT_EQ(ipe->FocusedFieldIndex(), c.focused);
      EXPECT_TRUE(errors.empty());
    }
  }
}

// Unlike typing, a drop is refused whole at drag enter unless its text is all ASCII digits; an
// accepted 300 still passes the range check and becomes 255 with one field error.
TEST_F(IPEditTest, OnlyDigitsCanBeDroppedAndTheyAreCheckedAsTyped) {
  struct Case {
    QString text;
    bool taken;
    QString shows;
    const char* reads;
    size_t errors;
  } cases[] = {
      {"ab", false, "", "1.37.3.4", 0},   {"５", false, "", "1.37.3.4", 0},
      {"1２3", false, "", "1.37.3.4", 0}, {"1.2", false, "", "1.37.3.4", 0},
      {"12", true, "12", "1.12.3.4", 0},  {"300", true, "255", "1.255.3.4", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ipe->SetIPString("1.37.3.4");
    Focus(1);
    F(1)->selectAll();
    QTest::keyClick(F(1), Qt::Key_Backspace);  // emptied, so where it lands does not matter
    errors.clear();
    changes.clear();

    QMimeData data;
    data.setText(c.text);
    const QPoint at = F(1)->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F(1), &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F(1), &move);
    EXPECT_EQ(move.isAccepted(), c.taken);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F(1), &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken);

    EXPECT_EQ(F(1)->text(), c.shows);
    EXPECT_EQ(ipe->IPString(), c.reads);
    EXPECT_EQ(errors.size(), c.errors);
    // A refused drop leaves the field empty and, since an emptied field keeps its value, emits no
    // change.
    EXPECT_EQ(changes.empty(), !c.taken);
  }
}

TEST_F(IPEditTest, AltDigitTypesNothingAndGoesOnToTheWindow) {
  const Qt::KeyboardModifiers cases[] = {Qt::AltModifier, Qt::AltModifier | Qt::ShiftModifier,
                                         Qt::ControlModifier | Qt::AltModifier, Qt::MetaModifier};
  ipe->SetIPString("1.2.3.4");
  Focus(0);
  ipe->PlaceCaret(0, 1);
  for (const auto modifiers : cases) {
    SCOPED_TRACE(modifiers.toInt());
    window.keys.clear();
    QTest::keyClick(F(0), Qt::Key_5, modifiers);
    EXPECT_EQ(ipe->IPString(), "1.2.3.4");
    EXPECT_EQ(ipe->FocusedFieldIndex(), 0);
    EXPECT_EQ(std::ranges::count(window.keys, Qt::Key_5), 1);
  }
  EXPECT_TRUE(changes.empty());
}

TEST_F(IPEditTest, EditingKeysWorkAsUsual) {
  ipe->SetIPString("123.0.0.0");
  Focus(0);
  ipe->PlaceCaret(0, 0);
  // Delete at column 0 removes the 1, leaving 23; End and Backspace then remove the 3.
  QTest::keyClick(F(0), Qt::Key_Delete);
  EXPECT_EQ(F(0)->text(), "23");
  QTest::keyClick(F(0), Qt::Key_End);
  QTest::keyClick(F(0), Qt::Key_Backspace);
  EXPECT_EQ(F(0)->text(), "2");
  // Enter is not the field's: it goes on to the window.
  QTest::keyClick(F(0), Qt::Key_Return);
  EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_Return});
}

TEST_F(IPEditTest, BackspaceAtTheStartOfAFieldGoesToTheEndOfThePreviousOne) {
  ipe->SetIPString("1.23.4.5");
  Focus(2);
  ipe->PlaceCaret(2, 0);
  // Column 0 has nothing to delete, so Backspace crosses to field 1 with the caret at 2, the
  // length of 23, and removes no text; the next Backspace deletes as usual.
  QTest::keyClick(F(2), Qt::Key_Backspace);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->CaretColumn(), 2);
  EXPECT_EQ(Texts(), (std::vector<QString>{"1", "23", "4", "5"}));
  QTest::keyClick(F(1), Qt::Key_Backspace);
  EXPECT_EQ(F(1)->text(), "2");
}

TEST_F(IPEditTest, ArrowsCrossFieldsAtTheEdgesAndStopAtTheEnds) {
  ipe->SetIPString("1.23.4.5");
  Focus(0);
  ipe->PlaceCaret(0, 0);
  QTest::keyClick(F(0), Qt::Key_Left);  // start of field 0: consumed
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);
  EXPECT_EQ(F(0)->CaretColumn(), 0);

  QTest::keyClick(F(0), Qt::Key_Right);  // inside the text: as usual
  EXPECT_EQ(F(0)->CaretColumn(), 1);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);
  QTest::keyClick(F(0), Qt::Key_Right);  // at the end: on to field 1, caret first
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->CaretColumn(), 0);
  EXPECT_FALSE(F(1)->hasSelectedText());

  QTest::keyClick(F(1), Qt::Key_Left);  // back to the end of field 0
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);
  EXPECT_EQ(F(0)->CaretColumn(), 1);

  F(3)->setFocus();
  F(3)->selectAll();
  QTest::keyClick(F(3), Qt::Key_Right);  // end of field 3: consumed, selection gone
  EXPECT_EQ(ipe->FocusedFieldIndex(), 3);
  EXPECT_FALSE(F(3)->hasSelectedText());
  // None of the arrows reached the window, including those consumed at the two ends.
  EXPECT_TRUE(window.keys.empty());
}

TEST_F(IPEditTest, FocusEnteringFromOutsideLandsInFieldZero) {
  ipe->SetIPString("1.2.3.4");
  before->setFocus();
  ipe->setFocus();
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);

  before->setFocus();
  // A programmatic setFocus, a click and Backtab from outside all land in field 0; Backtab also
  // selects its text.
  F(2)->setFocus();
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);

  before->setFocus();
  QTest::mouseClick(F(3), Qt::LeftButton);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);

  after->setFocus();
  QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);
  EXPECT_EQ(F(0)->selectedText(), "1");

  // Within the control the focus goes where it is sent.
  F(2)->setFocus();
  EXPECT_EQ(ipe->FocusedFieldIndex(), 2);
}

TEST_F(IPEditTest, TabWalksTheFieldsInOrder) {
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ipe->FocusedFieldIndex(), i);
    QTest::keyClick(F(i), Qt::Key_Tab);
  }
  EXPECT_TRUE(after->hasFocus());

  ipe->SetTabStop(false);
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
  // With the tab stop off, each field is set to click focus only, so Tab goes from before straight
  // to after.
  EXPECT_EQ(F(2)->focusPolicy(), Qt::ClickFocus);
}

TEST_F(IPEditTest, ClickOnTheSurfaceFocusesFieldZeroOnlyFromOutside) {
  const QPoint surface(3, 3);  // inside the border, left of field 0
  before->setFocus();
  // The click at (3, 3) hits the control's own surface, not a field: from outside it focuses field
  // 0, but from field 2 it leaves the focus where it is.
  QTest::mouseClick(ipe, Qt::LeftButton, {}, surface);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);

  F(2)->setFocus();
  QTest::mouseClick(ipe, Qt::LeftButton, {}, surface);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 2);
}

TEST_F(IPEditTest, FocusMovesSelectOrPlaceTheCaret) {
  ipe->SetIPString("1.234.56.7");
  Focus(1);
  // FocusNextField(true) selects the next field's text; FocusPrevField(false) puts the caret at
  // the end, column 3 of 234.
  ipe->FocusNextField(true);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 2);
  EXPECT_EQ(F(2)->selectedText(), "56");
  ipe->FocusPrevField(false);
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->CaretColumn(), 3);
  ipe->FocusPrevField(false);
  ipe->FocusPrevField(false);  // nothing left of field 0
  EXPECT_EQ(ipe->FocusedFieldIndex(), 0);

  before->setFocus();
  // No field is focused, so the call does nothing and the focus stays outside.
  ipe->FocusNextField(true);  // no field has the focus
  EXPECT_TRUE(before->hasFocus());
  EXPECT_EQ(ipe->FocusedFieldIndex(), -1);
}

TEST_F(IPEditTest, AnEmptiedFieldKeepsItsValue) {
  ipe->SetIPString("1.2.37.4");
  Focus(2);
  F(2)->selectAll();
  QTest::keyClick(F(2), Qt::Key_Backspace);
  EXPECT_EQ(F(2)->text(), "");
  EXPECT_EQ(ipe->IPString(), "1.2.37.4");
  EXPECT_TRUE(changes.empty());
}

TEST_F(IPEditTest, ReadOnlyCursorColourAndFontReachTheFields) {
  // Read-only stops the typed 5 at column 1, and each setting below made on the control must also
  // appear on all four fields.
  ipe->SetReadOnly(true);
  EXPECT_TRUE(ipe->ReadOnly());
  Focus(0);
  ipe->PlaceCaret(0, 1);
  QTest::keyClick(F(0), Qt::Key_5);
  EXPECT_EQ(F(0)->text(), "0");

  ipe->setCursor(Qt::ArrowCursor);
  ipe->SetColor(Qt::yellow);
  ipe->SetFontColor(Qt::red);
  QFont font("Arial");
  font.setPointSize(12);
  ipe->setFont(font);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(F(i)->isReadOnly());
    EXPECT_EQ(F(i)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(F(i)->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(F(i)->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(F(i)->font().pointSize(), 12);
  }
}

TEST(TIPEditLayout, MainWindowInstancePlacesFieldsAndDots) {
  QWidget window;
  auto* ipe = new TIPEdit(&window);
  ipe->resize(177, 28);
  window.show();
  QFont font("Arial");
  font.setBold(true);
  font.setPointSize(12);
  ipe->setFont(font);  // the font change re-arranges
  // Bold 12-point Arial must measure 16 pixels here, or the positions below do not apply.
  ASSERT_EQ(ipe->FontPixelHeight(), 16);
  for (int i = 0; i < 4; ++i) {
    // Fields are 36 wide on a 41 step, a gap of 5 for each dot, starting at 7: (177 - 144 - 15 -
    // 4) / 2.
    const QRect expected(7 + 41 * i, 4, 36, 26);
    EXPECT_EQ(ipe->FieldRect(i), expected) << i;
    EXPECT_EQ(ipe->Field(i)->geometry(), expected) << i;
  }
  // Each dot's x is the right edge of the field before it: 7 + 36 = 43 for the first.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ipe->DotPosition(k), QPoint(43 + 41 * k, -2)) << k;

  ipe->resize(200, 28);  // (200 - 144 - 15 - 4) / 2
  // 200 - 144 - 15 - 4 = 37, halved to 18 by integer division, and the other fields keep the 41
  // step.
  EXPECT_EQ(ipe->Field(0)->geometry().left(), 18);
  EXPECT_EQ(ipe->Field(3)->geometry().left(), 18 + 3 * 41);
}

TEST(TIPEditLayout, NewControlPlacesItsFields) {
  TIPEdit ipe;  // 125 x 21, 9 points: w 27, g 4, top (21 - 12 - 6) / 2 + 1
  // Worked through: top (21 - 12 - 6) / 2 + 1 = 2, height 21 - 2 = 19, step 27 + 4 = 31.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ipe.Field(i)->geometry(), QRect(31 * i, 2, 27, 19)) << i;
  EXPECT_EQ(ipe.DotPosition(0), QPoint(27, -7));
}

TEST(TIPEditPaint, DotsInTheGapsAndTheBorder) {
  QWidget window;
  auto* ipe = new TIPEdit(&window);
  ipe->resize(177, 28);
  QFont font("Arial");
  font.setBold(true);
  font.setPointSize(12);
  ipe->setFont(font);
  ipe->SetFontColor(Qt::red);
  ipe->SetIPString("");
  window.show();

  auto isRed = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; };
  const QImage img = ipe->grab().toImage();
  const int b = ipe->BorderWidth();
  ASSERT_EQ(b, 2);
  for (int k = 0; k < 3; ++k) {
    // Image coordinates include the border, so each dot's x is shifted by b.
    const int x0 = b + ipe->DotPosition(k).x();
    int red = 0;
    // Scans a strip 5 pixels wide over the height inside the border and counts reddish pixels; the
    // dot must put at least one there.
    for (int x = x0; x < x0 + 5; ++x)
      for (int y = b; y < img.height() - b; ++y) red += isRed(img.pixel(x, y));
    EXPECT_GT(red, 0) << "dot " << k;
  }
  // With the single border the corner pixel belongs to the border and differs from the background
  // colour; with bsNone the corner shows that colour.
  EXPECT_NE(QColor(img.pixel(0, 0)), ipe->Color());

  ipe->SetBorderStyle(TIPEdit::TBorderStyle::bsNone);
  EXPECT_EQ(ipe->BorderWidth(), 0);
  EXPECT_EQ(ipe->ClientRect(), ipe->rect());
  const QImage flat = ipe->grab().toImage();
  EXPECT_EQ(QColor(flat.pixel(0, 0)), ipe->Color());
}

}  // namespace
