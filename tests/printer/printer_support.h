#pragma once
// Decoding helpers for the virtual printer's tests.
#include <string>
#include <vector>

#include "core/bytes.h"
#include "printer/decoder.h"

namespace vptest {
using namespace printset::vprinter;

struct Decoded {
  size_t offset;
  std::string bytes;
  Op op;
  std::string description;
  bool operator==(const Decoded&) const = default;
};

// Every event of the bytes, fed in pieces of `chunk` bytes (0: whole).
inline std::vector<Decoded> Decode(const ByteString& bytes, size_t chunk = 0) {
  std::vector<Decoded> out;
  Decoder d;
  auto sink = [&](const Event& e) { out.push_back({e.offset, std::string(e.bytes), e.op, Describe(e)}); };
  if (chunk == 0) chunk = bytes.size() ? bytes.size() : 1;
  for (size_t at = 0; at < bytes.size(); at += chunk) d.Feed(std::string_view(bytes).substr(at, chunk), sink);
  d.Finish(sink);
  return out;
}

inline std::vector<std::string> Descriptions(const std::vector<Decoded>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.description);
  return out;
}
}  // namespace vptest
