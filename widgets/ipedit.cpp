/*
 * Builds the address box as a framed widget with an inner client area that holds the four
 * TIPFieldEdit children, places them from the font's size, and paints the three dots between them.
 * The fields call back into the box: a changed value or a range error goes out through RaiseChange
 * and RaiseError, and arrow keys, a typed dot or a full field move the focus through
 * FocusNextField and FocusPrevField. Each field's focus-in stores its reason in
 * lastFieldFocusReason_, and FocusChanged reads it to send focus that enters from outside to field
 * 0. SetIPString writes each field's value before its text, so the fields' own check raises no
 * change.
 */
#include "widgets/ipedit.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "core/guard.h"
#include "core/numconv.h"
#include "widgets/vcl.h"

namespace printset {

TIPEdit::TIPEdit(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("IP address"));
  // The fields take the focus; the box itself only hands it to field 0.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::IBeamCursor);
  QFont f = font();
  f.setBold(true);
  f.setPointSize(9);
  setFont(f);
  // Its own background, whatever the parent's becomes.
  QPalette p = palette();
  p.setColor(QPalette::Base, p.color(QPalette::Base));
  setPalette(p);

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("TIPEditClient"));
  // The fields are children of client_, so their geometry is in client coordinates, the same ones
  // FieldRect and DotPosition work in.
  for (int i = 0; i < 4; ++i) {
    fields_[i] = new TIPFieldEdit(this, client_, i);
    fields_[i]->setCursor(cursor());
  }
  // The size is set before the first layout because ComputeLayout centres the fields on the
  // widget's current width and height.
  resize(125, 21);
  PlaceClient();
  ArrangeFields();
  connect(qApp, &QApplication::focusChanged, this, &TIPEdit::FocusChanged);
}

TIPEdit::~TIPEdit() {
  // The fields die after this body; focus moves then must not reach us.
  disconnect(qApp, nullptr, this, nullptr);
}

std::string TIPEdit::IPString() const {
  std::string result;
  for (int i = 0; i < 4; ++i) {
    if (fields_[i]->IsError()) return "255";
    result += std::to_string(fields_[i]->Value());
    if (i < 3) result += '.';
  }
  return result;
}

void TIPEdit::SetIPString(const std::string& text) {
  std::array<int, 4> octets{};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = text.find('.', pos);
    const size_t end = dot == std::string::npos ? text.size() : dot;
    const auto number = TryStrToInt(text.substr(pos, end - pos));
    octets[i] = number && *number >= 0 && *number <= 255 ? *number : 255;
    pos = end;
    if (i < 3) {
      if (pos >= text.size()) return;  // fewer than four parts: nothing changes
      ++pos;
    }
  }
  for (int i = 0; i < 4; ++i) {
    // Value first: the field check then sees no change and stays quiet.
    fields_[i]->SetValue(octets[i]);
    fields_[i]->SetTextByControl(QString::number(octets[i]));
  }
}

bool TIPEdit::Error() const {
  for (auto* f : fields_)
    if (f->IsError()) return true;
  return false;
}

bool TIPEdit::ReadOnly() const { return fields_[0]->isReadOnly(); }

void TIPEdit::SetReadOnly(bool readOnly) {
  // Only field 0 is asked, since all four are always set together below.
  if (readOnly == ReadOnly()) return;
  for (auto* f : fields_) f->setReadOnly(readOnly);
}

void TIPEdit::SetTabStop(bool tabStop) {
  if (tabStop == tabStop_) return;
  tabStop_ = tabStop;
  // Without a tab stop the fields can still be clicked into; Tab just passes them by.
  for (auto* f : fields_) f->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TIPEdit::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  PlaceClient();
  update();
}

void TIPEdit::SetCtl3D(bool ctl3D) {
  if (ctl3D == ctl3D_) return;
  ctl3D_ = ctl3D;
  PlaceClient();
  update();
}

int TIPEdit::BorderWidth() const {
  // This is the thickness of the frame paintEvent draws: 0, 1 for the plain rectangle, 2 for the
  // 3D panel. ClientRect shrinks by it on every side.
  if (borderStyle_ == TBorderStyle::bsNone) return 0;
  return ctl3D_ ? 2 : 1;
}

QColor TIPEdit::Color() const { return palette().color(QPalette::Base); }

void TIPEdit::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

QColor TIPEdit::FontColor() const { return palette().color(QPalette::Text); }

void TIPEdit::SetFontColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

// A font set in pixels reports pointSizeF as -1, so its size is converted at 96 dots per inch: 12
// px gives 9 points. FontPixelHeight converts the other way, 9 points giving 12 px.
int TIPEdit::FontPointSize() const {
  const QFont f = font();
  if (f.pointSizeF() > 0) return qRound(f.pointSizeF());
  return qRound(f.pixelSize() * 72.0 / 96.0);
}

int TIPEdit::FontPixelHeight() const {
  const QFont f = font();
  if (f.pixelSize() > 0) return f.pixelSize();
  return qRound(f.pointSizeF() * 96.0 / 72.0);
}

void TIPEdit::FocusNextField(bool selectAll) {
  for (int i = 0; i < 3; ++i) {
    if (!fields_[i]->hasFocus()) continue;
    if (selectAll)
      fields_[i + 1]->selectAll();
    else
      PlaceCaret(i + 1, 0);
    fields_[i + 1]->setFocus(Qt::OtherFocusReason);
    return;
  }
}

