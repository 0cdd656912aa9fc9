/*
 * Builds the fixed-size black-mark window: four offset rows, each a button, a millimetre edit and
 * a unit label; two demonstration buttons; and a close button. An offset click reads its edit with
 * the system decimal separator. It refuses a backward feed that BackFeedTooLong rejects, shows the
 * offset's nL and nH, and runs the row's action through InvokeAction. The demonstrations run their
 * actions with no values.
 */
#include "windows/blackmark_window.h"

#include <QLocale>

#include "core/dialogs.h"
#include "core/floatconv.h"
#include "widgets/action_invoke.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// The user's decimal separator, as the regional settings give it.
std::string DecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }
}  // namespace

Tbmf::Tbmf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  SetUpFixedWindow(this, "bmf", "TZ D4针打黑标定位偏移量设置/演示", {476, 337});

  // Offset edits use 14-pixel Arial; the nL and nH edits and their captions use 16.
  const QFont editFont = FontPixels("Arial", 14);
  const QFont nFont = FontPixels("Arial", 16);
  // Every edit and label of this window is blue.
  auto blueEdit = [this](const char* name, QRect geometry, const QFont& font) {
    QLineEdit* edit = MakeEdit(this, name, "0", geometry);
    edit->setFont(font);
    // Only the Text role is set, the role an edit draws its typed text in.
    SetTextColor(edit, Qt::blue, {QPalette::Text});
    return edit;
  };
  auto blueLabel = [this](const char* name, const char* caption, QRect geometry) {
    QLabel* label = MakeLabel(this, name, caption, geometry);
    SetTextColor(label, Qt::blue, {QPalette::WindowText});
    return label;
  };
  // The four offset settings: a button, the millimetres it reads, and what
  // action it runs (the forward cut/tear setting's goes out twice, each time
  // a complete send that opens and closes the channel).
  struct Row {
    // References to the window's own members, so the loop below fills those pointer fields.
    QPushButton*& button;
    QLineEdit*& edit;
    QLabel*& label;
    const char* buttonName;
    const char* editName;
    const char* labelName;
    const char* caption;
    const char* action;
    FeedDirection direction;
  } rows[] = {
      {startForwardButton_, startForwardEdit_, startForwardUnit_, "Button2", "Edit1", "Label1",
       "起始打印位置在检测到黑标位置后前进", "black-mark-start-forward", FeedDirection::Forward},
      {startBackwardButton_, startBackwardEdit_, startBackwardUnit_, "Button3", "Edit2", "Label2",
       "起始打印位置在检测到黑标位置后后退", "black-mark-start-backward", FeedDirection::Backward},
      {cutForwardButton_, cutForwardEdit_, cutForwardUnit_, "Button4", "Edit3", "Label3",
       "切/撕纸位置在检测到黑标位置后前进", "black-mark-cut-forward", FeedDirection::Forward},
      {cutBackwardButton_, cutBackwardEdit_, cutBackwardUnit_, "Button5", "Edit4", "Label4",
       "切/撕纸位置在检测到黑标位置后后退", "black-mark-cut-backward", FeedDirection::Backward},
  };
  // Rows start at y 12 and stack 40 pixels apart, at 12, 52, 92 and 132, clear of the
  // demonstration buttons at 180 and 220.
  int y = 12;
  for (Row& row : rows) {
    row.button = MakeButton(this, row.buttonName, row.caption, {8, y, 290, 32});
    row.edit = blueEdit(row.editName, {306, y + 2, 96, 28}, editFont);
    row.label = blueLabel(row.labelName, "毫米处", {408, y + 2, 60, 28});
    Bind(row.button, {row.action});
    // The edit, action and direction are copied into the lambda because rows is a local array that
    // is gone once the constructor returns.
    OnClick(row.button, [this, edit = row.edit, action = row.action, direction = row.direction] {
      SetOffset(edit, action, direction);
    });
    y += 40;
  }

  printStartDemoButton_ = MakeButton(this, "Button6", "打印并走纸到下一个起始打印位置", {8, 180, 290, 32});
  nLCaption_ = blueLabel("Label5", "nL=", {306, 182, 40, 28});
  nLEdit_ = blueEdit("Edit5", {350, 182, 96, 28}, nFont);
  cutDemoButton_ = MakeButton(this, "Button7", "打印并走纸到下一个切撕纸位置", {8, 220, 290, 32});
  nHCaption_ = blueLabel("Label6", "nH=", {306, 222, 40, 28});
  nHEdit_ = blueEdit("Edit6", {350, 222, 96, 28}, nFont);
  for (QLabel* l : {nLCaption_, nHCaption_}) l->setFont(nFont);

  closeButton_ = MakeButton(this, "Button1", "关闭", {8, 280, 460, 40});

  OnClick(closeButton_, [this] { close(); });
  for (auto [button, action] : {std::pair{printStartDemoButton_, "black-mark-demo-start"},
                                std::pair{cutDemoButton_, "black-mark-demo-cut"}}) {
    Bind(button, {action});
    // A structured binding cannot be captured directly before C++20, hence the copy into id. These
    // actions read no controls, so the value reader returns empty Values.
    OnClick(button, [this, id = action] { InvokeAction(link_, this, {id}, [] { return Values(); }); });
  }
}

void Tbmf::SetOffset(QLineEdit* edit, const char* action, FeedDirection m) {
  const std::string text = edit->text().toStdString();
  // The text is read with the user's separator, so a comma locale's "12,5" is taken as twelve and
  // a half.
  const double mm = StrToFloat(text, DecimalSeparator());
  // Only a backward feed has a length limit; a rejected value shows the message, leaves nL and nH
  // as they were and sends nothing.
  if (m == FeedDirection::Backward && BackFeedTooLong(mm)) {
    dialogs().ShowMessage(kBackFeedTooLong);
    return;
  }
  // nL and nH show before anything goes out.
  const BlackMarkOffset offset = OffsetFromMillimetres(mm);
  nLEdit_->setText(QString::number(offset.nL));
  nHEdit_->setText(QString::number(offset.nH));
  // The action gets the millimetres as typed, not the converted number, with the separator it
  // needs to read them.
  InvokeAction(link_, this, {action}, [&] {
    Values values({{"millimetres", text}});
    values.decimalSeparator = DecimalSeparator();
    return values;
  });
}

}  // namespace printset
