// The address box on a real widget (offscreen platform). Input lines: the
// first goes to SetIPString, the next ones (up to four) are pasted into the
// octet fields in turn. IPString must always read "255" or four
// dot-separated numbers 0..255, and SetIPString must set exactly the
// octets its text names.
#include "widgets/ipedit.h"

#include <QApplication>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numconv.h"

using namespace printset;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsOctet(std::string_view s) {
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (s.size() > 1 && s[0] == '0') return false;
  return std::stoi(std::string(s)) <= 255;
}

bool IsAddress(const std::string& s) {
  if (s == "255") return true;
  std::string_view rest(s);
  for (int i = 0; i < 4; ++i) {
    const size_t dot = rest.find('.');
    if ((i < 3) != (dot != std::string_view::npos)) return false;
    if (!IsOctet(rest.substr(0, dot))) return false;
    if (i < 3) rest.remove_prefix(dot + 1);
  }
  return true;
}

// What SetIPString leaves: the first four dot-separated parts, each a
// number 0..255 or else 255; nothing at all with fewer than four parts.
std::optional<std::string> SetTo(const std::string& text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    const size_t dot = text.find('.', pos);
    parts.push_back(text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
    if (dot == std::string::npos || parts.size() == 4) break;
    pos = dot + 1;
  }
  if (parts.size() < 4) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < 4; ++i) {
    const auto n = TryStrToInt(parts[i]);
    out += std::to_string(n && *n >= 0 && *n <= 255 ? *n : 255);
    if (i < 3) out += '.';
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // One application for the whole run, kept to the end on purpose.
  static int argc = 1;
  static char name[] = "fuzz_ipedit";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t pos = 0; lines.size() < 5;) {
    const size_t nl = input.find('\n', pos);
    lines.push_back(input.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }

  TIPEdit edit;
  QObject::connect(&edit, &TIPEdit::changed, [](QObject*) {});
  QObject::connect(&edit, &TIPEdit::fieldError, [](QObject*, int) {});
  const std::string before = edit.IPString();
  Check(IsAddress(before));

  edit.SetIPString(lines[0]);
  const std::string after = edit.IPString();
  Check(after == SetTo(lines[0]).value_or(before));
  Check(!edit.Error());

  for (size_t i = 1; i < lines.size(); ++i) {
    edit.Field(static_cast<int>(i - 1))->setText(QString::fromUtf8(lines[i]));
    Check(IsAddress(edit.IPString()));
  }
  return 0;
}
