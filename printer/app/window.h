#pragma once
// The virtual printer's window: the paper roll as it grows, the decoded
// command log, the settings and the customer display. It reads the
// printer a few times a second; the endpoints never wait for it.
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <cstdint>

#include "printer/app/state_panel.h"
#include "printer/virtual_printer.h"

namespace printset::vprinter {

class PrinterWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `endpoints`: where the printer listens, for the title line.
  PrinterWindow(VirtualPrinter& printer, const QString& endpoints, QWidget* parent = nullptr);

  // Takes in what changed; the timer calls it, tests may too.
  void Refresh();

  QLabel* Paper() const { return paper_; }
  QPlainTextEdit* Log() const { return log_; }
  QTableWidget* Settings() const { return settings_; }
  QLabel* DisplayText() const { return displayText_; }
  StatePanel* States() const { return states_; }

 private:
  VirtualPrinter& printer_;
  QScrollArea* paperScroll_;
  QLabel* paper_;
  QPlainTextEdit* log_;
  QTableWidget* settings_;
  QLabel* displayText_;
  QLabel* priceLamp_;
  QLabel* totalLamp_;
  StatePanel* states_;
  QTimer timer_;
  uint64_t seen_ = UINT64_MAX;
  size_t nextLog_ = 0;
};

}  // namespace printset::vprinter
