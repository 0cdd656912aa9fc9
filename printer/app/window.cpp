/*
 * Builds the printer window, with the paper in a scroll area on the left. On the right are the
 * customer display, the state panel, a settings table and the command log. A 100 ms timer calls
 * Refresh, which first appends new log lines. Then, only when the printer's version has moved, it
 * copies the paper tail, cuts, settings and display under the printer's mutex and redraws from
 * those copies outside the lock.
 */
#include "printer/app/window.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <mutex>

#include "printer/app/png.h"

namespace printset::vprinter {
namespace {
// The window shows the end of the roll; older paper is in the PNG files.
constexpr int kShownRows = 8000;
// Grey border in pixels around the drawn paper.
constexpr int kMargin = 12;

QString LampStyle(bool lit) {
  return lit ? "QLabel { color: #111; background: #ffd54a; border-radius: 4px; padding: 2px 8px; }"
             : "QLabel { color: #777; background: #333; border-radius: 4px; padding: 2px 8px; }";
}
}  // namespace

PrinterWindow::PrinterWindow(VirtualPrinter& printer, const QString& endpoints, QWidget* parent)
    : QMainWindow(parent), printer_(printer) {
  setWindowTitle("printset-printer — " + endpoints);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  paper_ = new QLabel;
  paper_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  paper_->setStyleSheet("QLabel { background: #6b6b6b; }");
  paperScroll_ = new QScrollArea;
  paperScroll_->setWidget(paper_);
  paperScroll_->setWidgetResizable(true);
  // Width 576, for example, gives 576 + 24 + 24 = 624 pixels.
  paperScroll_->setMinimumWidth(printer.Options().width + 2 * kMargin + 24);

  // The customer display: two lamps and nine characters.
  auto* display = new QGroupBox("Customer display");
  displayText_ = new QLabel;
  QFont big = mono;
  big.setPixelSize(34);
  big.setBold(true);
  displayText_->setFont(big);
  displayText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  displayText_->setMinimumHeight(52);
  displayText_->setStyleSheet("QLabel { color: #3dff6a; background: #0b1a0e; padding: 4px 10px; }");
  priceLamp_ = new QLabel("Unit price");
  totalLamp_ = new QLabel("Total");
  auto* lamps = new QHBoxLayout;
  lamps->addWidget(priceLamp_);
  lamps->addWidget(totalLamp_);
  lamps->addStretch();
  auto* displayLayout = new QVBoxLayout(display);
  displayLayout->addWidget(displayText_);
  displayLayout->addLayout(lamps);
  displayLayout->addStretch();
  for (QLabel* lamp : {priceLamp_, totalLamp_})
    lamp->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  settings_ = new QTableWidget(0, 2);
  settings_->setHorizontalHeaderLabels({"Setting", "Value"});
  settings_->horizontalHeader()->setStretchLastSection(true);
  settings_->verticalHeader()->hide();
  settings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  settings_->setSelectionMode(QAbstractItemView::NoSelection);
  settings_->setColumnWidth(0, 170);

  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setFont(mono);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Older lines drop off the top once 50000 are held.
  log_->setMaximumBlockCount(50000);

  states_ = new StatePanel(printer);
  auto* left = new QVBoxLayout;
  left->addWidget(display, 1);
  left->addWidget(states_);

  auto* side = new QSplitter(Qt::Vertical);
  auto* top = new QWidget;
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addLayout(left, 1);
  topLayout->addWidget(settings_, 1);
  side->addWidget(top);
  side->addWidget(log_);
  side->setStretchFactor(1, 1);
  side->setSizes({440, 420});

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(paperScroll_);
  split->addWidget(side);
  split->setStretchFactor(1, 1);
  setCentralWidget(split);
  resize(1400, 860);

  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_.start(100);
  // seen_ starts at UINT64_MAX, so this first call draws whenever the version differs from that.
  Refresh();
}

void PrinterWindow::Refresh() {
  size_t next = nextLog_;
  // LogFrom writes the cursor for the next call into next, so each line is appended only once.
  const std::vector<std::string> lines = printer_.LogFrom(nextLog_, &next);
  nextLog_ = next;
  if (!lines.empty()) {
    QString text;
    for (const std::string& l : lines) text += QString::fromStdString(l) + '\n';
    // Drops the last newline, because appendPlainText starts its own line.
    text.chop(1);
    log_->appendPlainText(text);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }
  // Skips the costly redraw when nothing changed; the log above is still updated.
  if (printer_.Version() == seen_) return;
  seen_ = printer_.Version();
  states_->Refresh();

  Bitmap shown;
  std::vector<int> cuts;
  int first = 0;
  std::vector<std::pair<std::string, std::string>> table;
  CustomerDisplay display;
  {
    // The lock is held only while copying, not while drawing.
    std::lock_guard lock(printer_.Mutex());
    const Model& m = printer_.model();
    const printset::vprinter::Paper& paper = m.paper();
    // With 10000 rows, for example, first is 2000 and rows 2000–9999 are shown. Shorter paper
    // starts at 0.
    first = std::max(0, paper.Height() - kShownRows);
    shown = paper.Rows(first, paper.Height());
    cuts = paper.Cuts();
    table = m.Table();
    display = m.display();
  }

  // The roll on a grey table, cuts as dashed lines across it.
  const int w = printer_.Options().width;
  QImage image(w + 2 * kMargin, shown.Height() + 2 * kMargin, QImage::Format_RGB32);
  image.fill(QColor(0x6b, 0x6b, 0x6b));
  {
    QPainter painter(&image);
    // The white strip runs the full image height, so the roll seems to continue past the margins.
    painter.fillRect(kMargin, 0, w, image.height(), Qt::white);
    painter.drawImage(kMargin, kMargin, ToImage(shown));
    painter.setPen(QPen(QColor(200, 40, 40), 2, Qt::DashLine));
    // Cuts above the shown part are skipped. A cut at row 2500 with first 2000 is drawn at y = 12
    // + 500 = 512.
    for (int c : cuts)
      if (c >= first) painter.drawLine(0, kMargin + c - first, image.width(), kMargin + c - first);
  }
  paper_->setPixmap(QPixmap::fromImage(image));
  paper_->setMinimumHeight(image.height());
  // The range grows once the label has been laid out again.
  QTimer::singleShot(0, this, [this] {
    paperScroll_->verticalScrollBar()->setValue(paperScroll_->verticalScrollBar()->maximum());
  });

  // Resizing first lets setItem fill every row, replacing the items already there.
  settings_->setRowCount(static_cast<int>(table.size()));
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    settings_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(table[i].first)));
    settings_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(table[i].second)));
  }
  displayText_->setText(QString::fromStdString(display.text));
  priceLamp_->setStyleSheet(LampStyle(display.unitPriceLamp));
  totalLamp_->setStyleSheet(LampStyle(display.totalLamp));
}

}  // namespace printset::vprinter
