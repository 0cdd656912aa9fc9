#pragma once
// The message boxes and the file dialog on screen.
#include <QString>

#include "core/dialogs.h"

namespace printset {

class QtDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
};

// A filter text ("位图文件（*.Bmp)") as a Qt name filter. Patterns match in
// either case: users' bitmaps come as .bmp and .BMP alike.
QString QtNameFilter(const std::string& filter);

}  // namespace printset
