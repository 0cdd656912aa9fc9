/*
 * Builds the program's windows in a fixed order and gives every event one guarded dispatch.
 * Windows creates the link stack first, then the main window on it, then the secondary windows on
 * the main window's link, and finally hands those to the main window. Its destructor undoes this
 * in reverse. ShowCentred places a window in its screen's free area before showing it.
 */
#include "app/application.h"

#include <QScreen>

#include "core/guard.h"

namespace printset {

// Members are built in declaration order, so stack exists before devices binds to it, and Form1
// exists before the other windows take its Link().
Windows::Windows(DeviceMap map, std::unique_ptr<NetLibrary> library)
    : stack(std::move(map), std::move(library)),
      devices(stack.Devices()),
      Form1(std::make_unique<TForm1>(stack)),
      bmf(std::make_unique<Tbmf>(Form1->Link())),
      ledf(std::make_unique<Tledf>(Form1->Link())),
      nvf(std::make_unique<Tnvf>(Form1->Link())),
      Form2(std::make_unique<TForm2>(Form1->Link())) {
  Form1->SetSecondaryWindows(bmf.get(), ledf.get(), nvf.get(), Form2.get());
}

Windows::~Windows() {
  // The secondary windows use the main window's link: they go first.
  Form1->SetSecondaryWindows(nullptr, nullptr, nullptr, nullptr);
  Form2.reset();
  nvf.reset();
  ledf.reset();
  bmf.reset();
  Form1.reset();
}

PrintsetApplication::PrintsetApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PrintsetApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  // result starts false, so the event counts as unhandled unless QApplication::notify returns
  // inside Guarded.
  Guarded([&] { result = QApplication::notify(receiver, event); });
  return result;
}

void ShowCentred(QWidget* window) {
  if (QScreen* screen = window->screen()) {
    const QRect area = screen->availableGeometry();
    // For example, a free area of 1920×1040 at the origin has its centre at (959, 519). A 558×357
    // window then moves to (680, 341).
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  window->show();
}

}  // namespace printset
