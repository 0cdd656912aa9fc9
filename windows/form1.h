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

#include "link/comport.h"
#include "link/ports.h"
#include "link/printer_link.h"
#include "widgets/live_link.h"
#include "windows/find_printers_dialog.h"

namespace printset {

class FeaturePanels;
class ProfileRecorder;
class LinkStack;
class TComboBox;
class TIPEdit;

class TForm1 : public QWidget, public ChannelSelectors {
  Q_OBJECT
 public:
  // Every window's sends go through `stack`, which must outlive the window.
  explicit TForm1(LinkStack& stack, QWidget* parent = nullptr);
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

  // Selects a port-list position and the rate entry of that text, as a
  // panel does for the device it drives; no change handler runs.
  void SelectChannel(int portIndex, const char* rate);

  // The feature panels; their controls are Form1's to scripts.
  FeaturePanels* Panels;

  // "Service tools" in the window's context menu, with its shortcut.
  QAction* ServiceAction;

  // "Find printers…" in the context menu and the service view: one dialog,
  // made on first use, its subnet field filled from LocalSubnets.
  QAction* FindPrintersAction;
  SubnetSource LocalSubnets = MachineSubnets;
  void ShowFindPrinters();
  // A printer found on the network as the channel: its address in IPE and
  // Ethernet in the port list.
  void UseNetworkPrinter(const std::string& address);

  // "Fleet…" in the context menu and the service view: one window, made on
  // first use.
  QAction* FleetAction;
  void ShowFleet();

  // The stack's serial port, of every serial send; the rate list's changes set its rate.
  TComPort& cp;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetStatusClock();

  // Each control's objectName is its design name (dk, sd, IPE, Autocb,
  // Button6, Button7, Label1, Label4, Label16, StatusBar1, Timer1), by which
  // scripts reach it.
  QLabel* portLabel_;            // "Select Port:"
  TComboBox* portList_;          // port list: LPT1, LPT2, COM1 … COM8, Ethernet
  QLabel* rateLabel_;            // "Select Baudrate:"
  TComboBox* rateList_;          // serial rate, 2400 … 115200 bits per second
  QLabel* addressLabel_;         // "IP Address:"
  TIPEdit* addressEdit_;         // the printer's IPv4 address, for Ethernet
  TComboBox* speedList_;         // print speed, 250 or 300 mm/s
  QPushButton* setSpeedButton_;  // "Set Print Speed"
  QPushButton* closeButton_;     // "Close": ends the program
  QStatusBar* statusBar_;        // date and time
  std::array<QLabel*, 3> statusPanels_;
  QTimer* clockTimer_;  // refreshes the clock every second

  QScrollArea* serviceArea_ = nullptr;
  ProfileRecorder* recorder_ = nullptr;  // the service view's, right of the channel
  FindPrintersDialog* findPrinters_ = nullptr;
  QWidget* fleet_ = nullptr;
  const DeviceMap& devices_;  // the stack's, for the fleet window
  LiveLink live_;
  bool closed_ = false;
};

}  // namespace printset
