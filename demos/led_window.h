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

  QPushButton* Button2;  // lights the unit price indicator
  QPushButton* Button3;  // lights the total indicator
  QPushButton* Button4;  // shows Edit1's amount
  QPushButton* Button5;  // clears the display
  QPushButton* Button6;  // clears the cursor line
  QPushButton* Button7;  // initialises the display
  QLineEdit* Edit1;      // the amount, up to 9 characters
  QPushButton* Button1;  // closes the window
  QLabel* Image1;        // the display model's name

 private:
  LiveLink& link_;
};

}  // namespace printset
