// The address box: its values, what typing and pasting do to them.
#include "tests/widgets/ipedit_fixture.h"

namespace {
TEST(TIPEditNew, StartsAtZeroWithItsDefaults) {
  TIPEdit ipe;
  EXPECT_EQ(ipe.size(), QSize(125, 21));
  EXPECT_EQ(ipe.IPString(), "0.0.0.0");
  EXPECT_FALSE(ipe.Error());
  EXPECT_FALSE(ipe.ReadOnly());
  EXPECT_TRUE(ipe.TabStop());
  EXPECT_EQ(ipe.BorderStyle(), TIPEdit::TBorderStyle::bsSingle);
  EXPECT_EQ(ipe.cursor().shape(), Qt::IBeamCursor);
  EXPECT_TRUE(ipe.font().bold());
  EXPECT_EQ(ipe.FontPointSize(), 9);
  EXPECT_EQ(ipe.FontPixelHeight(), 12);
  for (int i = 0; i < 4; ++i) {
    TIPFieldEdit* f = ipe.Field(i);
    EXPECT_EQ(f->text(), "0") << i;
    EXPECT_EQ(f->Value(), 0) << i;
    EXPECT_EQ(f->maxLength(), 3) << i;
    EXPECT_FALSE(f->hasFrame()) << i;
    EXPECT_TRUE(f->alignment() & Qt::AlignHCenter) << i;
    EXPECT_EQ(f->cursor().shape(), Qt::IBeamCursor) << i;
    EXPECT_EQ(f->objectName(), QString("TIPFieldEdit%1").arg(i));
    EXPECT_FALSE(f->accessibleName().isEmpty()) << i;
    // Each field's object name is unique, so findChild by name returns that very field.
    EXPECT_EQ(ipe.findChild<TIPFieldEdit*>(f->objectName()), f);
  }
}

// The addresses here are only texts for the control to parse: this test
// program opens no socket.
TEST_F(IPEditTest, WritingIPStringSetsAllFourOctetsOrNone) {
  // Too few parts, as in 1.2.3 or the empty text, change nothing, and a fifth part is ignored. $
  // and 0x or x prefixes read hexadecimal, and a sign or leading zeros are allowed. A part that is
  // out of range, negative, non-numeric or empty becomes 255.
  struct Case {
    const char* text;
    const char* reads;
    std::vector<QString> shows;
  } cases[] = {
      {"10.0.0.7", "10.0.0.7", {"10", "0", "0", "7"}},
      {"10.0.0.300", "10.0.0.255", {"10", "0", "0", "255"}},
      {"1.2.3", "9.8.7.6", {"9", "8", "7", "6"}},
      {"", "9.8.7.6", {"9", "8", "7", "6"}},
      {"1.2.3.4.5", "1.2.3.4", {"1", "2", "3", "4"}},
      {"$A.0x0B.x0c. 7", "10.11.12.7", {"10", "11", "12", "7"}},
      {"+1.-0.007.2", "1.0.7.2", {"1", "0", "7", "2"}},
      {"-1.256.abc.", "255.255.255.255", {"255", "255", "255", "255"}},
      {"1..3.4", "1.255.3.4", {"1", "255", "3", "4"}},
      // The comma spoils the first octet and uses up a dot: three parts left.
      {"1,2.3.4", "9.8.7.6", {"9", "8", "7", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ipe->SetIPString("9.8.7.6");
    ipe->SetIPString(c.text);
    EXPECT_EQ(ipe->IPString(), c.reads);
    EXPECT_EQ(Texts(), c.shows);
  }
  // Setting the address from code emits neither changed nor fieldError.
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(IPEditTest, WritingIPStringIntoTheFocusedFieldDoesNotMoveOn) {
  Focus(1);
  ipe->SetIPString("192.168.123.100");
  // Focus stays in field 1 even though it now holds three digits.
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_TRUE(changes.empty());
}

TEST_F(IPEditTest, TypingANewValueEmitsChangedWithTheParentAsSender) {
  Focus(1);
  F(1)->selectAll();
  QTest::keyClick(F(1), Qt::Key_0);  // same value: no change
  EXPECT_TRUE(changes.empty());
  QTest::keyClick(F(1), Qt::Key_5);
  ASSERT_EQ(changes.size(), 1u);
  // The sender is the window holding the control, not the control itself.
  EXPECT_EQ(changes[0], &window);
  EXPECT_EQ(ipe->IPString(), "0.5.0.0");
}

TEST_F(IPEditTest, LeadingZerosStayShownButNotReported) {
  Focus(2);
  F(2)->selectAll();
  QTest::keyClicks(F(2), "007");
  EXPECT_EQ(F(2)->text(), "007");
  EXPECT_EQ(F(2)->Value(), 7);
  EXPECT_EQ(ipe->IPString(), "0.0.7.0");
  // Typing 0 and 0 over the selected 0 keeps the value 0; only the final 7 changes it, hence one
  // change.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(IPEditTest, OutOfRangeTextBecomes255AfterFieldError) {
  bool errorSeen = false;
  std::string addressSeen;
  QObject::connect(ipe, &TIPEdit::fieldError, [&] {
    // These are read inside the handler, while the check is still running.
    errorSeen = ipe->Error();
    addressSeen = ipe->IPString();
  });
  ipe->SetIPString("1.9.3.4");
  Focus(1);
  F(1)->selectAll();
  QTest::keyClicks(F(1), "256");

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::make_pair(static_cast<QObject*>(&window), 1));
  EXPECT_TRUE(errorSeen);
  EXPECT_EQ(addressSeen, "255");
  EXPECT_EQ(F(1)->text(), "255");
  EXPECT_EQ(F(1)->Value(), 255);
  EXPECT_FALSE(F(1)->IsError());
  EXPECT_FALSE(ipe->Error());
  EXPECT_EQ(ipe->IPString(), "1.255.3.4");
  // 2, 25, then the replacement 255.
  EXPECT_EQ(changes.size(), 3u);
  // A replaced text is no finished entry: the caret stays in the field.
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
}

TEST_F(IPEditTest, PastedLettersBecome255) {
  QGuiApplication::clipboard()->setText("ab");
  Focus(2);
  F(2)->selectAll();
  // Shift+Insert pastes ab over the selected 0. A paste is not filtered like typing, so the field
  // checks it, reports field 2 and puts 255.
  QTest::keyClick(F(2), Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].second, 2);
  EXPECT_EQ(F(2)->text(), "255");
  EXPECT_EQ(ipe->IPString(), "0.0.255.0");
}

TEST_F(IPEditTest, AnErrorRaisedByAHandlerIsShownAndTheCheckFinishes) {
  RecordingDialogs dialogs;
  // The exception leaves the handler. The control shows it through the recorded dialog with a full
  // stop added, and still replaces 999 by 255.
  QObject::connect(ipe, &TIPEdit::fieldError, [] { throw AppError("Bad octet"); });
  Focus(0);
  F(0)->selectAll();
  QTest::keyClicks(F(0), "999");
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Bad octet."});
  EXPECT_EQ(F(0)->text(), "255");
  EXPECT_EQ(ipe->IPString(), "255.0.0.0");
}

TEST_F(IPEditTest, ThreeDigitsMoveOnWithTheNextFieldSelected) {
  ipe->SetIPString("0.168.0.0");
  Focus(0);
  F(0)->selectAll();
  QTest::keyClicks(F(0), "192");
  EXPECT_EQ(F(0)->text(), "192");
  // The third digit fills the field, so focus moves on and selects 168 for the next digit to
  // replace.
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->selectedText(), "168");
  QTest::keyClick(F(1), Qt::Key_1);
  EXPECT_EQ(ipe->IPString(), "192.1.0.0");
}

TEST_F(IPEditTest, DotMovesOnOnlyFromAFilledFieldWithoutSelection) {
  Focus(0);
  F(0)->selectAll();
  QTest::keyClicks(F(0), "1.");
  EXPECT_EQ(F(0)->text(), "1");
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->selectedText(), "0");

  // A dot moves on only from a filled field with nothing selected, so here it does nothing and the
  // dot is not typed.
  QTest::keyClick(F(1), Qt::Key_Period);  // text selected
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  QTest::keyClick(F(1), Qt::Key_Backspace);
  ASSERT_EQ(F(1)->text(), "");
  QTest::keyClick(F(1), Qt::Key_Period);  // empty
  EXPECT_EQ(ipe->FocusedFieldIndex(), 1);
  EXPECT_EQ(F(1)->text(), "");
}

TEST_F(IPEditTest, NonDigitCharactersAreDiscarded) {
  Focus(0);
  ipe->PlaceCaret(0, 1);
  // Letters, space and punctuation are all dropped, leaving the caret after the 0 with no error or
  // change.
  QTest::keyClicks(F(0), "a Z-/+$x,;");
  QTest::keyClick(F(0), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(F(0)->text(), "0");
  EXPECT_EQ(F(0)->CaretColumn(), 1);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(changes.empty());
  // The Control key itself goes by as usual; none of the characters does.
  std::erase(window.keys, Qt::Key_Control);
  EXPECT_TRUE(window.keys.empty());
}

// Characters as a keyboard without an input method delivers them, one key each.
}  // namespace
