#include "app/feature_panels.h"

#include <QImage>
#include <QPixmap>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actions/action.h"
#include "app/form1.h"
#include "core/control_bytes.h"
#include "core/dialogs.h"
#include "nvlogo/bmp.h"
#include "nvlogo/geometry.h"
#include "nvlogo/picture_image.h"
#include "nvlogo/picture_reader.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/live_link.h"
#include "widgets/updown.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// A channel a panel selects in the main window when it is ticked: the
// device it drives is attached there.
struct ChannelPreset {
  int port;          // position in the port list
  const char* rate;  // entry of the rate list
};

// What each panel's check box enables. The choice panels' rules come from
// their own table below.
struct EnableRule {
  const char* box;
  std::vector<const char*> controls;
  std::optional<ChannelPreset> preset;
};

const EnableRule kEnableRules[] = {
    {"szt", {"ph", "st", "cbs", "UpDown3"}, {}},
    {"szt0", {"pt", "st0", "cst"}, {}},
    {"dcb", {"db"}, {}},
    {"tcb", {"tb", "tc"}, ChannelPreset{port_list::kCom3, "9600"}},
    {"lcb", {"lb"}, ChannelPreset{port_list::kCom1, "2400"}},
    {"nvcb", {"nvd", "nvp", "bbn"}, {}},
    {"bpck", {"bpb", "bpe1", "bpe2", "UpDown1", "UpDown2", "Label12", "Label13"}, {}},
    {"CheckBox7", {"Button3"}, {}},
};

}  // namespace

// A panel whose button sends the command of the choice in its box; the
// button's caption and the box's items are its action's.
struct FeaturePanels::ChoicePanel {
  QCheckBox* FeaturePanels::*check;
  const char* checkName;
  const char* checkCaption;
  QPushButton* FeaturePanels::*button;
  TComboBox* FeaturePanels::*box;
  const char* boxName;
  const char* action;
  const char* parameter;
  int itemIndex;
  int boxWidth;
};

const FeaturePanels::ChoicePanel FeaturePanels::kChoicePanels[] = {
    {&FeaturePanels::densityPanelBox_, "CheckBox1", "TZD4针打浓度设置", &FeaturePanels::densityButton_,
     &FeaturePanels::densityList_, "dc", "density", "density", 1, 120},
    {&FeaturePanels::lineFeedPanelBox_, "CheckBox2", "TZD4针打自动换行设置", &FeaturePanels::lineFeedButton_,
     &FeaturePanels::lineFeedList_, "crc", "line-feed", "setting", 0, 120},
    {&FeaturePanels::buzzerPanelBox_, "CheckBox5", "TZD4针打蜂鸣器设置", &FeaturePanels::buzzerButton_,
     &FeaturePanels::buzzerList_, "bc", "buzzer", "setting", 0, 120},
    {&FeaturePanels::reprintPanelBox_, "CheckBox3", "TZW6重打禁用/启用", &FeaturePanels::reprintButton_,
     &FeaturePanels::reprintList_, "cdc", "reprint", "setting", 0, 120},
    {&FeaturePanels::emulationPanelBox_, "CheckBox4", "TZW6仿真模式选择", &FeaturePanels::emulationButton_,
     &FeaturePanels::emulationList_, "msc", "emulation", "mode", 0, 160},
    {&FeaturePanels::smallFontPanelBox_, "CheckBox6", "TZR2小字体是否有效", &FeaturePanels::smallFontButton_,
     &FeaturePanels::smallFontList_, "fontc", "small-font", "setting", 0, 180},
};

namespace {

// The control's name and caption as its action's row has them.
std::pair<std::string, std::string> ButtonOf(const Action& action) {
  const std::string control = action.control.substr(action.control.find('.') + 1);
  return {control, action.caption};
}

TComboBox* MakeBox(QWidget* parent, const char* name, const std::vector<const char*>& items, int itemIndex,
                   QRect geometry) {
  auto* box = new TComboBox(parent, name, items, itemIndex);
  box->setGeometry(geometry);
  return box;
}

// An image control takes the size of its picture.
void SetPicture(QLabel* image, const QImage& picture) {
  image->setPixmap(QPixmap::fromImage(picture));
  image->resize(picture.size());
}

// A blank picture of the size the image controls start with.
QImage Blank(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  if (format == QImage::Format_Mono)
    image.fill(1);
  else
    image.fill(Qt::white);
  return image;
}

QLabel* Red(QLabel* label) {
  SetTextColor(label, Qt::red);
  return label;
}
}  // namespace

