/*
 * Builds a group box of checkable buttons, one for each condition in kToggles, plus an All clear
 * button and a summary label, all bound to one VirtualPrinter. Each click changes the printer
 * first and then calls Refresh. Refresh reads the state back and sets every button and the label
 * from it, so the widgets show the printer's state rather than the click. Refresh is public so
 * changes made elsewhere can be shown too.
 */
#include "printer/app/state_panel.h"

#include <QGridLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace printset::vprinter {
namespace {
struct ToggleText {
  PrinterState condition;
  const char* objectName;
  const char* text;
};

constexpr ToggleText kToggles[] = {
    {PrinterState::Offline, "offline", "Take offline"},
    {PrinterState::CoverOpen, "coverOpen", "Open cover"},
    {PrinterState::PaperNearEnd, "paperNearEnd", "Paper near end"},
    {PrinterState::PaperEnd, "paperEnd", "Remove paper"},
    {PrinterState::CutterError, "cutterError", "Jam cutter"},
    {PrinterState::RecoverableError, "recoverableError", "Overheat (recovers)"},
    {PrinterState::Silent, "silent", "Silent (no answers)"},
};
}  // namespace

StatePanel::StatePanel(VirtualPrinter& printer, QWidget* parent)
    : QGroupBox("Printer state", parent), printer_(printer) {
  setObjectName("printerState");
  auto* grid = new QGridLayout;
  int i = 0;
  for (const ToggleText& t : kToggles) {
    auto* b = new QPushButton(t.text);
    b->setObjectName(t.objectName);
    b->setCheckable(true);
    // The condition is captured by value for each button. The clicked flag is the button's new
    // checked state, which sets or clears that condition.
    connect(b, &QPushButton::clicked, this, [this, c = t.condition](bool on) {
      printer_.SetCondition(c, on);
      Refresh();
    });
    toggles_[t.condition] = b;
    // Two columns: the seven toggles take rows 0–3, and index 6 sits at row 3, column 0. After the
    // loop i is 7, so All clear lands at row 3, column 1.
    grid->addWidget(b, i / 2, i % 2);
    ++i;
  }
  allClear_ = new QPushButton("All clear");
  allClear_->setObjectName("allClear");
  connect(allClear_, &QPushButton::clicked, this, [this] {
    printer_.SetState(PrinterState::Online);
    Refresh();
  });
  grid->addWidget(allClear_, i / 2, i % 2);
  summary_ = new QLabel;
  summary_->setObjectName("stateSummary");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addLayout(grid);
  Refresh();
}

void StatePanel::Refresh() {
  const Conditions c = printer_.State();
  for (auto& [condition, button] : toggles_) {
    // Blocks the button's signals while it is set from the printer, so syncing does not reach the
    // handlers connected to it.
    const QSignalBlocker quiet(button);
    button->setChecked(c.Has(condition));
  }
  const QString words = QString::fromStdString(Words(c));
  // When the printer is not ready, StopReason replaces the word list.
  summary_->setText(c.Ready() ? "Ready: " + words : "Not ready: " + QString::fromStdString(StopReason(c)));
  summary_->setStyleSheet(c.Ready() ? "QLabel { color: #1b7a1b; font-weight: bold; }"
                                    : "QLabel { color: #b02020; font-weight: bold; }");
}

QPushButton* StatePanel::Toggle(PrinterState condition) const {
  const auto it = toggles_.find(condition);
  // Null for a condition with no button, such as Online.
  return it == toggles_.end() ? nullptr : it->second;
}

}  // namespace printset::vprinter
