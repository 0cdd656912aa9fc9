/*
 * Builds the spinner as two arrow buttons stacked in a column with no margins, and keeps the buddy
 * edit's text in step with the position. Each arrow click goes through Step, which reads the
 * buddy, and SetPosition then clamps the result and rewrites the buddy.
 */
#include "widgets/updown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/numconv.h"

namespace printset {

TUpDown::TUpDown(QWidget* parent, const char* name, QLineEdit* buddy, int min, int max, int position)
    : QWidget(parent), buddy_(buddy), min_(min), max_(max), position_(min) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    // Holding an arrow down keeps emitting clicked, so the steps repeat.
    b->setAutoRepeat(true);
    // Clicking an arrow leaves keyboard focus where it was, usually in the buddy.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { StepDown(); });
  // position_ began at min; this clamps the given start and writes it, so a start of 99 with max
  // 10 shows 10.
  SetPosition(position);
}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  if (buddy_) buddy_->setText(QString::number(position_));
}

void TUpDown::Step(int delta) {
  // Each step starts from the buddy's text, which the user may have typed;
  // a text that is no number leaves the position.
  int from = position_;
  if (buddy_) {
    if (auto shown = TryStrToInt(buddy_->text().toStdString())) from = std::clamp(*shown, min_, max_);
  }
  // The sum is taken in long long, so a step past the int range clamps instead of wrapping.
  const long long next = static_cast<long long>(from) + delta;
  SetPosition(static_cast<int>(std::clamp<long long>(next, min_, max_)));
}

}  // namespace printset
