/*
 * Builds a fixed-size demonstration window of six buttons. Each button is bound to one display
 * action and sends it through the shared LiveLink, together with the amount edit's current text.
 * The window also has Close and a painted picture of the model name.
 */
#include "windows/led_window.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "demos/led.h"
#include "widgets/action_invoke.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// The printer's name, white on black, 133 x 39 at 24 bits per pixel.
QPixmap LogoPicture() {
  QImage image(133, 39, QImage::Format_RGB888);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.setFont(FontPixels("Arial", 22));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("TZ-R23III"));
  // The painter must end before the image is converted to a pixmap.
  painter.end();
  return QPixmap::fromImage(image);
}
}  // namespace

Tledf::Tledf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  SetUpFixedWindow(this, "ledf", "TZ-R23III LED显示演示", {476, 337});

  const QFont buttonFont = FontPixels("宋体", 14);
  // Each button runs one display action; amountButton_'s carries amountEdit_'s amount.
  struct Row {
    // A reference, so the loop below assigns the window's own button fields.
    QPushButton*& button;
    const char* name;
    const char* caption;
    const char* action;
  } rows[] = {
      {unitPriceButton_, "Button2", "亮 单价", "led-unit-price"},
      {totalButton_, "Button3", "亮 总计", "led-total"},
      {amountButton_, "Button4", "显示 金额", "led-amount"},
      {clearButton_, "Button5", "清屏", "led-clear"},
      {clearLineButton_, "Button6", "清光标行", "led-clear-line"},
      {initialiseButton_, "Button7", "初始化 LED", "led-init"},
  };
  // Buttons start at y 12 and step by 38: 12, 50, 88 … 202. amountButton_ is the third, at 88.
  int y = 12;
  for (Row& row : rows) {
    row.button = MakeButton(this, row.name, row.caption, {16, y, 140, 32});
    row.button->setFont(buttonFont);
    Bind(row.button, {row.action});
    // Each lambda captures its row's action by value.
    OnClick(row.button, [this, action = row.action] {
      InvokeAction(link_, this, {action}, [this] {
        // Every action gets the amount, read at click time; amountEdit_ is made after the loop but
        // before any click can happen.
        return Values({{"amount", amountEdit_->text().toStdString()}});
      });
    });
    y += 38;
  }

  // Placed on the same row as amountButton_.
  amountEdit_ = MakeEdit(this, "Edit1", "12345678", {172, amountButton_->y(), 160, 32});
  amountEdit_->setFont(FontPixels("Arial", 19));
  amountEdit_->setMaxLength(kLedAmountMaxLength);
  SetTextColor(amountEdit_, Qt::blue, {QPalette::Text});

  closeButton_ = MakeButton(this, "Button1", "关    闭", {16, 252, 280, 49});
  closeButton_->setFont(FontPixels("宋体", 21));

  logo_ = MakeControl<QLabel>(this, "Image1", {323, 252, 137, 49});
  logo_->setPixmap(LogoPicture());

  OnClick(closeButton_, [this] { close(); });
}

}  // namespace printset