FeaturePanels::FeaturePanels(TForm1& form) : QWidget(&form), form_(form) {
  setObjectName("hiddenControls");
  hide();
  CreateControls();
  WireEnableRules();
}

void FeaturePanels::CreateControls() {
  setFont(FontPixels("宋体", 14));
  setGeometry(0, 0, 1100, 760);
  const QFont boldFont = FontPixels("宋体", 14, true);
  auto panelCheck = [&](const char* name, const char* caption, int y) {
    QCheckBox* box = MakeCheck(this, name, caption, {8, y, 220, 24});
    box->setFont(boldFont);
    return box;
  };

  hPanelBox_ = panelCheck("szt", "设置针打H参数", 8);
  printHButton_ = MakeButton(this, "ph", "打印 H", {236, 8, 80, 26});
  setTButton_ = MakeButton(this, "st", "设置参数  T =", {324, 8, 110, 26});
  tDigitList_ =
      MakeBox(this, "cbs", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"},
              5, {440, 8, 50, 26});
  tDigitList_->lineEdit()->setMaxLength(1);
  mEdit_ = MakeEdit(this, "cs", "5", {500, 8, 36, 26});
  mEdit_->setMaxLength(2);
  mEdit_->setReadOnly(true);
  mSpinner_ = new TUpDown(this, "UpDown3", mEdit_, 0, 30, 5);
  mSpinner_->setGeometry(536, 8, 16, 26);
  tRangeNote_ = Red(MakeLabel(this, "Label5", "00 H <=T<=0F H(Hexadicimal)", {560, 8, 220, 22}));
  mRangeNote_ = Red(MakeLabel(this, "Label9", "m=0,1", {790, 8, 60, 22}));
  decimalNote_ = Red(MakeLabel(this, "Label11", "（十进制数据）", {860, 8, 120, 22}));

  codePagePanelBox_ = panelCheck("szt0", "设置默认代码页", 40);
  printCodePageButton_ = MakeButton(this, "pt", "打印默认代码页", {236, 40, 120, 26});
  setCodePageButton_ = MakeButton(this, "st0", "设置参数 t =", {364, 40, 110, 26});
  codePageEdit_ = MakeEdit(this, "cst", "0", {480, 40, 50, 26});
  codePageEdit_->setMaxLength(3);

  blackMarkPanelBox_ = panelCheck("dcb", "TZD4 针打黑标设置", 72);
  blackMarkWindowButton_ = MakeButton(this, "db", "针打黑标控制设置", {236, 72, 140, 26});

  serialBaudPanelBox_ = panelCheck("tcb", "TZR2系列串口设置", 104);
  serialBaudButton_ = MakeButton(this, "tb", "", {236, 104, 110, 44});
  serialBaudButton_->setText(U("TZ-R2XX") + QLatin1Char(ctl::LF) + U("波特率设置"));
  serialBaudList_ = MakeBox(
      this, "tc",
      {"0:4800bps", "1:9600bps", "2:19200bps", "3:38400bps", "4:57600bps", "5:115200bps", "6:2400bps"}, -1,
      {354, 104, 120, 26});
  serialBaudList_->SetInitialText("1: 9600bps");
  serialModelsNote_ = Red(MakeLabel(this, "Label14", "适用于TZ-R21II、TZ-R23II、", {482, 104, 240, 20}));
  serialModelsNote2_ = Red(MakeLabel(this, "Label15", "TZ-R25（X）、TZ-R25II", {482, 126, 240, 20}));

  ledPanelBox_ = panelCheck("lcb", "TZ-R23III LED显示", 156);
  ledWindowButton_ = MakeButton(this, "lb", "LED显示演示", {236, 156, 120, 26});

  nvLogoPanelBox_ = panelCheck("nvcb", "TZW6 NV Logo演示", 188);
  nvLogoWindowButton_ = MakeButton(this, "nvd", "NV Logo下载", {236, 188, 110, 26});
  nvLogoPrintButton_ = MakeButton(this, "nvp", "NV Logo 打印", {354, 188, 110, 26});
  loadBitmapButton_ = MakeButton(this, "bbn", "装载 BMP 文件", {472, 188, 130, 26});
  SetTextColor(loadBitmapButton_, Qt::blue);
  loadBitmapButton_->setFont(boldFont);
  bitmapImage_ = new QLabel(this);
  bitmapImage_->setObjectName("Image1");
  bitmapImage_->move(610, 188);
  SetPicture(bitmapImage_, Blank(133, 39, QImage::Format_RGB888));
  OpenDialog1.Filter = PictureFilter();

  beeperPanelBox_ = panelCheck("bpck", "TZW6 蜂鸣提示演示", 236);
  beeperButton_ = MakeButton(this, "bpb", "蜂鸣提示", {236, 236, 90, 26});
  beepCountLabel_ = MakeLabel(this, "Label12", "次数：", {334, 236, 50, 22});
  beepCountEdit_ = MakeEdit(this, "bpe1", "3", {386, 236, 36, 26});
  beepCountEdit_->setMaxLength(2);
  beepCountSpinner_ = new TUpDown(this, "UpDown1", beepCountEdit_, 0, 10, 3);
  beepCountSpinner_->setGeometry(422, 236, 16, 26);
  beepTimeLabel_ = MakeLabel(this, "Label13", "时间：", {446, 236, 50, 22});
  beepTimeEdit_ = MakeEdit(this, "bpe2", "2", {498, 236, 36, 26});
  beepTimeEdit_->setMaxLength(2);
  beepTimeSpinner_ = new TUpDown(this, "UpDown2", beepTimeEdit_, 0, 10, 2);
  beepTimeSpinner_->setGeometry(534, 236, 16, 26);
  for (QLineEdit* e : {beepCountEdit_, beepTimeEdit_}) e->setReadOnly(true);
  beeperFormList_ =
      MakeBox(this, "ComboBox1", {"10 15 n t(十六进制）", "1B 42 n t(十六进制）"}, 0, {558, 236, 180, 26});

  int y = 268;
  for (const ChoicePanel& p : kChoicePanels) {
    const Action& action = *FindAction(p.action);
    const auto [buttonName, caption] = ButtonOf(action);
    std::vector<const char*> items;
    for (const ChoiceItem& item : action.Param(p.parameter)->items) items.push_back(item.caption);
    this->*p.check = panelCheck(p.checkName, p.checkCaption, y);
    this->*p.button = MakeButton(this, buttonName.c_str(), caption.c_str(), {236, y, 110, 26});
    this->*p.box = MakeBox(this, p.boxName, items, p.itemIndex, {354, y, p.boxWidth, 26});
    y += 32;
  }

  statusPanelBox_ = panelCheck("CheckBox7", "TZ串行接口状态检测", 460);
  statusWindowButton_ = MakeButton(this, "Button3", "串口状态检测", {236, 460, 120, 26});

  printTestButton_ = MakeButton(this, "Button1", "打印测试(&P)", {8, 500, 110, 28});
  testLinesEdit_ = MakeEdit(this, "Edit1", "5", {126, 500, 50, 26});
  width40Radio_ = new QRadioButton(U("40/33"), this);
  width42Radio_ = new QRadioButton(U("42/35"), this);
  width36Radio_ = new QRadioButton(U("36/30"), this);
  radioGroup_ = new QButtonGroup(this);
  int x = 184;
  for (auto [radio, name] :
       {std::pair{width40Radio_, "RadioButton1"}, std::pair{width42Radio_, "RadioButton2"},
        std::pair{width36Radio_, "RadioButton3"}}) {
    radio->setObjectName(name);
    radio->setGeometry(x, 500, 70, 24);
    radioGroup_->addButton(radio);
    x += 76;
  }
  width40Radio_->setChecked(true);
  drawerButton_ = MakeButton(this, "Open", "开钱箱(&O)", {420, 500, 100, 28});
  cutButton_ = MakeButton(this, "cut", "切纸(&C)", {528, 500, 90, 28});
  exitButton_ = MakeButton(this, "QButton", "退出(&Q)", {626, 500, 90, 28});

  mechanismTestButton_ = MakeButton(this, "Button2", "针打机芯测试", {8, 540, 120, 28});
  x = 136;
  for (auto [box, name, caption] :
       {std::tuple{&upsideDownBox_, "dck", "倒置"}, std::tuple{&lineFeedBox_, "Lfck", "换行"},
        std::tuple{&ownRangeBox_, "zxck", "自选"}, std::tuple{&unidirectionalBox_, "bick", "单向"},
        std::tuple{&alignBox_, "dqck", "对齐"}}) {
    *box = MakeCheck(this, name, caption, {x, 540, 60, 24});
    x += 64;
  }
  firstRowLabel_ = MakeLabel(this, "Label7", "开始", {460, 540, 40, 22});
  firstRowEdit_ = MakeEdit(this, "Edit2", "0", {502, 540, 60, 26});
  lastRowLabel_ = MakeLabel(this, "Label8", "结束", {570, 540, 40, 22});
  lastRowEdit_ = MakeEdit(this, "Edit3", "400", {612, 540, 60, 26});

  autoDisconnectOffButton_ = MakeButton(this, "Button5", "Auto disconnect mode OFF", {8, 580, 240, 30});
  statusButton_ = MakeButton(this, "StatusButton", "Printer status", {256, 580, 140, 30});
  identifyButton_ = MakeButton(this, "IdentifyButton", "Identify printer", {404, 580, 140, 30});
  SetTextColor(autoDisconnectOffButton_, Qt::red);

  unusedContentLabel_ = MakeLabel(this, "Label2", "请输入要打印的内容：", {8, 620, 180, 22});
  unusedLabel3_ = MakeLabel(this, "Label3", "", {196, 620, 60, 22});
  unusedLabel3_->hide();
  unusedRepeatLabel_ = MakeLabel(this, "Label6", " 连续打印         次", {264, 620, 180, 22});
  authorLabel_ = MakeLabel(this, "Label10", "", {452, 620, 200, 22});
  unusedImage_ = new QLabel(this);
  unusedImage_->setObjectName("Image2");
  unusedImage_->move(8, 650);
  SetPicture(unusedImage_, Blank(222, 42, QImage::Format_Mono));
  unusedCountEdit_ = MakeEdit(this, "cs0", " 1", {240, 650, 40, 26});
  unusedAdditionalBox_ = MakeCheck(this, "ad", "Additional Command", {288, 650, 170, 24});
  unusedAddressEdit_ = MakeEdit(this, "Edit4", kFactoryDefaultAddress, {466, 650, 130, 26});
  unusedEdit5_ = MakeEdit(this, "Edit5", "", {604, 650, 80, 26});
  unusedEdit6_ = MakeEdit(this, "Edit6", "Edit6", {692, 650, 80, 26});
  unusedEdit7_ = MakeEdit(this, "Edit7", "Edit7", {780, 650, 80, 26});
  unusedButton4_ = MakeButton(this, "Button4", "Button4", {868, 650, 80, 28});

  // Never enabled: its text only follows the spinner.
  mEdit_->setEnabled(false);

  WireActions();
}

