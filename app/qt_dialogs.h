#pragma once
// The message boxes and the file dialogs on screen.
#include <QString>

#include "core/dialogs.h"

namespace printset {

class QtDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& filter) override;
};

// A filter text as Qt name filters: a label that names its patterns
// ("位图文件（*.Bmp)"), or label|mask pairs ("位图文件(*.BMP)|*.BMP|PNG|*.png",
// masks separated by ';'), where the mask is no part of the label. Patterns
// match in either case: users' files come as .bmp and .BMP alike.
QString QtNameFilter(const std::string& filter);

}  // namespace printset
