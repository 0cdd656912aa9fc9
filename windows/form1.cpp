/*
 * Builds the main window: the port, rate and address selectors that the printer link reads at each
 * send through the ChannelSelectors accessors at the end, the print-speed row, Close, and a
 * status-bar clock refreshed every second. Each control gets its design objectName so scripts can
 * reach it. Three context-menu actions open the service view, the find-printers dialog and the
 * fleet window; each of these is made on its first use and reused after that. ShowServiceView puts
 * FeaturePanels into a scroll area and adds a profile recorder, and resizeEvent then places the
 * status bar, the scroll area and the recorder from the fixed constants. Closing this window quits
 * the application.
 */
#include "windows/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "core/guard.h"
#include "link/baudrate.h"
#include "link/link_stack.h"
#include "link/ports.h"
#include "widgets/action_invoke.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"
#include "widgets/vcl.h"
#include "windows/clock_text.h"
#include "windows/feature_panels.h"
#include "windows/fleet_window.h"
#include "windows/profile_recorder.h"

namespace printset {

namespace {
// The plain window's client size; kClientWidth is also the recorder's left edge in resizeEvent and
// the least width of the service view.
constexpr int kClientWidth = 558;
constexpr int kClientHeight = 357;
// The status bar's height; resizeEvent pins the bar to the bottom and takes this off the scroll
// area.
constexpr int kStatusHeight = 34;
// The service view's panels begin below Close.
constexpr int kServiceTop = 244;
// Upper bound on the service view's size, applied before the screen's own bound.
constexpr int kServiceMaxWidth = 1350;
constexpr int kServiceMaxHeight = 720;
// Room kept for the recorder: the service view is at least 558 + 360 = 918 pixels wide.
constexpr int kRecorderLeastWidth = 360;
}  // namespace

// cp and devices_ refer into the stack; live_ is given this window as the selectors it reads at
// each send.
TForm1::TForm1(LinkStack& stack, QWidget* parent)
    : QWidget(parent), cp(stack.ComPort()), devices_(stack.Devices()), live_(stack, *this) {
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

  portLabel_ = MakeLabel(this, "Label1", "Select Port:", {32, 20, 150, 22});
  std::vector<const char*> ports;
  // The table's texts are string literals, so each ends in a zero.
  for (const PortEntry& port : kPorts) ports.push_back(port.text.data());
  portList_ = new TComboBox(this, "dk", ports, 0, 15);
  portList_->setGeometry(32, 46, 150, 28);
  portLabel_->setBuddy(portList_);

  rateLabel_ = MakeLabel(this, "Label4", "Select Baudrate:", {206, 20, 150, 22});
  std::vector<const char*> rates;
  // startRate is kDefaultBaud's position in kRates, taken as rates.size() before the push; if
  // kDefaultBaud were the third rate it would be 2, and if it is absent the list starts at entry
  // 0.
  int startRate = 0;
  for (const std::string_view rate : kRates) {
    if (rate == kDefaultBaud) startRate = static_cast<int>(rates.size());
    rates.push_back(rate.data());
  }
  rateList_ = new TComboBox(this, "sd", rates, startRate);
  rateList_->setGeometry(206, 46, 130, 28);
  rateLabel_->setBuddy(rateList_);
  // Only the user's changes reach cp; a selection made in code, such as SelectChannel's, leaves
  // the port's rate as it was.
  connect(rateList_, &TComboBox::userChanged, this,
          [this] { cp.SetBaudRate(BaudRateFromText(rateList_->Text())); });

  addressLabel_ = MakeLabel(this, "Label16", "IP Address:", {360, 20, 177, 22});
  addressEdit_ = new TIPEdit(this);
  addressEdit_->setObjectName("IPE");
  addressEdit_->setGeometry(360, 46, 177, 28);
  QFont ipFont(U("Arial"));
  ipFont.setBold(true);
  ipFont.setPointSize(12);
  addressEdit_->setFont(ipFont);
  SetTextColor(addressEdit_, Qt::red);
  // The edit starts at kFactoryDefaultAddress until the user or UseNetworkPrinter changes it.
  addressEdit_->SetIPString(kFactoryDefaultAddress);
  addressLabel_->setBuddy(addressEdit_);
  // The three labels share the 11-point font, set once they all exist.
  for (QLabel* l : {portLabel_, rateLabel_, addressLabel_}) l->setFont(selectorFont);

  // Index 0 is 250 mm/s and index 1 is 300 mm/s.
  speedList_ = new TComboBox(this, "Autocb", {"250mm/s", "300mm/s"}, 0, 20);
  speedList_->setGeometry(32, 112, 150, 32);
  setSpeedButton_ = MakeButton(this, "Button6", "Set Print Speed", {206, 110, 331, 36});
  SetTextColor(setSpeedButton_, Qt::blue);
  // A speed typed over the list is the 300 mm/s item's.
  const Binding speed{"print-speed", PortCheckAt::Never, ChannelNames::SelectedEntries};
  Bind(setSpeedButton_, speed);
  OnClick(setSpeedButton_, [this, speed] {
    // The values are read inside the lambda, so each click sends the speed selected at that
    // moment.
    InvokeAction(live_, this, speed, [this] {
      return Values({{"speed", ChoiceValue("print-speed", "speed", speedList_->ItemIndex(), 1)}});
    });
  });

  closeButton_ = MakeButton(this, "Button7", "Close", {32, 190, 505, 44});
  // close() goes through closeEvent, which quits the program.
  OnClick(closeButton_, [this] { close(); });

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar1");
  // Date, time, and a third 50-pixel panel that this file leaves empty.
  const int widths[3] = {200, 200, 50};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(statusBar_);
    panel->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedWidth(widths[i]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar_->addWidget(panel);
    // Kept so SetStatusClock can write the date and time panels.
    statusPanels_[i] = panel;
  }

  clockTimer_ = new QTimer(this);
  clockTimer_->setObjectName("Timer1");
  clockTimer_->setInterval(1000);
  // SetStatusClock also runs once at the end of the constructor, so the clock shows before the
  // first tick.
  connect(clockTimer_, &QTimer::timeout, this, [this] { Guarded([this] { SetStatusClock(); }); });

  // The way to the service view, shown with its shortcut in the window's
  // context menu; the window itself looks as it always has.
  ServiceAction = new QAction(U("Service tools"), this);
  ServiceAction->setObjectName("ServiceAction");
  ServiceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ServiceAction->setShortcutVisibleInContextMenu(true);
  connect(ServiceAction, &QAction::triggered, this, [this] { Guarded([this] { ShowServiceView(); }); });
  addAction(ServiceAction);
  FindPrintersAction = new QAction(U("Find printers…"), this);
  FindPrintersAction->setObjectName("FindPrintersAction");
  connect(FindPrintersAction, &QAction::triggered, this, [this] { Guarded([this] { ShowFindPrinters(); }); });
  addAction(FindPrintersAction);
  FleetAction = new QAction(U("Fleet…"), this);
  FleetAction->setObjectName("FleetAction");
  connect(FleetAction, &QAction::triggered, this, [this] { Guarded([this] { ShowFleet(); }); });
  addAction(FleetAction);
  // Makes the three added actions the window's right-click menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);

  live_.noticeText = kNoticeText;
  SetStatusClock();
  clockTimer_->start();
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2) {
  Panels->SetSecondaryWindows(bmf, ledf, nvf, form2);
}

void TForm1::SelectChannel(int portIndex, const char* rate) {
  portList_->SetItemIndex(portIndex);
  // findText gives -1 for a rate text that is not in the list, and that -1 is passed on as it is.
  rateList_->SetItemIndex(rateList_->findText(QString::fromUtf8(rate)));
}

void TForm1::ShowFindPrinters() {
  // Made on first use; later calls reuse the same dialog.
  if (!findPrinters_)
    findPrinters_ = new FindPrintersDialog(
        this, LocalSubnets, [this](const std::string& address) { UseNetworkPrinter(address); });
  // show, raise and activateWindow bring a hidden or covered dialog to the front.
  findPrinters_->show();
  findPrinters_->raise();
  findPrinters_->activateWindow();
}

void TForm1::ShowFleet() {
  // An unset LocalSubnets gives the fleet window an empty list rather than a call on nothing.
  if (!fleet_)
    fleet_ = new FleetWindow(this, devices_,
                             [this] { return LocalSubnets ? LocalSubnets() : std::vector<std::string>{}; });
  fleet_->show();
  fleet_->raise();
  fleet_->activateWindow();
}

void TForm1::UseNetworkPrinter(const std::string& address) {
  addressEdit_->SetIPString(address);
  // With Ethernet selected, the following sends go to the address just set.
  portList_->SetItemIndex(port_list::kEthernet);
}

void TForm1::ShowServiceView() {
  // A second call does nothing: the service view is built only once.
  if (serviceArea_) return;
  // setWindowFlags below hides a visible widget, so the window is shown again only if it was
  // visible here.
  const bool shown = isVisible();
  serviceArea_ = new QScrollArea(this);
  serviceArea_->setFrameShape(QFrame::NoFrame);
  serviceArea_->setWidgetResizable(true);
  // The scroll area takes Panels as its content widget.
  serviceArea_->setWidget(Panels);
  Panels->ShowServiceView();
  serviceArea_->show();
  // Right of the channel, where the plain window ends: seen without
  // scrolling, beside the panels a click sends from.
  recorder_ = new ProfileRecorder(live_, this);
  recorder_->FollowInTabOrder(closeButton_);
  recorder_->show();
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  // The least width is 558 + 360 = 918, so the recorder keeps its room.
  setMinimumSize(kClientWidth + kRecorderLeastWidth, kClientHeight);
  // Within a 1366 x 768 screen, title bar and task bar included.
  QSize size(std::max(kClientWidth, Panels->sizeHint().width() + 24),
             kServiceTop + Panels->sizeHint().height() + kStatusHeight + 8);
  // With a panel hint of 1400 x 600, size is max(558, 1424) by 244 + 600 + 34 + 8 = 886, bounded
  // here to 1350 x 720.
  size = size.boundedTo(QSize(kServiceMaxWidth, kServiceMaxHeight));
  // The size is then limited to the screen's available area less 16 x 40.
  if (QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(16, 40));
  resize(size);
  if (shown) show();
}

void TForm1::SetStatusClock() {
  QFont font(U("Arial"));
  font.setPointSize(14);
  // The 14-point font is set on the bar and on each panel at every tick.
  statusBar_->setFont(font);
  for (QLabel* panel : statusPanels_) panel->setFont(font);
  // The system locale formats the date and time texts.
  const QLocale locale = QLocale::system();
  // Each panel reads the clock on its own, as the two texts are made apart.
  statusPanels_[0]->setText(DateText(locale, QDate::currentDate()));
  statusPanels_[1]->setText(TimeText(locale, QTime::currentTime()));
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  // Recorded for Closed().
  closed_ = true;
  // Closing the main window ends the program, whatever else is open.
  QApplication::quit();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs on every resize, the service view's included.
  statusBar_->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
  // At 918 x 720 the scroll area is placed at (0, 244) with size 918 x 442: from kServiceTop down
  // to the status bar.
  if (serviceArea_)
    serviceArea_->setGeometry(0, kServiceTop, width(), height() - kServiceTop - kStatusHeight);
  // The recorder sits right of the 558-pixel channel area, 8 pixels from the top, 12 short of the
  // right edge, and 244 - 16 = 228 high.
  if (recorder_) recorder_->setGeometry(kClientWidth, 8, width() - kClientWidth - 12, kServiceTop - 16);
}

// Each accessor reads its control at the moment of the call, so each send uses the current
// selection.
int TForm1::PortIndex() const { return portList_->ItemIndex(); }
std::string TForm1::PortText() const { return portList_->Text(); }
std::string TForm1::PortEntryText() const { return portList_->ItemText(); }
std::string TForm1::RateText() const { return rateList_->Text(); }
std::string TForm1::RateEntryText() const { return rateList_->ItemText(); }
std::string TForm1::IPString() const { return addressEdit_->IPString(); }

}  // namespace printset
