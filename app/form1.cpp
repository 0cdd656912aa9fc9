#include "app/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QScreen>
#include <algorithm>

#include "app/clock_text.h"
#include "app/feature_panels.h"
#include "core/guard.h"
#include "link/baudrate.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
constexpr int kClientWidth = 558;
constexpr int kClientHeight = 357;
constexpr int kStatusHeight = 34;
// The service view's panels begin below Close.
constexpr int kServiceTop = 244;
constexpr int kServiceMaxWidth = 1350;
constexpr int kServiceMaxHeight = 720;
}  // namespace

TForm1::TForm1(const DeviceMap& devices, NetLibrary& net, QWidget* parent)
    : QWidget(parent), cp(devices), link_(devices, net, cp), live_(link_, *this) {
  setObjectName("Form1");
  setWindowTitle(U("Print speed set program V1.0"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  resize(kClientWidth, kClientHeight);
  setFont(FontPixels("宋体", 16));

  // Made first, as the window's first child: a script's list shows the
  // panels' controls before the visible ones.
  Panels = new FeaturePanels(*this);

  QFont selectorFont(U("Arial"));
  selectorFont.setPointSize(11);

  Label1 = MakeLabel(this, "Label1", "Select Port:", {32, 20, 150, 22});
  dk = new TComboBox(
      this, "dk",
      {"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "Ethernet"}, 0, 15);
  dk->setGeometry(32, 46, 150, 28);
  Label1->setBuddy(dk);

  Label4 = MakeLabel(this, "Label4", "Select Baudrate:", {206, 20, 150, 22});
  sd = new TComboBox(this, "sd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 3);
  sd->setGeometry(206, 46, 130, 28);
  Label4->setBuddy(sd);
  connect(sd, &TComboBox::userChanged, this, [this] { cp.SetBaudRate(BaudRateFromText(sd->Text())); });

  Label16 = MakeLabel(this, "Label16", "IP Address:", {360, 20, 177, 22});
  IPE = new TIPEdit(this);
  IPE->setObjectName("IPE");
  IPE->setGeometry(360, 46, 177, 28);
  QFont ipFont(U("Arial"));
  ipFont.setBold(true);
  ipFont.setPointSize(12);
  IPE->setFont(ipFont);
  SetTextColor(IPE, Qt::red);
  IPE->SetIPString(kFactoryDefaultAddress);
  Label16->setBuddy(IPE);
  for (QLabel* l : {Label1, Label4, Label16}) l->setFont(selectorFont);

  Autocb = new TComboBox(this, "Autocb", {"250mm/s", "300mm/s"}, 0, 20);
  Autocb->setGeometry(32, 112, 150, 32);
  Button6 = MakeButton(this, "Button6", "Set Print Speed", {206, 110, 331, 36});
  SetTextColor(Button6, Qt::blue);
  DescribeControl(Button6, *FindAction("print-speed"));
  OnClick(Button6, [this] {
    InvokeAction(live_, this, "print-speed", [this] {
      return Values({{"speed", ChoiceValue("print-speed", "speed", Autocb->ItemIndex())}});
    });
  });

  Button7 = MakeButton(this, "Button7", "Close", {32, 190, 505, 44});
  OnClick(Button7, [this] { close(); });

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  const int widths[3] = {200, 200, 50};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(StatusBar1);
    panel->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedWidth(widths[i]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(panel);
    StatusPanels[i] = panel;
  }

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { SetStatusClock(); }); });

  // The way to the service view, shown with its shortcut in the window's
  // context menu; the window itself looks as it always has.
  ServiceAction = new QAction(U("Service tools"), this);
  ServiceAction->setObjectName("ServiceAction");
  ServiceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ServiceAction->setShortcutVisibleInContextMenu(true);
  connect(ServiceAction, &QAction::triggered, this, [this] { Guarded([this] { ShowServiceView(); }); });
  addAction(ServiceAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  live_.noticeText = kNoticeText;
  SetStatusClock();
  Timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  Panels->SetSecondaryWindows(bmf, ledf, nvf, form2);
}

void TForm1::ShowServiceView() {
  if (serviceArea_) return;
  const bool shown = isVisible();
  serviceArea_ = new QScrollArea(this);
  serviceArea_->setFrameShape(QFrame::NoFrame);
  serviceArea_->setWidgetResizable(true);
  serviceArea_->setWidget(Panels);
  Panels->ShowServiceView();
  serviceArea_->show();
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setMinimumSize(kClientWidth, kClientHeight);
  // Within a 1366 x 768 screen, title bar and task bar included.
  QSize size(std::max(kClientWidth, Panels->sizeHint().width() + 24),
             kServiceTop + Panels->sizeHint().height() + kStatusHeight + 8);
  size = size.boundedTo(QSize(kServiceMaxWidth, kServiceMaxHeight));
  if (QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(16, 40));
  resize(size);
  if (shown) show();
}

void TForm1::SetStatusClock() {
  QFont font(U("Arial"));
  font.setPointSize(14);
  StatusBar1->setFont(font);
  for (QLabel* panel : StatusPanels) panel->setFont(font);
  const QLocale locale = QLocale::system();
  // Each panel reads the clock on its own, as the two texts are made apart.
  StatusPanels[0]->setText(DateText(locale, QDate::currentDate()));
  StatusPanels[1]->setText(TimeText(locale, QTime::currentTime()));
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  closed_ = true;
  // Closing the main window ends the program, whatever else is open.
  QApplication::quit();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  StatusBar1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
  if (serviceArea_)
    serviceArea_->setGeometry(0, kServiceTop, width(), height() - kServiceTop - kStatusHeight);
}

int TForm1::PortIndex() const { return dk->ItemIndex(); }
std::string TForm1::PortText() const { return dk->Text(); }
std::string TForm1::PortEntryText() const { return dk->ItemText(); }
std::string TForm1::RateText() const { return sd->Text(); }
std::string TForm1::RateEntryText() const { return sd->ItemText(); }
std::string TForm1::IPString() const { return IPE->IPString(); }

}  // namespace printset
