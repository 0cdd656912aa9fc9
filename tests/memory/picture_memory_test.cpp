// What a picture whose header claims a huge size makes the reader allocate.
// The toolkit's readers take their memory with malloc, not new, so this
// program replaces malloc itself and notes the largest request while a flag
// is up. (The sanitizer builds replace malloc too; this program is left out
// of them.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "pictures/picture_reader.h"
#include "tests/nvlogo/picture_fixture.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void Note(size_t size) {
  if (!g_watching) return;
  size_t seen = g_largest;
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace

extern "C" void* malloc(size_t size) {
  Note(size);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  Note(count * size);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
  Note(size);
  return __libc_realloc(p, size);
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {
using namespace printset;

TEST(PictureMemory, AHeaderClaimingAHugePictureAllocatesNothingLarge) {
  // The readers load once, with whatever memory that takes, before watching.
  EXPECT_EQ(DecodePicture(fixture::Saved(QImage(4, 4, QImage::Format_RGB32), "png")).width, 4);
  EXPECT_EQ(DecodePicture(fixture::Saved(QImage(4, 4, QImage::Format_RGB32), "jpg")).width, 4);
  EXPECT_EQ(DecodePicture(fixture::JpegClaiming(16, 16, true)).width, 16);

  constexpr size_t kMb = size_t{1} << 20;
  struct Case {
    const char* name;
    std::string file;
    int fit;
    const char* why;
    size_t most;
  } cases[] = {
      {"PNG", fixture::PngClaiming(100000, 100000), 0,
       "its size 100000 x 100000 is larger than this tool loads", kMb},
      {"JPEG", fixture::JpegClaiming(65500, 65500), 0,
       "its size 65500 x 65500 is larger than this tool loads", kMb},
      // With a fit width: refused past what is read even at a reduced size.
      {"PNG to fit", fixture::PngClaiming(100000, 100000), 576,
       "its size 100000 x 100000 is larger than this tool loads", kMb},
      {"JPEG to fit", fixture::JpegClaiming(65500, 65500), 576,
       "its size 65500 x 65500 is larger than this tool loads", kMb},
      // Within it: a PNG's data cannot hold such a picture, refused unread; a
      // JPEG is decoded at the reduced size alone (1000 x 750 here, against
      // 192 MB whole) and found cut short.
      {"PNG of 48 megapixels to fit", fixture::PngClaiming(8000, 6000), 576,
       "its data is far too short for its size", kMb},
      {"JPEG of 48 megapixels to fit", fixture::JpegClaiming(8000, 6000), 576,
       "it ends before its picture does", 8 * kMb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_largest = 0;
    g_watching = true;
    std::string why = "decoded";
    try {
      DecodePicture(c.file, PictureLoad{c.fit});
    } catch (const EBitmapError& e) {
      why = e.what();
    }
    g_watching = false;
    EXPECT_EQ(why, c.why);
    EXPECT_LT(g_largest, c.most);
    EXPECT_GT(g_largest, 0u);  // the watch saw the reader at work
  }

  // A progressive JPEG keeps every coefficient of the picture while it is
  // decoded, whatever size it is read at: bounded by the largest picture
  // read at a reduced size, two bytes a sample.
  g_largest = 0;
  g_watching = true;
  EXPECT_THROW(DecodePicture(fixture::JpegClaiming(8192, 8192, true), PictureLoad{576}), EBitmapError);
  g_watching = false;
  EXPECT_LT(g_largest, static_cast<size_t>(kMaxScaledPixels * 2 + kMb));
}

}  // namespace