void TIPEdit::FocusPrevField(bool selectAll) {
  for (int i = 3; i > 0; --i) {
    if (!fields_[i]->hasFocus()) continue;
    if (selectAll)
      fields_[i - 1]->selectAll();
    else
      PlaceCaret(i - 1, 3);
    fields_[i - 1]->setFocus(Qt::OtherFocusReason);
    return;
  }
}

int TIPEdit::FocusedFieldIndex() const {
  for (int i = 0; i < 4; ++i)
    if (fields_[i]->hasFocus()) return i;
  return -1;
}

void TIPEdit::PlaceCaret(int field, int column) {
  TIPFieldEdit* f = fields_[field];
  f->setCursorPosition(std::clamp(column, 0, static_cast<int>(f->text().size())));
}

// Worked through with the constructor's 125 by 21 size and 9-point font: width 27, gap 27/9+1 = 4,
// height 19, top (21-12-6)/2+1 = 2, left0 (125-108-12-4)/2 = 0. The fields then start at x 0, 31,
// 62 and 93.
TIPEdit::Layout TIPEdit::ComputeLayout() const {
  Layout l;
  l.width = 3 * std::abs(FontPointSize());
  l.gap = l.width / 9 + 1;
  l.height = height() - 2;
  l.top = (height() - std::abs(FontPixelHeight()) - 6) / 2 + 1;
  l.left0 = (width() - 4 * l.width - 3 * l.gap - 4) / 2;
  return l;
}

QRect TIPEdit::FieldRect(int index) const {
  const Layout l = ComputeLayout();
  return QRect(l.left0 + index * (l.width + l.gap), l.top, l.width, l.height);
}

// Dot k sits at the right edge of field k, in the gap before field k+1.
QPoint TIPEdit::DotPosition(int index) const {
  const Layout l = ComputeLayout();
  return QPoint(l.left0 + l.width + index * (l.width + l.gap), l.top + l.width / 3 - 18);
}

QRect TIPEdit::ClientRect() const {
  const int b = BorderWidth();
  return rect().adjusted(b, b, -b, -b);
}

void TIPEdit::ArrangeFields() {
  for (int i = 0; i < 4; ++i) fields_[i]->setGeometry(FieldRect(i));
}

void TIPEdit::PlaceClient() { client_->setGeometry(ClientRect()); }

bool TIPEdit::event(QEvent* event) {
  // The fields_[0] test matters because setCursor and setFont in the constructor raise these
  // events while fields_ still holds null pointers.
  if (event->type() == QEvent::CursorChange && fields_[0]) {
    for (auto* f : fields_) f->setCursor(cursor());
  }
  return QWidget::event(event);
}

void TIPEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && fields_[0]) ArrangeFields();
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::EnabledChange)
    update();
  QWidget::changeEvent(event);
}

void TIPEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (borderStyle_ == TBorderStyle::bsSingle) {
    if (ctl3D_)
      qDrawWinPanel(&p, rect(), palette(), true);
    else
      qDrawPlainRect(&p, rect(), palette().color(QPalette::Shadow), 1);
  }
  const QRect client = ClientRect();
  // The painter is moved to the client's corner so DotPosition's client coordinates apply. The
  // dots use a fixed 18-point bold face, not the box's own font size.
  p.fillRect(client, Color());
  p.setClipRect(client);
  p.translate(client.topLeft());
  p.setFont(QFont(font().family(), 18, QFont::Bold));
  p.setPen(FontColor());
  const int ascent = p.fontMetrics().ascent();
  // The dot's position is the top of its text cell, not its baseline.
  for (int k = 0; k < 3; ++k) p.drawText(DotPosition(k) + QPoint(0, ascent), QStringLiteral("."));
}

void TIPEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both the border and the centred layout depend on the size, so the client and the fields are
  // placed again on every resize.
  PlaceClient();
  ArrangeFields();
  update();
}

void TIPEdit::mousePressEvent(QMouseEvent* event) {
  // A click on the frame, a gap or a dot focuses field 0 only when no field has the focus already.
  // It is accepted so it does not reach the parent.
  if (event->button() == Qt::LeftButton && FocusedFieldIndex() < 0)
    fields_[0]->setFocus(Qt::MouseFocusReason);
  event->accept();
}

// The box takes no focus itself, so focus given to it directly is passed on to field 0 with the
// same reason.
void TIPEdit::focusInEvent(QFocusEvent* event) { fields_[0]->setFocus(event->reason()); }

void TIPEdit::FocusChanged(QWidget* old, QWidget* now) {
  // Focus entering from outside, by whatever way, lands in field 0; the
  // window coming back to the front or a closed menu returns it where it was.
  if (!now || now == fields_[0] || !Owns(now) || Owns(old)) return;
  const Qt::FocusReason reason = lastFieldFocusReason_;
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  // A Tab or Backtab entry reaches field 0 as a Tab focus, so it is entered as Tab would enter it.
  // Any other way in becomes OtherFocusReason.
  const bool tabbed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
  fields_[0]->setFocus(tabbed ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

// client_ counts as part of the box, so focus moving between it and a field is not taken as focus
// entering from outside.
bool TIPEdit::Owns(const QWidget* w) const {
  if (!w) return false;
  if (w == this || w == client_) return true;
  for (auto* f : fields_)
    if (w == f) return true;
  return false;
}

void TIPEdit::RaiseChange() {
  // The signal names the parent widget as sender, and Guarded runs its handlers.
  Guarded([this] { emit changed(parentWidget()); });
}

void TIPEdit::RaiseError(int field) {
  Guarded([this, field] { emit fieldError(parentWidget(), field); });
}

}  // namespace printset
