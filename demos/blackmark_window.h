#pragma once
// Black-mark offset setting and demonstration.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "core/bytes.h"
#include "demos/blackmark.h"

namespace printset {

class LiveLink;

class Tbmf : public QWidget {
  Q_OBJECT
 public:
  explicit Tbmf(LiveLink& link, QWidget* parent = nullptr);

  // The offset settings: each button sends the millimetres of its edit.
  QPushButton* Button2;  // print start, forward after the mark (Edit1)
  QPushButton* Button3;  // print start, backward (Edit2)
  QPushButton* Button4;  // cut/tear position, forward (Edit3); sends twice
  QPushButton* Button5;  // cut/tear position, backward (Edit4)
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLabel* Label1;  // "mm" beside each edit
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* Button6;  // demonstration: print and feed to the next print start
  QPushButton* Button7;  // demonstration: print and feed to the next cut position
  QLabel* Label5;        // "nL="
  QLineEdit* Edit5;      // nL of the last offset set
  QLabel* Label6;        // "nH="
  QLineEdit* Edit6;      // nH of the last offset set
  QPushButton* Button1;  // closes the window

 private:
  // Reads the edit, checks and converts it, shows nL and nH, runs the action.
  void SetOffset(QLineEdit* edit, const char* action, FeedDirection m);

  LiveLink& link_;
};

}  // namespace printset
