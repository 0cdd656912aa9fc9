#pragma once
// A window that keeps the keys its controls leave alone, to show that a
// control passed a key on instead of taking it.
#include <QKeyEvent>
#include <QWidget>
#include <vector>

class RecordingWindow : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};