// Each button runs its action with what its controls hold.
void FeaturePanels::WireActions() {
  auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
  auto flag = [](const QCheckBox* b) { return std::string(b->isChecked() ? "on" : "off"); };
  auto wire = [this](QAbstractButton* button, const char* id, std::function<Values()> read = {}) {
    DescribeControl(button, *FindAction(id));
    OnClick(button, [this, id, read] {
      Run(
          id, read ? read : [] { return Values(); });
    });
  };
  wire(printHButton_, "print-h");
  wire(setTButton_, "h-parameter", [this] { return Values({{"t", tDigitList_->Text()}}); });
  wire(setCodePageButton_, "code-page", [this, text] { return Values({{"number", text(codePageEdit_)}}); });
  wire(printCodePageButton_, "print-code-page");
  wire(serialBaudButton_, "serial-baud", [this] { return Values({{"rate", serialBaudList_->Text()}}); });
  wire(nvLogoPrintButton_, "print-nv-logo");
  wire(beeperButton_, "beeper", [this, text] {
    return Values({{"count", text(beepCountEdit_)}, {"time", text(beepTimeEdit_)}});
  });
  for (const ChoicePanel& p : kChoicePanels) {
    TComboBox* box = this->*p.box;
    wire(this->*p.button, p.action, [box, p] {
      return Values({{p.parameter, ChoiceValue(p.action, p.parameter, box->ItemIndex())}});
    });
  }
  wire(printTestButton_, "print-test", [this, text] {
    // With no radio button ticked no line has a length, so none is printed.
    const int width = width40Radio_->isChecked()   ? 0
                      : width42Radio_->isChecked() ? 1
                      : width36Radio_->isChecked() ? 2
                                                   : -1;
    if (width < 0) return Values({{"lines", "0"}, {"width", "40"}});
    return Values({{"lines", text(testLinesEdit_)}, {"width", ChoiceValue("print-test", "width", width)}});
  });
  wire(drawerButton_, "drawer");
  wire(cutButton_, "cut");
  wire(mechanismTestButton_, "mechanism-test", [this, text, flag] {
    return Values({{"upside-down", flag(upsideDownBox_)},
                   {"unidirectional", flag(unidirectionalBox_)},
                   {"align", flag(alignBox_)},
                   {"own-range", flag(ownRangeBox_)},
                   {"line-feed", flag(lineFeedBox_)},
                   {"first", text(firstRowEdit_)},
                   {"last", text(lastRowEdit_)},
                   {"image-mode", text(codePageEdit_)}});
  });
  wire(autoDisconnectOffButton_, "auto-disconnect-off");
  wire(statusButton_, "status");
  wire(identifyButton_, "identify");
  for (auto [button, id] :
       {std::pair{blackMarkWindowButton_, "black-mark-window"},
        std::pair{nvLogoWindowButton_, "nv-logo-window"}, std::pair{statusWindowButton_, "status-window"},
        std::pair{ledWindowButton_, "led-window"}}) {
    DescribeControl(button, *FindAction(id));
    OnClick(button, [this, action = id] { OpenWindow(action); });
  }
  OnClick(loadBitmapButton_, [this] { bbnClick(); });
  OnClick(exitButton_, [this] { form_.close(); });
}

