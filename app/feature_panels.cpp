#include "app/feature_panels.h"

#include <QImage>
#include <QPixmap>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "commands/actions.h"
#include "commands/parameters.h"
#include "commands/speed.h"
#include "core/control_bytes.h"
#include "core/dialogs.h"
#include "core/numconv.h"
#include "nvlogo/bmp.h"
#include "nvlogo/geometry.h"
#include "nvlogo/picture_image.h"
#include "nvlogo/picture_reader.h"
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

// A panel whose button sends the command of the choice in its box.
struct ChoicePanel {
  QCheckBox* FeaturePanels::*check;
  const char* checkName;
  const char* checkCaption;
  QPushButton* FeaturePanels::*button;
  const char* buttonName;
  const char* buttonCaption;
  TComboBox* FeaturePanels::*box;
  const char* boxName;
  std::vector<const char*> items;
  int itemIndex;
  int boxWidth;
  ByteString (*command)(int itemIndex);
};

const char* const kOnOff[] = {"启用", "禁用"};

const ChoicePanel kChoicePanels[] = {
    {&FeaturePanels::CheckBox1,
     "CheckBox1",
     "TZD4针打浓度设置",
     &FeaturePanels::sdb,
     "sdb",
     "设置打印浓度",
     &FeaturePanels::dc,
     "dc",
     {"Light", "Normal", "Dark"},
     1,
     120,
     DensityCommand},
    {&FeaturePanels::CheckBox2,
     "CheckBox2",
     "TZD4针打自动换行设置",
     &FeaturePanels::crb,
     "crb",
     "自动换行",
     &FeaturePanels::crc,
     "crc",
     {kOnOff[0], kOnOff[1]},
     0,
     120,
     AutoLineFeedCommand},
    {&FeaturePanels::CheckBox5,
     "CheckBox5",
     "TZD4针打蜂鸣器设置",
     &FeaturePanels::bb,
     "bb",
     "蜂鸣器功能",
     &FeaturePanels::bc,
     "bc",
     {kOnOff[0], kOnOff[1]},
     0,
     120,
     BuzzerCommand},
    {&FeaturePanels::CheckBox3,
     "CheckBox3",
     "TZW6重打禁用/启用",
     &FeaturePanels::cdb,
     "cdb",
     "重打功能",
     &FeaturePanels::cdc,
     "cdc",
     {kOnOff[0], kOnOff[1]},
     0,
     120,
     ReprintCommand},
    {&FeaturePanels::CheckBox4,
     "CheckBox4",
     "TZW6仿真模式选择",
     &FeaturePanels::msb,
     "msb",
     "仿真模式选择",
     &FeaturePanels::msc,
     "msc",
     {"EPSON ESC/POS", "STAR(Line/T)"},
     0,
     160,
     EmulationCommand},
    {&FeaturePanels::CheckBox6,
     "CheckBox6",
     "TZR2小字体是否有效",
     &FeaturePanels::fontb,
     "fontb",
     "小字体功能",
     &FeaturePanels::fontc,
     "fontc",
     {"启用小字体(9*17)", "禁用小字体(9*17)"},
     0,
     180,
     SmallFontCommand},
};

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

  szt = panelCheck("szt", "设置针打H参数", 8);
  ph = MakeButton(this, "ph", "打印 H", {236, 8, 80, 26});
  st = MakeButton(this, "st", "设置参数  T =", {324, 8, 110, 26});
  cbs = MakeBox(this, "cbs", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"},
                5, {440, 8, 50, 26});
  cbs->lineEdit()->setMaxLength(1);
  cs = MakeEdit(this, "cs", "5", {500, 8, 36, 26});
  cs->setMaxLength(2);
  cs->setReadOnly(true);
  UpDown3 = new TUpDown(this, "UpDown3", cs, 0, 30, 5);
  UpDown3->setGeometry(536, 8, 16, 26);
  Label5 = Red(MakeLabel(this, "Label5", "00 H <=T<=0F H(Hexadicimal)", {560, 8, 220, 22}));
  Label9 = Red(MakeLabel(this, "Label9", "m=0,1", {790, 8, 60, 22}));
  Label11 = Red(MakeLabel(this, "Label11", "（十进制数据）", {860, 8, 120, 22}));

  szt0 = panelCheck("szt0", "设置默认代码页", 40);
  pt = MakeButton(this, "pt", "打印默认代码页", {236, 40, 120, 26});
  st0 = MakeButton(this, "st0", "设置参数 t =", {364, 40, 110, 26});
  cst = MakeEdit(this, "cst", "0", {480, 40, 50, 26});
  cst->setMaxLength(3);

  dcb = panelCheck("dcb", "TZD4 针打黑标设置", 72);
  db = MakeButton(this, "db", "针打黑标控制设置", {236, 72, 140, 26});

  tcb = panelCheck("tcb", "TZR2系列串口设置", 104);
  tb = MakeButton(this, "tb", "", {236, 104, 110, 44});
  tb->setText(U("TZ-R2XX") + QLatin1Char(ctl::LF) + U("波特率设置"));
  tc = MakeBox(
      this, "tc",
      {"0:4800bps", "1:9600bps", "2:19200bps", "3:38400bps", "4:57600bps", "5:115200bps", "6:2400bps"}, -1,
      {354, 104, 120, 26});
  tc->SetInitialText("1: 9600bps");
  Label14 = Red(MakeLabel(this, "Label14", "适用于TZ-R21II、TZ-R23II、", {482, 104, 240, 20}));
  Label15 = Red(MakeLabel(this, "Label15", "TZ-R25（X）、TZ-R25II", {482, 126, 240, 20}));

  lcb = panelCheck("lcb", "TZ-R23III LED显示", 156);
  lb = MakeButton(this, "lb", "LED显示演示", {236, 156, 120, 26});

  nvcb = panelCheck("nvcb", "TZW6 NV Logo演示", 188);
  nvd = MakeButton(this, "nvd", "NV Logo下载", {236, 188, 110, 26});
  nvp = MakeButton(this, "nvp", "NV Logo 打印", {354, 188, 110, 26});
  bbn = MakeButton(this, "bbn", "装载 BMP 文件", {472, 188, 130, 26});
  SetTextColor(bbn, Qt::blue);
  bbn->setFont(boldFont);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->move(610, 188);
  SetPicture(Image1, Blank(133, 39, QImage::Format_RGB888));
  OpenDialog1.Filter = PictureFilter();

  bpck = panelCheck("bpck", "TZW6 蜂鸣提示演示", 236);
  bpb = MakeButton(this, "bpb", "蜂鸣提示", {236, 236, 90, 26});
  Label12 = MakeLabel(this, "Label12", "次数：", {334, 236, 50, 22});
  bpe1 = MakeEdit(this, "bpe1", "3", {386, 236, 36, 26});
  bpe1->setMaxLength(2);
  UpDown1 = new TUpDown(this, "UpDown1", bpe1, 0, 10, 3);
  UpDown1->setGeometry(422, 236, 16, 26);
  Label13 = MakeLabel(this, "Label13", "时间：", {446, 236, 50, 22});
  bpe2 = MakeEdit(this, "bpe2", "2", {498, 236, 36, 26});
  bpe2->setMaxLength(2);
  UpDown2 = new TUpDown(this, "UpDown2", bpe2, 0, 10, 2);
  UpDown2->setGeometry(534, 236, 16, 26);
  for (QLineEdit* e : {bpe1, bpe2}) e->setReadOnly(true);
  ComboBox1 =
      MakeBox(this, "ComboBox1", {"10 15 n t(十六进制）", "1B 42 n t(十六进制）"}, 0, {558, 236, 180, 26});

  int y = 268;
  for (const ChoicePanel& p : kChoicePanels) {
    this->*p.check = panelCheck(p.checkName, p.checkCaption, y);
    this->*p.button = MakeButton(this, p.buttonName, p.buttonCaption, {236, y, 110, 26});
    this->*p.box = MakeBox(this, p.boxName, p.items, p.itemIndex, {354, y, p.boxWidth, 26});
    y += 32;
  }

  CheckBox7 = panelCheck("CheckBox7", "TZ串行接口状态检测", 460);
  Button3 = MakeButton(this, "Button3", "串口状态检测", {236, 460, 120, 26});

  Button1 = MakeButton(this, "Button1", "打印测试(&P)", {8, 500, 110, 28});
  Edit1 = MakeEdit(this, "Edit1", "5", {126, 500, 50, 26});
  RadioButton1 = new QRadioButton(U("40/33"), this);
  RadioButton2 = new QRadioButton(U("42/35"), this);
  RadioButton3 = new QRadioButton(U("36/30"), this);
  radioGroup_ = new QButtonGroup(this);
  int x = 184;
  for (auto [radio, name] : {std::pair{RadioButton1, "RadioButton1"}, std::pair{RadioButton2, "RadioButton2"},
                             std::pair{RadioButton3, "RadioButton3"}}) {
    radio->setObjectName(name);
    radio->setGeometry(x, 500, 70, 24);
    radioGroup_->addButton(radio);
    x += 76;
  }
  RadioButton1->setChecked(true);
  Open = MakeButton(this, "Open", "开钱箱(&O)", {420, 500, 100, 28});
  cut = MakeButton(this, "cut", "切纸(&C)", {528, 500, 90, 28});
  QButton = MakeButton(this, "QButton", "退出(&Q)", {626, 500, 90, 28});

  Button2 = MakeButton(this, "Button2", "针打机芯测试", {8, 540, 120, 28});
  x = 136;
  for (auto [box, name, caption] :
       {std::tuple{&dck, "dck", "倒置"}, std::tuple{&Lfck, "Lfck", "换行"}, std::tuple{&zxck, "zxck", "自选"},
        std::tuple{&bick, "bick", "单向"}, std::tuple{&dqck, "dqck", "对齐"}}) {
    *box = MakeCheck(this, name, caption, {x, 540, 60, 24});
    x += 64;
  }
  Label7 = MakeLabel(this, "Label7", "开始", {460, 540, 40, 22});
  Edit2 = MakeEdit(this, "Edit2", "0", {502, 540, 60, 26});
  Label8 = MakeLabel(this, "Label8", "结束", {570, 540, 40, 22});
  Edit3 = MakeEdit(this, "Edit3", "400", {612, 540, 60, 26});

  Button5 = MakeButton(this, "Button5", "Auto disconnect mode OFF", {8, 580, 240, 30});
  SetTextColor(Button5, Qt::red);

  Label2 = MakeLabel(this, "Label2", "请输入要打印的内容：", {8, 620, 180, 22});
  Label3 = MakeLabel(this, "Label3", "", {196, 620, 60, 22});
  Label3->hide();
  Label6 = MakeLabel(this, "Label6", " 连续打印         次", {264, 620, 180, 22});
  Label10 = MakeLabel(this, "Label10", "", {452, 620, 200, 22});
  Image2 = new QLabel(this);
  Image2->setObjectName("Image2");
  Image2->move(8, 650);
  SetPicture(Image2, Blank(222, 42, QImage::Format_Mono));
  cs0 = MakeEdit(this, "cs0", " 1", {240, 650, 40, 26});
  ad = MakeCheck(this, "ad", "Additional Command", {288, 650, 170, 24});
  Edit4 = MakeEdit(this, "Edit4", kFactoryDefaultAddress, {466, 650, 130, 26});
  Edit5 = MakeEdit(this, "Edit5", "", {604, 650, 80, 26});
  Edit6 = MakeEdit(this, "Edit6", "Edit6", {692, 650, 80, 26});
  Edit7 = MakeEdit(this, "Edit7", "Edit7", {780, 650, 80, 26});
  Button4 = MakeButton(this, "Button4", "Button4", {868, 650, 80, 28});

  // Never enabled: its text only follows the spinner.
  cs->setEnabled(false);

  OnClick(ph, [this] { Send(PrintHCommand(), PortCheck::First); });
  OnClick(st, [this] { stClick(); });
  OnClick(st0, [this] { st0Click(); });
  OnClick(pt, [this] { ptClick(); });
  OnClick(db, [this] { ShowSecondary(bmf_); });
  OnClick(tb, [this] { tbClick(); });
  OnClick(lb, [this] { lbClick(); });
  OnClick(nvd, [this] { ShowSecondary(nvf_); });
  OnClick(nvp, [this] { nvpClick(); });
  OnClick(bbn, [this] { bbnClick(); });
  OnClick(bpb, [this] { bpbClick(); });
  for (const ChoicePanel& p : kChoicePanels) {
    TComboBox* box = this->*p.box;
    OnClick(this->*p.button, [this, box, command = p.command] { Send(command(box->ItemIndex())); });
  }
  OnClick(Button3, [this] { ShowSecondary(form2_); });
  OnClick(Button1, [this] { Button1Click(); });
  OnClick(Open, [this] { OpenClick(); });
  OnClick(cut, [this] { cutClick(); });
  OnClick(QButton, [this] { form_.close(); });
  OnClick(Button2, [this] { Button2Click(); });
  OnClick(Button5, [this] { Send(AutoDisconnectOffCommand()); });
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
          form_.dk->SetItemIndex(preset->port);
          form_.sd->SetItemIndex(form_.sd->findText(QString::fromUtf8(preset->rate)));
        }
      });
    });
  };
  auto named = [this](const char* name) {
    auto* control = findChild<QWidget*>(name);
    if (!control) throw std::logic_error(std::string("no control ") + name);
    return control;
  };
  for (const EnableRule& rule : kEnableRules) {
    std::vector<QWidget*> controls;
    for (const char* name : rule.controls) controls.push_back(named(name));
    wire(qobject_cast<QCheckBox*>(named(rule.box)), controls, rule.preset);
  }
  for (const ChoicePanel& p : kChoicePanels)
    wire(this->*p.check, {this->*p.button, this->*p.box}, std::nullopt);
}

