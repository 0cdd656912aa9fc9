// Any byte string through the virtual printer's decoder and model, in two
// pieces: every byte belongs to one event, in order, and the pieces decode
// as the whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "printer/decoder.h"
#include "printer/model.h"

using namespace printset::vprinter;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

struct Seen {
  size_t offset;
  size_t size;
  Op op;
  bool operator==(const Seen&) const = default;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks where the input is cut.
  const size_t cut = size ? data[0] % (size + 1) : 0;

  std::vector<Seen> whole, pieces;
  Model model(384);
  Decoder d;
  size_t next = 0;
  auto sink = [&](const Event& e) {
    Check(e.offset == next && !e.bytes.empty());
    next += e.bytes.size();
    (void)Describe(e);
    model.Apply(e);
    pieces.push_back({e.offset, e.bytes.size(), e.op});
  };
  d.Feed(bytes.substr(0, cut), sink);
  d.Feed(bytes.substr(cut), sink);
  d.Finish(sink);
  Check(next == size);
  Check(model.paper().Width() == 384);

  Decoder once;
  once.Feed(bytes, [&](const Event& e) { whole.push_back({e.offset, e.bytes.size(), e.op}); });
  once.Finish([&](const Event& e) { whole.push_back({e.offset, e.bytes.size(), e.op}); });
  Check(whole == pieces);
  return 0;
}
