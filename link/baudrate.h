#pragma once
#include <string>

namespace printset {

// The rate a text names ("110" … "256000", case ignored); anything else 9600.
int BaudRateFromText(const std::string& text);

}  // namespace printset
