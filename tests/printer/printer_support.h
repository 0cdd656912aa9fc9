#pragma once
// Decoding helpers for the virtual printer's tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "printer/decoder.h"
#include "printer/model.h"

namespace vptest {
using namespace printset;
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

// A connection to a port of the test's own on 127.0.0.1, or another
// loopback address; -1 when refused or when the address is not loopback.
inline int ConnectLoopback(int port, const std::string& address = "127.0.0.1") {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127)
    return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The model after the bytes, fed whole.
struct Printed {
  Model model{576};
  std::vector<std::string> notes;
  std::string replies;
  explicit Printed(std::string_view bytes, Model start = Model{576}) : model(std::move(start)) {
    Decoder d;
    auto sink = [&](const Event& e) {
      const Effect fx = model.Apply(e);
      notes.push_back(fx.note);
      replies += fx.reply;
    };
    d.Feed(bytes, sink);
    d.Finish(sink);
  }
  const Bitmap& Paper() const { return model.paper().Roll(); }
};

inline std::vector<std::string> Descriptions(const std::vector<Decoded>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.description);
  return out;
}
}  // namespace vptest

#include "nvlogo/bmp.h"
#include "nvlogo/raster.h"
#include "printer/bitmap.h"

namespace vptest {
// The dots a picture should print as: its own pixels by the dot test, and
// blank wherever the conversion added white or background.
inline Bitmap ExpectedDots(const Picture& p, int columns, int rows) {
  Bitmap b(columns, rows);
  for (int y = 0; y < std::min(rows, p.height); ++y)
    for (int x = 0; x < std::min(columns, p.width); ++x)
      if (IsDot(p.At(x, y), kDefaultThreshold)) b.Set(x, y);
  return b;
}

// How often the image stands on the paper with its left edge at x, dot
// for dot (the dots around it are not looked at).
inline int CountOnPaper(const Bitmap& paper, const Bitmap& image, int x) {
  int found = 0;
  for (int top = 0; top + image.Height() <= paper.Height(); ++top) {
    bool same = true;
    for (int r = 0; same && r < image.Height(); ++r)
      for (int c = 0; same && c < image.Width(); ++c) same = paper.Get(x + c, top + r) == image.Get(c, r);
    found += same;
  }
  return found;
}
}  // namespace vptest