void FeaturePanels::Run(const char* id, const std::function<Values()>& read) {
  InvokeAction(form_.Link(), &form_, id, read);
}

// Every control a panel box enables waits for its box; ticking it may also
// select the channel the panel's device is on.
void FeaturePanels::WireEnableRules() {
  auto wire = [this](QCheckBox* box, std::vector<QWidget*> controls, std::optional<ChannelPreset> preset) {
    for (QWidget* c : controls) c->setEnabled(false);
    connect(box, &QCheckBox::toggled, this, [this, controls, preset](bool ticked) {
      Guarded([&] {
        for (QWidget* c : controls) c->setEnabled(ticked);
        if (ticked && preset) {
          form_.SelectChannel(preset->port, preset->rate);
        }
      });
    });
  };
  auto named = [this](const char* name) {
    auto* control = findChild<QWidget*>(name);
    if (!control) throw std::logic_error(std::string("no control ") + name);
    return control;
  };
  // One list: the panels of their own, then the choice panels, whose box
  // enables their button and their list.
  std::vector<EnableRule> rules(std::begin(kEnableRules), std::end(kEnableRules));
  std::vector<std::string> buttonNames;
  buttonNames.reserve(std::size(kChoicePanels));
  for (const ChoicePanel& p : kChoicePanels) {
    buttonNames.push_back(ButtonOf(*FindAction(p.action)).first);
    rules.push_back({p.checkName, {buttonNames.back().c_str(), p.boxName}, {}});
  }
  for (const EnableRule& rule : rules) {
    std::vector<QWidget*> controls;
    for (const char* name : rule.controls) controls.push_back(named(name));
    wire(qobject_cast<QCheckBox*>(named(rule.box)), controls, rule.preset);
  }
}

