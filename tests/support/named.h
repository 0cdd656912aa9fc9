#pragma once
// A window's control by its objectName, the name scripts use: the windows
// keep their controls private.
#include <QWidget>
#include <stdexcept>
#include <string>

template <class T>
T* Named(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (!control) throw std::logic_error(std::string("no control ") + name);
  return control;
}
