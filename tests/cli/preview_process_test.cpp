// "printset preview" run as its own process: the PNG it writes holds the
// dots of the raster bytes that the NV logo store sends for the same picture
// and options; a bad command line exits 2 and a picture that cannot be read
// exits 1, with nothing written or sent.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "pictures/picture_reader.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/nvlogo/picture_fixture.h"
#include "tests/support/files.h"
#include "tests/support/hex.h"
#include "tests/support/process.h"

using namespace printset;
namespace fs = std::filesystem;

namespace {
// The NV logo download: 11 bytes before the raster, one after it.
constexpr size_t kStoreHead = 11, kStoreTail = 1;

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    // This creates the empty file that PRINTSET_LPT1 points the port at, so NothingSent can check
    // that it stays empty.
    std::ofstream(lpt1_).flush();
    // Red and green rise with x (0 to 238) and blue with y (0 to 232), giving the dithering a
    // gradient to work on.
    QImage ramp(120, 30, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
      for (int x = 0; x < ramp.width(); ++x) ramp.setPixel(x, y, qRgb(x * 2, x * 2, y * 8));
    // The same ramp is written as PNG and as JPEG at quality 90, beside a GIF drawn from character
    // rows and a BMP made by the fixture.
    fixture::WriteFile(photo_, fixture::Saved(ramp, "png"));
    fixture::WriteFile(jpeg_, fixture::Saved(ramp, "jpg", 90));
    fixture::WriteFile(gif_, fixture::Gif({{"#..#....##", ".##..##...", "#.#.#.#.#."}}));
    fixture::WriteFile(bitmap_, fixture::Encode(fixture::Frame(60, 20), {24}));
  }

  ProcessRun Run(std::vector<std::string> words) {
    words.insert(words.begin(), PRINTSET_BINARY);
    // Every run points the port at lpt1_ and works in the temp directory.
    return RunProcess(words, {"PRINTSET_LPT1=" + lpt1_.string()}, temp_.Path());
  }

  std::vector<std::string> With(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }

  // The dots of the image as the download lays them: columns of bytes, the
  // top dot in the high bit.
  static std::string ColumnBytes(const QImage& dots) {
    // For each column x, one byte is made per band of 8 rows, top band first. Row y0+i sets bit
    // 0x80>>i when its gray is below 128, so a column whose only dark dot is at the top gives
    // 0x80. The bands cover the image exactly only when the height is a multiple of 8.
    std::string bytes;
    for (int x = 0; x < dots.width(); ++x)
      for (int y0 = 0; y0 < dots.height(); y0 += 8) {
        int b = 0;
        for (int i = 0; i < 8; ++i)
          if (qGray(dots.pixel(x, y0 + i)) < 128) b |= 0x80 >> i;
        bytes.push_back(static_cast<char>(b));
      }
    return bytes;
  }

  bool NothingSent() const { return ReadFile(lpt1_).empty(); }

  TempDir temp_{"printset-preview"};
  fs::path lpt1_ = temp_.Path() / "lpt1";
  std::string photo_ = (temp_.Path() / "ramp.png").string();
  std::string bitmap_ = (temp_.Path() / "logo.bmp").string();
  // Read by the toolkit's plugins, in a process without an application
  // object.
  std::string jpeg_ = (temp_.Path() / "ramp.jpg").string();
  std::string gif_ = (temp_.Path() / "dots.gif").string();
  std::string dots_ = (temp_.Path() / "dots.png").string();
};
}  // namespace

TEST_F(Preview, ThePngHoldsTheDotsTheStoreSends) {
  const std::vector<std::vector<std::string>> options = {
      {},
      {"--fit", "384", "--dither", "floyd-steinberg"},
      {"--dither", "atkinson", "--invert"},
      {"--fit", "100", "--dither", "brightness", "--level", "60"},
      {"--dither", "bayer4"},
      {"--fit=512", "--dither=bayer8"},
  };
  // Each picture is run with each option set, through preview and through a dry-run store that
  // prints the bytes it would send as hex. The two must agree dot for dot.
  for (const std::string& picture : {photo_, bitmap_, jpeg_, gif_})
    for (const auto& o : options) {
      const std::string what = picture + " " + ::testing::PrintToString(o);
      // The old PNG is removed first, so a file left by the previous pass cannot pass this one.
      fs::remove(dots_);
      const ProcessRun preview = Run(With({"preview", picture, "--out", dots_}, o));
      ASSERT_EQ(preview.exitCode, 0) << what << ": " << preview.out << preview.err;
      const ProcessRun store = Run(With({"nv-logo-store", picture, "--dry-run"}, o));
      ASSERT_EQ(store.exitCode, 0) << what << ": " << store.err;
      const std::string bytes = BytesOfHex(store.out);
      // This guarantees that the raster length computed below is positive before substr uses it.
      ASSERT_GT(bytes.size(), kStoreHead + kStoreTail) << what;
      const std::string raster = bytes.substr(kStoreHead, bytes.size() - kStoreHead - kStoreTail);

      const QImage dots(QString::fromStdString(dots_));
      ASSERT_FALSE(dots.isNull()) << what;
      // Besides matching the raster, the message must give the same size and byte count and must
      // not warn about the limit.
      EXPECT_EQ(ColumnBytes(dots), raster) << what;
      EXPECT_NE(preview.out.find(std::to_string(dots.width()) + " x " + std::to_string(dots.height()) +
                                 " dots, " + std::to_string(raster.size()) + " bytes, written to " + dots_),
                std::string::npos)
          << preview.out;
      EXPECT_EQ(preview.out.find("over the size limit"), std::string::npos) << preview.out;
    }
  EXPECT_TRUE(NothingSent());
}

