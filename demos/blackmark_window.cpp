/*
 * Builds the black-mark window. Four rows each pair a button with a millimetre edit, a mark
 * position and a feed direction, and two demonstration buttons send fixed sample bytes. A row's
 * click runs SetOffset, which parses the edit with the user's decimal separator, refuses a
 * backward feed over 100 mm and converts the value to motion units. It then shows nL and nH in
 * Edit5 and Edit6 and sends the offset command through the shared LiveLink.
 */
#include "demos/blackmark_window.h"

#include <QLocale>

#include "core/dialogs.h"
#include "core/floatconv.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// The user's decimal separator, as the regional settings give it.
std::string DecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }
}  // namespace

Tbmf::Tbmf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  SetUpFixedWindow(this, "bmf", "TZ D4针打黑标定位偏移量设置/演示", {476, 337});

  const QFont editFont = FontPixels("Arial", 14);
  const QFont nFont = FontPixels("Arial", 16);
  // Every edit and label of this window is blue.
  auto blueEdit = [this](const char* name, QRect geometry, const QFont& font) {
    QLineEdit* edit = MakeEdit(this, name, "0", geometry);
    edit->setFont(font);
    SetTextColor(edit, Qt::blue, {QPalette::Text});
    return edit;
  };
  auto blueLabel = [this](const char* name, const char* caption, QRect geometry) {
    QLabel* label = MakeLabel(this, name, caption, geometry);
    SetTextColor(label, Qt::blue, {QPalette::WindowText});
    return label;
  };
  // The four offset settings: a button, the millimetres it reads, and what
  // it sets. Only the forward cut/tear setting goes out twice, each time a
  // complete send that opens and closes the channel.
  struct Row {
    // These are references to the members, so the loop's assignments through row fill Button2 …
    // Button5, Edit1 … Edit4 and Label1 … Label4.
    QPushButton*& button;
    QLineEdit*& edit;
    QLabel*& label;
    const char* buttonName;
    const char* editName;
    const char* labelName;
    const char* caption;
    MarkPosition position;
    FeedDirection direction;
    int sends;
  } rows[] = {
      {Button2, Edit1, Label1, "Button2", "Edit1", "Label1", "起始打印位置在检测到黑标位置后前进",
       MarkPosition::PrintStart, FeedDirection::Forward, 1},
      {Button3, Edit2, Label2, "Button3", "Edit2", "Label2", "起始打印位置在检测到黑标位置后后退",
       MarkPosition::PrintStart, FeedDirection::Backward, 1},
      {Button4, Edit3, Label3, "Button4", "Edit3", "Label3", "切/撕纸位置在检测到黑标位置后前进",
       MarkPosition::CutTear, FeedDirection::Forward, 2},
      {Button5, Edit4, Label4, "Button5", "Edit4", "Label4", "切/撕纸位置在检测到黑标位置后后退",
       MarkPosition::CutTear, FeedDirection::Backward, 1},
  };
  // Rows sit 40 pixels apart, at 12, 52, 92 and 132, which leaves 180 free for the demonstration
  // buttons.
  int y = 12;
  for (Row& row : rows) {
    row.button = MakeButton(this, row.buttonName, row.caption, {8, y, 290, 32});
    row.edit = blueEdit(row.editName, {306, y + 2, 96, 28}, editFont);
    row.label = blueLabel(row.labelName, "毫米处", {408, y + 2, 60, 28});
    // The lambda copies the row's edit pointer and settings, because rows is a local array that is
    // gone once the constructor returns.
    OnClick(row.button, [this, edit = row.edit, position = row.position, direction = row.direction,
                         sends = row.sends] { SetOffset(edit, position, direction, sends); });
    y += 40;
  }

  Button6 = MakeButton(this, "Button6", "打印并走纸到下一个起始打印位置", {8, 180, 290, 32});
  Label5 = blueLabel("Label5", "nL=", {306, 182, 40, 28});
  Edit5 = blueEdit("Edit5", {350, 182, 96, 28}, nFont);
  Button7 = MakeButton(this, "Button7", "打印并走纸到下一个切撕纸位置", {8, 220, 290, 32});
  Label6 = blueLabel("Label6", "nH=", {306, 222, 40, 28});
  Edit6 = blueEdit("Edit6", {350, 222, 96, 28}, nFont);
  for (QLabel* l : {Label5, Label6}) l->setFont(nFont);

  Button1 = MakeButton(this, "Button1", "关闭", {8, 280, 460, 40});

  OnClick(Button1, [this] { close(); });
  OnClick(Button6, [this] { Send(FeedToPrintStartDemo()); });
  OnClick(Button7, [this] { Send(FeedToCutDemo()); });
}

void Tbmf::SetOffset(QLineEdit* edit, MarkPosition a, FeedDirection m, int sends) {
  // StrToFloat raises on text that is no number, before anything is shown or sent.
  const double mm = StrToFloat(edit->text().toStdString(), DecimalSeparator());
  // Only backward feeds are limited; a forward offset of any size, and any negative value, goes on
  // to the conversion.
  if (m == FeedDirection::Backward && BackFeedTooLong(mm)) {
    dialogs().ShowMessage(kBackFeedTooLong);
    return;
  }
  // Example: 100 mm is 1000000 / 1764 = 566.9 units, rounded to 567, giving nL 55 and nH 2; -300
  // units would give nL -44 and nH -1.
  const BlackMarkOffset offset = OffsetFromMillimetres(mm);
  Edit5->setText(QString::number(offset.nL));
  Edit6->setText(QString::number(offset.nH));
  const ByteString command = BlackMarkOffsetCommand(a, m, offset);
  // Each pass is a full send of the same bytes; the forward cut/tear row asks for two.
  for (int i = 0; i < sends; ++i) Send(command);
}

void Tbmf::Send(const ByteString& bytes) { link_.Send(this, bytes, NameSource::ShownText); }

}  // namespace printset
