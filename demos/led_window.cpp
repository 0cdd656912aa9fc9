/*
 * Builds the LED display window: six command buttons stacked on the left, an amount edit, a close
 * button and a drawn logo. Each click handler builds its command with the led.h functions and
 * hands the bytes to Send, which passes them with this window to the shared LiveLink.
 */
#include "demos/led_window.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "demos/led.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

namespace {
// The printer's name, white on black, 133 x 39 at 24 bits per pixel.
QPixmap LogoPicture() {
  // The logo is drawn at run time, so the window needs no image file.
  QImage image(133, 39, QImage::Format_RGB888);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.setFont(FontPixels("Arial", 22));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("TZ-R23III"));
  painter.end();
  return QPixmap::fromImage(image);
}
}  // namespace

Tledf::Tledf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  setObjectName("ledf");
  setWindowTitle(U("TZ-R23III LED显示演示"));
  // The window keeps its title and close button only, with no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(476, 337);

  const QFont buttonFont = FontPixels("宋体", 14);
  struct Row {
    QPushButton*& button;
    const char* name;
    const char* caption;
  } rows[] = {
      {Button2, "Button2", "亮 单价"}, {Button3, "Button3", "亮 总计"},  {Button4, "Button4", "显示 金额"},
      {Button5, "Button5", "清屏"},    {Button6, "Button6", "清光标行"}, {Button7, "Button7", "初始化 LED"},
  };
  // Buttons sit 38 pixels apart, so Button4 lands at y 88 and Button7 at 202, above the close
  // button at 252.
  int y = 12;
  for (Row& row : rows) {
    row.button = MakeButton(this, row.name, row.caption, {16, y, 140, 32});
    row.button->setFont(buttonFont);
    y += 38;
  }

  // Button4 already exists here, so the edit lines up with the show-amount button it feeds.
  Edit1 = MakeEdit(this, "Edit1", "12345678", {172, Button4->y(), 160, 32});
  Edit1->setFont(FontPixels("Arial", 19));
  // setMaxLength counts characters, not the GBK bytes that reach the display.
  Edit1->setMaxLength(kLedAmountMaxLength);
  SetTextColor(Edit1, Qt::blue, {QPalette::Text});

  Button1 = MakeButton(this, "Button1", "关    闭", {16, 252, 280, 49});
  Button1->setFont(FontPixels("宋体", 21));

  Image1 = MakeControl<QLabel>(this, "Image1", {323, 252, 137, 49});
  Image1->setPixmap(LogoPicture());

  OnClick(Button1, [this] { Button1Click(); });
  OnClick(Button2, [this] { Button2Click(); });
  OnClick(Button3, [this] { Button3Click(); });
  OnClick(Button4, [this] { Button4Click(); });
  OnClick(Button5, [this] { Button5Click(); });
  OnClick(Button6, [this] { Button6Click(); });
  OnClick(Button7, [this] { Button7Click(); });
}

void Tledf::Button1Click() { close(); }

void Tledf::Button2Click() { Send(LightUnitPrice()); }

void Tledf::Button3Click() { Send(LightTotal()); }

// The edit's text is taken as typed; ShowAmount converts it to GBK and checks nothing.
void Tledf::Button4Click() { Send(ShowAmount(Edit1->text().toStdString())); }

void Tledf::Button5Click() { Send(ClearScreen()); }

void Tledf::Button6Click() { Send(ClearCursorLine()); }

void Tledf::Button7Click() { Send(InitialiseLed()); }

void Tledf::Send(const ByteString& bytes) { link_.Send(this, bytes, NameSource::ShownText); }
