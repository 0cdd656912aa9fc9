#pragma once
// The main window: the channel every window sends through (port, rate,
// address), the print-speed controls, Close and the clock. The feature
// panels that are wired but never shown live in FeaturePanels.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <array>
#include <string>

#include "cli/command_line.h"
#include "link/comport.h"
#include "link/printer_link.h"
#include "widgets/live_link.h"

namespace printset {

class DeviceMap;
class FeaturePanels;
class NetLibrary;
class TComboBox;
class TIPEdit;

class TForm1 : public QWidget, public ChannelSelectors {
  Q_OBJECT
 public:
  // The port names lead through `devices`; Ethernet goes through `net`.
  TForm1(const DeviceMap& devices, NetLibrary& net, QWidget* parent = nullptr);
  ~TForm1() override;

  // ChannelSelectors: what the printer link reads at every send.
  int PortIndex() const override;
  std::string PortText() const override;
  std::string PortEntryText() const override;
  std::string RateText() const override;
  std::string RateEntryText() const override;
  std::string IPString() const override;

  // Shows every feature panel below the channel and speed controls, the
  // window resizable: the service view.
  void ShowServiceView();

  // True once the window has been closed, which ends the program.
  bool Closed() const { return closed_; }

  // The printer link every window sends through.
  LiveLink& Link() { return live_; }

  // The windows the panels open; created at start after this one.
  void SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2);

  // The hidden feature panels; their controls are Form1's to scripts.
  FeaturePanels* Panels;

  QLabel* Label1;          // "Select Port:"
  TComboBox* dk;           // port list: LPT1, LPT2, COM1 … COM8, Ethernet
  QLabel* Label4;          // "Select Baudrate:"
  TComboBox* sd;           // serial rate, 2400 … 115200 bits per second
  QLabel* Label16;         // "IP Address:"
  TIPEdit* IPE;            // the printer's IPv4 address, for Ethernet
  TComboBox* Autocb;       // print speed, 250 or 300 mm/s
  QPushButton* Button6;    // sends the print speed of Autocb
  QPushButton* Button7;    // "Close": ends the program
  QStatusBar* StatusBar1;  // date and time
  std::array<QLabel*, 3> StatusPanels;
  QTimer* Timer1;  // refreshes the clock every second
  // "Service tools" in the window's context menu, with its shortcut.
  QAction* ServiceAction;

  // The serial port of every serial send; sd's changes set its rate.
  TComPort cp;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetStatusClock();

  QScrollArea* serviceArea_ = nullptr;
  PrinterLink link_;
  LiveLink live_;
  bool closed_ = false;
};

}  // namespace printset
