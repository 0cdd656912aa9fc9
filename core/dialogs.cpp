/*
 * A file-wide pointer selects the Dialogs in use. It starts at a standard-error fallback, and
 * SetDialogs(nullptr) brings the fallback back rather than storing null, so dialogs() always has
 * an object to return.
 */
#include "core/dialogs.h"

#include <cstdio>

namespace printset {

namespace {
// Until the application installs its boxes, speak on standard error.
class StderrDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  // The fallback answers every file dialog as a cancel; its SaveFileName is the base one, which
  // does the same.
  std::optional<std::string> OpenFileName(const std::string&) override { return std::nullopt; }
};

StderrDialogs fallback;
Dialogs* current = &fallback;
}  // namespace

Dialogs& dialogs() { return *current; }

Dialogs* SetDialogs(Dialogs* d) {
  Dialogs* old = current;
  current = d ? d : &fallback;
  return old;
}

}  // namespace printset
