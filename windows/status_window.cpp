/*
 * Builds the serial status-check window, where four radio buttons choose the printer's model
 * family and the check button runs the status-check action for that choice. Button2Click stores
 * the family. When the run returns a verdict, it also stores the reply digits, colours the verdict
 * label and sets the lamp between the caption and the verdict. paintEvent draws the lamp from a
 * stored colour, which hiding or resizing the window clears.
 */
#include "windows/status_window.h"

#include <QGridLayout>
#include <QPainter>

#include "core/dialogs.h"
#include "widgets/action_invoke.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// Where the lamp sits: between statusCaption_ and verdictLabel_.
constexpr QRect kLampRect{QPoint(100, 115), QPoint(119, 134)};

const char* const kModelFamilies[] = {"TZ-D4XX系列", "TZ-R40系列", "TZ-W6XXX系列",
                                      "TZ-R22III/TZ-R25XIII系列"};
// The index in kModelFamilies that both the family field and the ticked item start with.
constexpr int kStartFamily = 2;
}  // namespace

TForm2::TForm2(LiveLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), family(StatusFamilyOfIndex(kStartFamily)), link_(link) {
  setObjectName("Form2");
  setWindowTitle(U("TZ 串口型号打印机状态检测"));
  resize(476, 337);

  familyGroup_ = MakeControl<QGroupBox>(this, "RadioGroup1", U("打印机型号"), {8, 8, 460, 72});
  familyGroup_->setFont(FontPixels("Arial", 13));
  auto* grid = new QGridLayout(familyGroup_);
  radioButtons_ = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(U(kModelFamilies[i]), familyGroup_);
    item->setObjectName(QStringLiteral("RadioGroup1.Item%1").arg(i));
    // Two columns, filled column by column.
    grid->addWidget(item, i % 2, i / 2);
    // The button id equals the item index, so checkedId gives RadioGroup1Index directly, or -1
    // when no item is ticked.
    radioButtons_->addButton(item, i);
    familyItems_[i] = item;
  }
  SetRadioGroup1Index(kStartFamily);

  unusedEdit_ = MakeControl<QLineEdit>(this, "Edit1", {8, 86, 460, 24});

  const QFont textFont = FontPixels("宋体", 13);
  statusCaption_ = MakeLabel(this, "Label1", "打印机状态:", {8, 120, 89, 16});
  verdictLabel_ = MakeControl<QLabel>(this, "Label2", {136, 120, 201, 16});
  MarkColourSpeaks(verdictLabel_);

  hiddenEdit_ = MakeEdit(this, "Edit2", "Edit2", {344, 116, 121, 24});
  hiddenEdit_->hide();

  checkButton_ = MakeButton(this, "Button2", "打印机状态检测", {8, 160, 460, 56});
  closeButton_ = MakeButton(this, "Button1", "关闭", {8, 236, 460, 56});
  for (QWidget* w : {static_cast<QWidget*>(statusCaption_), static_cast<QWidget*>(verdictLabel_),
                     static_cast<QWidget*>(closeButton_), static_cast<QWidget*>(checkButton_)})
    w->setFont(textFont);

  OnClick(closeButton_, [this] { Button1Click(); });
  OnClick(checkButton_, [this] { Button2Click(); });
  Bind(checkButton_, {"status-check"});
}

int TForm2::RadioGroup1Index() const { return radioButtons_->checkedId(); }

void TForm2::SetRadioGroup1Index(int index) {
  // Indexes out of range, -1 among them, leave the ticked item as it was.
  if (index >= 0 && index < static_cast<int>(familyItems_.size())) familyItems_[index]->setChecked(true);
}

void TForm2::Button1Click() { close(); }

void TForm2::Button2Click() {
  // The family is set before the run, so it follows the choice even when no verdict comes back.
  family = StatusFamilyOfIndex(RadioGroup1Index());
  const ActionResult result = InvokeAction(link_, this, {"status-check"}, [this] {
    return Values({{"model", ChoiceValue("status-check", "model", RadioGroup1Index())}});
  });
  // Without a verdict, the earlier reply digits, label and lamp stay as they are.
  if (!result.run.verdict) return;
  replyDigits = result.run.replyDigits;
  const StatusVerdict& verdict = *result.run.verdict;
  const QColor colour(verdict.colour.r, verdict.colour.g, verdict.colour.b);
  SetTextColor(verdictLabel_, colour, {QPalette::WindowText});
  verdictLabel_->setText(U(verdict.text));
  DrawLamp(colour);
}

void TForm2::DrawLamp(const QColor& colour) {
  lamp_ = colour;
  // The area is widened by a pixel on each side so the antialiased edge just outside the rectangle
  // is repainted too.
  update(kLampRect.adjusted(-1, -1, 1, 1));
}

void TForm2::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!lamp_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(*lamp_);
  painter.setBrush(*lamp_);
  painter.drawEllipse(kLampRect);
}

void TForm2::hideEvent(QHideEvent* event) {
  // Clearing the lamp here means a window shown again starts without one.
  lamp_.reset();
  QWidget::hideEvent(event);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  lamp_.reset();
  QWidget::resizeEvent(event);
}

}  // namespace printset
