#pragma once
// LED customer display demonstration.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "core/bytes.h"

class LiveLink;

class Tledf : public QWidget {
  Q_OBJECT
 public:
  explicit Tledf(LiveLink& link, QWidget* parent = nullptr);

  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLabel* Image1;

 private:
  void Send(const ByteString& bytes);

  LiveLink& link_;
};
