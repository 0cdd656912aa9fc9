// One of the four number fields of the address box: what it takes from
// the keyboard, the input method and drops.

#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <cstdlib>

#include "core/guard.h"
#include "core/numconv.h"
#include "widgets/ipedit.h"
#include "widgets/vcl.h"

namespace printset {

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsDigits(const QString& text) { return std::all_of(text.begin(), text.end(), IsAsciiDigit); }

QString DigitsOf(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (IsAsciiDigit(c)) digits += c;
  return digits;
}

// Only a text of digits may be dropped on a field; anything else is refused
// while it is still being dragged, so the cursor shows it will not land.
bool CarriesDigits(const QMimeData* data) {
  if (!data || !data->hasText()) return false;
  const QString text = data->text();
  return !text.isEmpty() && IsDigits(text);
}

}  // namespace

TIPFieldEdit::TIPFieldEdit(TIPEdit* owner, QWidget* parent, int index)
    : QLineEdit(parent), owner_(owner), index_(index) {
  setObjectName(QStringLiteral("TIPFieldEdit%1").arg(index));
  setAccessibleName(QStringLiteral("IP address octet %1").arg(index + 1));
  setFrame(false);
  // Text at the top: the painted dots are placed to line up with it there.
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setMaxLength(3);
  // Input methods offer digits first; what they commit is filtered anyway.
  setInputMethodHints(Qt::ImhDigitsOnly);
  setText(QStringLiteral("0"));
  setCursorPosition(0);
  // Bound to every change, the control's own texts included.
  connect(this, &QLineEdit::textChanged, this, &TIPFieldEdit::CheckText);
}

void TIPFieldEdit::SetTextByControl(const QString& text) {
  const bool outer = settingText_;
  settingText_ = true;
  setText(text);
  setCursorPosition(0);
  settingText_ = outer;
}

void TIPFieldEdit::CheckText(const QString& text) {
  // An emptied field keeps its value until a digit comes.
  if (text.isEmpty()) return;
  const auto number = TryStrToInt(text.toStdString());
  if (!number || *number < low_ || *number > high_) {
    error_ = true;
    owner_->RaiseError(index_);
    // This replacement runs through the check again and clears the mark.
    SetTextByControl(QStringLiteral("255"));
  } else {
    error_ = false;
    if (*number != value_) {
      value_ = *number;
      owner_->RaiseChange();
    }
  }
  if (!error_ && !settingText_ && this->text().size() == 3 && CaretColumn() == 3)
    owner_->FocusNextField(true);
}

void TIPFieldEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Right && CaretColumn() >= text().size()) {
    deselect();
    owner_->FocusNextField(false);
    event->accept();
    return;
  }
  if (key == Qt::Key_Left && CaretColumn() == 0) {
    deselect();
    owner_->FocusPrevField(false);
    event->accept();
    return;
  }
  if (key == Qt::Key_Backspace) {
    if (CaretColumn() == 0) owner_->FocusPrevField(false);
    // Still this field's key, wherever the focus went.
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    // Never typed into the field; the window may want them.
    event->ignore();
    return;
  }
  const QString typed = event->text();
  // Characters are what the keyboard types, control characters (Ctrl+letter)
  // included; DEL comes with the Delete key, which edits as usual.
  const bool character = !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0).unicode() < 0x20);
  if (!character) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (IsAltCharacter(event)) {
    // Alt+digit is an accelerator, not an octet.
    event->ignore();
    return;
  }
  const QChar c = typed.at(0);
  if (typed.size() == 1 && IsAsciiDigit(c)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (typed == QLatin1String(".") && !hasSelectedText() && !text().isEmpty()) owner_->FocusNextField(true);
  event->accept();
}

void TIPFieldEdit::inputMethodEvent(QInputMethodEvent* event) {
  // A committed text is taken as if its characters were typed one by one:
  // the digits get in, the rest is dropped.
  const QString commit = event->commitString();
  const QString digits = DigitsOf(commit);
  // A composition that is not all digits is not shown, so it never takes the
  // place of a selected octet before anything is committed.
  const bool showPreedit = IsDigits(event->preeditString());
  if (digits == commit && showPreedit) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QList<QInputMethodEvent::Attribute> attributes;
  for (const auto& a : event->attributes())
    if (showPreedit || a.type == QInputMethodEvent::Selection) attributes.append(a);
  QInputMethodEvent filtered(showPreedit ? event->preeditString() : QString(), attributes);
  // A wholly refused text replaces nothing either.
  if (!digits.isEmpty() || commit.isEmpty())
    filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
  event->setAccepted(filtered.isAccepted());
}

void TIPFieldEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!CarriesDigits(event->mimeData())) {
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void TIPFieldEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!CarriesDigits(event->mimeData())) {
    event->ignore();
    return;
  }
  QLineEdit::dragMoveEvent(event);
}

void TIPFieldEdit::dropEvent(QDropEvent* event) {
  if (!CarriesDigits(event->mimeData())) {
    event->ignore();
    return;
  }
  // Digits land where they are dropped and are checked like any other text.
  QLineEdit::dropEvent(event);
}

void TIPFieldEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  owner_->lastFieldFocusReason_ = event->reason();
}
}  // namespace printset