void FeaturePanels::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  bmf_ = bmf;
  ledf_ = ledf;
  nvf_ = nvf;
  form2_ = form2;
}

void FeaturePanels::OpenWindow(const std::string& id) {
  if (id == "led-window") return lbClick();
  if (id == "black-mark-window") return ShowSecondary(bmf_);
  if (id == "nv-logo-window") return ShowSecondary(nvf_);
  if (id == "status-window") return ShowSecondary(form2_);
  throw std::logic_error("no window of " + id);
}

void FeaturePanels::ShowSecondary(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void FeaturePanels::lbClick() {
  // The shown texts count, so a typed port name beginning with COM passes.
  if (form_.PortText().substr(0, 3) != "COM") {
    dialogs().ShowMessage(kLedNeedsSerialPort);
    return;
  }
  if (form_.RateText() != "2400") {
    dialogs().ShowMessage(kLedNeeds2400);
    return;
  }
  ShowSecondary(ledf_);
}

void FeaturePanels::bbnClick() {
  OpenDialog1.FilterIndex = 0;
  // A cancelled dialog tests the picture already loaded.
  if (auto name = dialogs().OpenFileName(OpenDialog1.Filter))
    SetPicture(bitmapImage_, PictureImage(LoadPictureFile(*name)));
  const RasterGeometry g = ComputeGeometry(bitmapImage_->width(), bitmapImage_->height());
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

}  // namespace printset
