#pragma once
// The printer's state at the operator's hand: a toggle for each condition
// (take offline, open the cover, remove the paper, jam the cutter, …) and
// a line that says whether it prints.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <map>

#include "printer/virtual_printer.h"

namespace printset::vprinter {

class StatePanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit StatePanel(VirtualPrinter& printer, QWidget* parent = nullptr);

  // Shows the printer's state, whoever changed it.
  void Refresh();

  // The toggle of a condition (none for Online).
  QPushButton* Toggle(PrinterState condition) const;
  QPushButton* AllClear() const { return allClear_; }
  QLabel* Summary() const { return summary_; }

 private:
  VirtualPrinter& printer_;
  std::map<PrinterState, QPushButton*> toggles_;
  QPushButton* allClear_;
  QLabel* summary_;
};

}  // namespace printset::vprinter