void FeaturePanels::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  bmf_ = bmf;
  ledf_ = ledf;
  nvf_ = nvf;
  form2_ = form2;
}

void FeaturePanels::ShowSecondary(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void FeaturePanels::Send(const ByteString& bytes, PortCheck portCheck) {
  form_.Link().Send(&form_, bytes, NameSource::SelectedEntry, {.portCheck = portCheck});
}

void FeaturePanels::lbClick() {
  // The shown texts count, so a typed port name beginning with COM passes.
  if (form_.dk->Text().substr(0, 3) != "COM") {
    dialogs().ShowMessage(kLedNeedsSerialPort);
    return;
  }
  if (form_.sd->Text() != "2400") {
    dialogs().ShowMessage(kLedNeeds2400);
    return;
  }
  ShowSecondary(ledf_);
}

void FeaturePanels::stClick() {
  // Converts before the link's port check: a bad digit is reported first.
  Send(HParameterCommand(cbs->Text()), PortCheck::First);
}

void FeaturePanels::st0Click() {
  if (!form_.Link().PortCheck()) return;
  Send(CodePageCommand(cst->text().toStdString()));
}

void FeaturePanels::ptClick() {
  if (!form_.Link().PortCheck()) return;
  Send(CodePagePrintCommand());
}

void FeaturePanels::tbClick() {
  // The command sets the printer's serial rate: a parallel port, or no port
  // at all, cannot be where that printer is.
  const Channel channel = ChannelOfIndex(form_.PortIndex());
  if (channel == Channel::None || channel == Channel::Parallel) {
    dialogs().ShowMessage(kTbNeedsSerialPort);
    return;
  }
  Send(SerialBaudCommand(tc->Text()));
}

void FeaturePanels::Button1Click() {
  if (!form_.Link().PortCheck()) return;
  const int lines = StrToInt(Edit1->text().toStdString());
  int lineLength = 0;
  if (RadioButton1->isChecked())
    lineLength = 40;
  else if (RadioButton2->isChecked())
    lineLength = 42;
  else if (RadioButton3->isChecked())
    lineLength = 36;
  Send(PrintTestCommand(lineLength > 0 ? lines : 0, lineLength));
}

void FeaturePanels::OpenClick() {
  if (!form_.Link().PortCheck()) return;
  Send(CashDrawerCommand());
}

void FeaturePanels::cutClick() {
  if (!form_.Link().PortCheck()) return;
  Send(CutCommand());
}

void FeaturePanels::Button2Click() {
  MechanismTestOptions options;
  options.upsideDown = dck->isChecked();
  options.unidirectional = bick->isChecked();
  options.align = dqck->isChecked();
  options.ownRange = zxck->isChecked();
  options.lineFeed = Lfck->isChecked();
  options.first = Edit2->text().toStdString();
  options.last = Edit3->text().toStdString();
  options.mode = cst->text().toStdString();
  // Built in full first: an option that does not convert is reported
  // before the port check.
  const ByteString command = MechanismTestCommand(options);
  if (!form_.Link().PortCheck()) return;
  Send(command);
}

void FeaturePanels::bpbClick() {
  const int count = StrToInt(bpe1->text().toStdString());
  const int time = StrToInt(bpe2->text().toStdString());
  Send(BeeperPromptCommand(count, time));
}

void FeaturePanels::nvpClick() { form_.Link().Send(&form_, NvLogoPrintCommand(), NameSource::ShownText); }

void FeaturePanels::bbnClick() {
  OpenDialog1.FilterIndex = 0;
  // A cancelled dialog tests the picture already loaded.
  if (auto name = dialogs().OpenFileName(OpenDialog1.Filter))
    SetPicture(Image1, PictureImage(LoadPictureFile(*name)));
  const RasterGeometry g = ComputeGeometry(Image1->width(), Image1->height());
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

}  // namespace printset
