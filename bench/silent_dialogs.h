#pragma once
// Message boxes that never wait for a click in a benchmark: what they would
// say goes to standard error, and a file dialog answers `file`.
#include <cstdio>
#include <optional>
#include <string>

#include "core/dialogs.h"

class SilentDialogs : public printset::Dialogs {
 public:
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "information: %s\n", text.c_str());
  }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
  std::optional<std::string> OpenFileName(const std::string&) override { return file; }
  std::optional<std::string> file;
};
