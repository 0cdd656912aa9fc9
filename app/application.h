#pragma once
// The five windows of the program, created at start in this order.
#include <QApplication>
#include <memory>

#include "link/link_stack.h"
#include "windows/blackmark_window.h"
#include "windows/feature_panels.h"
#include "windows/form1.h"
#include "windows/led_window.h"
#include "windows/nvlogo_window.h"
#include "windows/status_window.h"

namespace printset {

struct Windows {
  // The port names lead through `devices`; Ethernet goes through `net`, the
  // network library by default.
  explicit Windows(DeviceMap devices, std::unique_ptr<NetLibrary> net = nullptr);
  ~Windows();
  // The one link every window sends through, and its port map.
  LinkStack stack;
  DeviceMap& devices;
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<Tbmf> bmf;
  std::unique_ptr<Tledf> ledf;
  std::unique_ptr<Tnvf> nvf;
  std::unique_ptr<TForm2> Form2;
};

// The application object: no error escapes an event handler.
class PrintsetApplication : public QApplication {
 public:
  PrintsetApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the main window centred on its screen.
void ShowCentred(QWidget* window);

}  // namespace printset
