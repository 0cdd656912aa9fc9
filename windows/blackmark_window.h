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

 private:
  // Reads the edit, checks and converts it, shows nL and nH, runs the action.
  void SetOffset(QLineEdit* edit, const char* action, FeedDirection m);

  // Each control's objectName is its design name (Button1 … Button7,
  // Edit1 … Edit6, Label1 … Label6), by which scripts reach it.
  // The offset settings: each button sends the millimetres of its edit.
  QPushButton* startForwardButton_;   // print start, forward after the mark
  QPushButton* startBackwardButton_;  // print start, backward
  QPushButton* cutForwardButton_;     // cut/tear position, forward; sends twice
  QPushButton* cutBackwardButton_;    // cut/tear position, backward
  QLineEdit* startForwardEdit_;
  QLineEdit* startBackwardEdit_;
  QLineEdit* cutForwardEdit_;
  QLineEdit* cutBackwardEdit_;
  QLabel* startForwardUnit_;  // "mm" beside each edit
  QLabel* startBackwardUnit_;
  QLabel* cutForwardUnit_;
  QLabel* cutBackwardUnit_;
  QPushButton* printStartDemoButton_;  // print and feed to the next print start
  QPushButton* cutDemoButton_;         // print and feed to the next cut position
  QLabel* nLCaption_;                  // "nL="
  QLineEdit* nLEdit_;                  // nL of the last offset set
  QLabel* nHCaption_;                  // "nH="
  QLineEdit* nHEdit_;                  // nH of the last offset set
  QPushButton* closeButton_;

  LiveLink& link_;
};

}  // namespace printset
