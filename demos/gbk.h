#pragma once
// Texts go to the printer in its code page, GBK (code page 936).
#include <string_view>

#include "core/bytes.h"

namespace printset {

// The GBK bytes of a UTF-8 text. A character that GBK cannot carry, or a
// byte that is no UTF-8, becomes "?": the printer prints a mark where a
// character is missing rather than stopping.
ByteString ToGbk(std::string_view utf8);

}  // namespace printset
