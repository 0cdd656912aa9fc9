/*
 * Builds the main window and exposes its port, rate and address controls through the
 * ChannelSelectors getters, which read the widgets at each call. The serial port cp, the printer
 * link and the live link are built in that order, each from the one before. The print-speed button
 * sends through the live link, and a one-second timer refreshes the date and time panels. Closing
 * the window marks it closed and quits the application.
 */
#include "app/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <vector>

#include "app/clock_text.h"
#include "app/feature_panels.h"
#include "commands/speed.h"
#include "link/baudrate.h"
#include "link/ports.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/vcl.h"

namespace printset {

namespace {
// The window's starting client size. The status bar is kStatusHeight pixels tall and is pinned to
// the bottom on every resize.
constexpr int kClientWidth = 558;
constexpr int kClientHeight = 357;
constexpr int kStatusHeight = 34;
}  // namespace

TForm1::TForm1(const DeviceMap& devices, NetLibrary& net, QWidget* parent)
    : QWidget(parent), cp(devices), link_(devices, net, cp), live_(link_, *this) {
  setObjectName("Form1");
  setWindowTitle(U("Print speed set program V1.0"));
  // The window gets a title bar, a system menu and a close button, with no minimise or maximise
  // button.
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
  std::vector<const char*> ports;
  // The table's texts are string literals, so each ends in a zero.
  for (const PortEntry& port : kPorts) ports.push_back(port.text.data());
  dk = new TComboBox(this, "dk", ports, 0, 15);
  dk->setGeometry(32, 46, 150, 28);
  Label1->setBuddy(dk);

  Label4 = MakeLabel(this, "Label4", "Select Baudrate:", {206, 20, 150, 22});
  // Index 3 selects "9600" as the starting rate.
  sd = new TComboBox(this, "sd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}, 3);
  sd->setGeometry(206, 46, 130, 28);
  Label4->setBuddy(sd);
  // Each userChanged turns the list's shown text into cp's rate.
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
  // The list's index, 0 for 250mm/s and 1 for 300mm/s, picks the speed command. The send is made
  // when the button is clicked.
  OnClick(Button6,
          [this] { live_.Send(this, PrintSpeedCommand(Autocb->ItemIndex()), NameSource::SelectedEntry); });

  Button7 = MakeButton(this, "Button7", "Close", {32, 190, 505, 44});
  OnClick(Button7, [this] { close(); });

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  // The clock fills only the first two panels. The third, 50 pixels wide, is never given text.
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
  // Each tick runs inside Guarded, like every event the application dispatches.
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { SetStatusClock(); }); });

  live_.noticeText = kNoticeText;
  // The clock is set once before the timer starts, so it shows at once instead of after the first
  // second.
  SetStatusClock();
  Timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  Panels->SetSecondaryWindows(bmf, ledf, nvf, form2);
}

void TForm1::SetStatusClock() {
  // The font of the bar and its panels is set again at each tick.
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
  // closed_ is set before quitting, so Closed() is already true when the event loop ends.
  closed_ = true;
  // Closing the main window ends the program, whatever else is open.
  QApplication::quit();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With a height of 357, the bar is placed at y = 323, full width.
  StatusBar1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}

// Each getter reads its widget at the moment of the call, so every send uses what is shown now.
int TForm1::PortIndex() const { return dk->ItemIndex(); }
std::string TForm1::PortText() const { return dk->Text(); }
std::string TForm1::PortEntryText() const { return dk->ItemText(); }
std::string TForm1::RateText() const { return sd->Text(); }
std::string TForm1::RateEntryText() const { return sd->ItemText(); }
std::string TForm1::IPString() const { return IPE->IPString(); }

}  // namespace printset
