#pragma once
// LED customer display demonstration.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "core/bytes.h"

namespace printset {

class LiveLink;

class Tledf : public QWidget {
  Q_OBJECT
 public:
  explicit Tledf(LiveLink& link, QWidget* parent = nullptr);

 private:
  // Each control's objectName is its design name (Button2 … Button7,
  // Edit1, Button1, Image1), by which scripts reach it.
  QPushButton* unitPriceButton_;
  QPushButton* totalButton_;
  QPushButton* amountButton_;
  QPushButton* clearButton_;
  QPushButton* clearLineButton_;
  QPushButton* initialiseButton_;
  QLineEdit* amountEdit_;  // up to 9 characters
  QPushButton* closeButton_;
  QLabel* logo_;  // the display model's name
  LiveLink& link_;
};

}  // namespace printset
