#pragma once
// Presses Cancel of a send's progress dialog over `window` as soon as it
// shows, and notes when, while it lives.
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <optional>

class CancelWhenProgressShows {
 public:
  explicit CancelWhenProgressShows(QWidget& window) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &window] {
      auto* progress = window.findChild<QDialog*>("sendProgress");
      if (!pressed && progress && progress->isVisible()) {
        pressed = std::chrono::steady_clock::now();
        progress->findChild<QPushButton*>("cancel")->click();
      }
    });
    timer_.start(10);
  }

  std::optional<std::chrono::steady_clock::time_point> pressed;

 private:
  QTimer timer_;
};