TEST_F(Preview, OverTheLimitItIsWrittenAndSaysTheStoreWouldRefuse) {
  // Fitting the 120 x 30 ramp to 1200 dots wide gives 300 rows, shown as 304, a multiple of 8.
  // That is 1200 × 304 / 8 = 45600 bytes, still within the limit.
  const ProcessRun preview = Run({"preview", photo_, "--fit", "1200", "--out", dots_});
  EXPECT_EQ(preview.exitCode, 0) << preview.err;
  EXPECT_NE(preview.out.find("1200 x 304 dots, 45600 bytes"), std::string::npos) << preview.out;
  EXPECT_EQ(preview.out.find("over the size limit"), std::string::npos) << preview.out;

  // At 1400 dots, preview still writes the PNG and only flags it, while nv-logo-store refuses with
  // exit 1, prints nothing on standard output and sends nothing.
  const ProcessRun over = Run({"preview", photo_, "--fit", "1400", "--out", dots_, "--report", "json"});
  EXPECT_EQ(over.exitCode, 0) << over.err;
  EXPECT_NE(over.out.find("\"over-limit\":true"), std::string::npos) << over.out;
  EXPECT_EQ(QImage(QString::fromStdString(dots_)).width(), 1400);
  const ProcessRun store = Run({"nv-logo-store", photo_, "--fit", "1400"});
  EXPECT_EQ(store.exitCode, 1);
  EXPECT_EQ(store.out, "");
  EXPECT_EQ(store.err.rfind("printset: ", 0), 0u) << store.err;
  EXPECT_TRUE(NothingSent());
}

TEST_F(Preview, ABadCommandLineExitsWithTwoAndWritesNothing) {
  struct Case {
    std::vector<std::string> words;
    const char* says;
  } cases[] = {
      {{"preview", photo_, "--out", dots_, "--fit", "0"},
       "'0' is not allowed for fit; allowed: 1 to 4096 dots"},
      {{"preview", photo_, "--out", dots_, "--fit", "4097"}, "allowed: 1 to 4096 dots"},
      {{"preview", photo_, "--out", dots_, "--fit", "wide"}, "allowed: 1 to 4096 dots"},
      {{"preview", photo_, "--out", dots_, "--dither", "sepia"},
       "allowed: none|brightness|floyd-steinberg|atkinson|bayer4|bayer8"},
      {{"preview", photo_, "--out", dots_, "--level", "256"}, "allowed: 0 to 255"},
      {{"preview", photo_, "--out", dots_, "--invert=yes"}, "--invert takes no value"},
      {{"preview", photo_}, "preview needs --out FILE.png"},
      {{"preview", "--out", dots_}, "preview needs FILE"},
      {{"preview", photo_, "--out"}, "--out needs a value"},
      {{"preview", photo_, "--out", (temp_.Path() / "." / "ramp.png").string()}, "is the picture itself"},
      {{"preview", photo_, "--out", dots_, "--port", "COM3"}, "preview sends nothing and takes no --port"},
      {{"preview", photo_, "--out", dots_, "384"}, "too many values for preview"},
      {{"preview", photo_, "--out", dots_, "--level", "90"}, "--level applies only with --dither brightness"},
      {{"preview", photo_, "--out", dots_, "--dither", "atkinson", "--level", "90"},
       "--level applies only with --dither brightness"},
      {{"nv-logo-store", photo_, "--dither", "sepia"}, "allowed: none|brightness|"},
      {{"bit-image-define", photo_, "--level", "-1"}, "allowed: 0 to 255"},
      {{"test-page", photo_, "--fit", "5000"}, "allowed: 1 to 4096 dots"},
  };
  // Each case is a usage error: exit 2, its message on standard error, no PNG and nothing sent.
  // The last three show that other commands check the same options.
  for (const Case& c : cases) {
    const ProcessRun run = Run(c.words);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(c.words) << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dots_));
    EXPECT_TRUE(NothingSent());
  }
  // The case whose --out reaches the picture through "." was refused, so the picture still loads.
  EXPECT_FALSE(QImage(QString::fromStdString(photo_)).isNull());
  const ProcessRun help = Run({"preview", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: printset preview FILE [--fit DOTS]"), std::string::npos) << help.out;
}

TEST_F(Preview, APictureThatCannotBeReadOrAFileThatCannotBeWrittenExitsWithOne) {
  // The failures are a PNG cut in half, a text file named .png, a file that does not exist, and an
  // --out that is a directory. Each exits 1, prints nothing on standard output, and puts its
  // message at the start of standard error.
  const std::string png = fixture::Saved(QImage(40, 40, QImage::Format_RGB32), "png");
  const std::string cut = (temp_.Path() / "cut.png").string();
  fixture::WriteFile(cut, png.substr(0, png.size() / 2));
  const std::string text = (temp_.Path() / "notes.png").string();
  fixture::WriteFile(text, "not a picture at all\n");
  struct Case {
    std::vector<std::string> words;
    std::string says;
  } cases[] = {
      {{"preview", cut, "--out", dots_}, "printset: Cannot load the picture " + cut + ": "},
      {{"preview", text, "--out", dots_}, "printset: Cannot load the picture " + text + ": it is neither"},
      {{"preview", (temp_.Path() / "missing.png").string(), "--out", dots_}, "printset: "},
      {{"nv-logo-store", cut, "--fit", "384"}, "printset: Cannot load the picture " + cut + ": "},
      {{"preview", photo_, "--out", temp_.Path().string()},
       "printset: Cannot write " + temp_.Path().string()},
  };
  for (const Case& c : cases) {
    const ProcessRun run = Run(c.words);
    EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(c.words) << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dots_));
    EXPECT_TRUE(NothingSent());
  }
}

// A file that cannot be written whole is an error with the system's
// reason, and nothing says "written": a device that is always full, and a
// file that may grow no further (as on a full disk), which is removed
// rather than left behind cut short.
TEST_F(Preview, AFileNotWrittenWholeIsAnErrorAndNotLeftBehind) {
  // Writes to /dev/full fail with ENOSPC, and the message carries the system's text for it.
  const ProcessRun full = Run({"preview", photo_, "--out", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1) << full.err;
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.err, "printset: Cannot write /dev/full: No space left on device\n");

  // The shell ignores the signal of a file grown past its limit, so the
  // write fails as it would on a full disk. Noise makes a PNG larger than
  // the limit, which standard error's message stays under.
  QImage noise(576, 200, QImage::Format_RGB32);
  // The fixed seed makes the noise, and so the PNG's size, the same on every run.
  std::mt19937 random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random() % 2 ? 0 : 0xFFFFFF);
  const std::string picture = (temp_.Path() / "noise.png").string();
  ASSERT_TRUE(noise.save(QString::fromStdString(picture)));
  // The binary is $0 and its words are "$@". exec keeps the ignored XFSZ across into printset, and
  // prlimit caps the size of any file it writes at 1000 bytes.
  const ProcessRun limited =
      RunProcess({"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=1000 -- \"$0\" \"$@\"",
                  PRINTSET_BINARY, "preview", picture, "--out", dots_},
                 {}, temp_.Path());
  EXPECT_EQ(limited.exitCode, 1) << limited.err;
  EXPECT_EQ(limited.out.find("written"), std::string::npos) << limited.out;
  EXPECT_EQ(limited.err, "printset: Cannot write " + dots_ + ": File too large\n");
  // The part already written is removed, not left behind.
  EXPECT_FALSE(fs::exists(dots_));
}

// The image library's own complaint ("libpng error: …") stays off the
// terminal: standard error holds printset's lines alone.
TEST_F(Preview, ADamagedPngLeavesOnlyPrintsetsWordsOnStandardError) {
  if (!DecoderLinesSilenced())
    GTEST_SKIP() << "under a sanitizer the library's lines stay beside its reports";
  QImage image(48, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) image.setPixel(x, y, qRgb(x * 5, y * 5, (x ^ y) * 4));
  const std::string png = fixture::Saved(image, "png");
  const std::string cut = (temp_.Path() / "cut.png").string(),
                    spoilt = (temp_.Path() / "spoilt.png").string();
  // Dropping the last 30 bytes cuts the file short; the second file is spoilt by the fixture.
  fixture::WriteFile(cut, png.substr(0, png.size() - 30));
  fixture::WriteFile(spoilt, fixture::PngThatDoesNotInflate(png));
  for (const std::string& file : {cut, spoilt})
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"preview", file, "--out", dots_}, {"nv-logo-store", file, "--dry-run"}}) {
      const ProcessRun run = Run(words);
      EXPECT_EQ(run.exitCode, 1) << file;
      // The message may come on either stream, so both are searched together; every line of
      // standard error must still start with "printset".
      EXPECT_NE((run.out + run.err).find("Cannot load the picture " + file + ": "), std::string::npos)
          << run.out << run.err;
      std::istringstream lines(run.err);
      for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("printset", 0), 0u) << file << ": " << line;
      EXPECT_FALSE(fs::exists(dots_));
    }
  EXPECT_TRUE(NothingSent());
}
