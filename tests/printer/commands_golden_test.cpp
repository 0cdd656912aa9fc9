// Every command of the printer's table, with many parameter values and
// data, through a whole virtual printer: its log lines (the describe text
// and the notes), its answers, its pages dot for dot and the lines of its
// settings table that the job changed from the printer's start are pinned
// by a hash per job in tests/data/printer/commands.golden.
// A job whose hash changed fails; PRINTSET_GOLDEN_DUMP=FILE writes every
// job's full output to FILE, to compare the outputs before and after a
// change, and PRINTSET_GOLDEN_UPDATE=1 writes the hashes anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "printer/virtual_printer.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

using namespace vptest;
using namespace std::string_literals;

namespace {
// Root of the test data, under the source tree named by PRINTSET_SOURCE_DIR. FixtureJobs walks its
// escpos folder and names each fixture by its path relative to this root.
const std::filesystem::path kData = std::filesystem::path(PRINTSET_SOURCE_DIR) / "tests/data";
// One line per job: 16 hex digits of the output hash, a space, then the job name. The pinned test
// reads it, and PRINTSET_GOLDEN_UPDATE rewrites it whole in AllJobs order.
const std::filesystem::path kGolden = kData / "printer/commands.golden";

// One input for RunJob. The name is the key in the golden file, so it must differ from every other
// job's name in AllJobs; the pinned test asserts this.
struct Job {
  std::string name;
  // Sent to one Session in two halves, so any command that spans the middle is split between two
  // Feed calls.
  std::string bytes;
  Conditions state{};       // the state the printer starts in
  // RunJob sets the default Conditions after both halves are fed and before Session::End.
  bool readyAfter = false;  // made ready after the bytes (what waited prints)
};

// Only the low 8 bits are kept, so Byte(0x101) and Byte(1) both give 0x01, and Byte(-1) gives
// 0xFF.
std::string Byte(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }
// Two bytes, low byte first: Word(300) gives 0x2C then 0x01. Bits above 16 are dropped.
std::string Word(int v) { return Byte(v) + Byte(v >> 8); }
std::string Hex(std::string_view s) { return ShortHex(s, 1 << 20); }

// 64-bit FNV-1a: each byte is xored in, then the hash is multiplied by the prime, wrapping modulo
// 2^64. The uint8_t cast keeps bytes of 0x80 and above from sign-extending. Passing a previous h
// continues one hash over several pieces, as BitmapLine does row by row.
uint64_t Fnv(std::string_view s, uint64_t h = 1469598103934665603ull) {
  for (const char c : s) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

// Summarises a bitmap in one line: its size, its dot count and one hash over every row. Each row
// is hashed as Stride bytes, so bytes past the width in a row change the hash too.
std::string BitmapLine(const Bitmap& b) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < b.Height(); ++y)
    h = Fnv(std::string_view(reinterpret_cast<const char*>(b.Row(y)), static_cast<size_t>(b.Stride())), h);
  // snprintf writes at most sizeof s bytes, including the terminator.
  char s[96];
  std::snprintf(s, sizeof s, "%d x %d, %zu dots, %016llx", b.Width(), b.Height(), b.Count(),
                static_cast<unsigned long long>(h));
  return s;
}

// Text and a line feed after each command, so its effect on what prints shows.
const std::string kAfter = "Ab1\xB2\xE2\n";

// Parameter values tried on every command of fixed parameters.
const int kValues[] = {0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    16,   0x11,
                       0x12, 0x22, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x41, 0x42, 0x44, 0x45,
                       0x55, 0x61, 0x62, 0x67, 0x68, 0x77, 0x80, 0x88, 0xAA, 0xFF};

// Makes one job per distinct prefix among the fixed-layout rows. The seen set drops every later
// row that repeats a prefix. Without parameters, the prefix is sent after an "x", then twice in a
// row. With parameters, each value of kValues is sent, with kAfter after every command so its
// effect shows on the page.
std::vector<Job> FixedJobs() {
  std::vector<Job> jobs;
  std::set<std::string> seen;
  for (const CommandEntry& c : CommandTable()) {
    // The name taken is the first row's in table order. The coverage test then needs other jobs to
    // reach the skipped rows.
    if (c.layout != Layout::Fixed || !seen.insert(std::string(c.prefix)).second) continue;
    Job job{std::string("fixed ") + c.name, ""};
    if (c.params == 0) {
      // The doubled prefix tests a command that directly follows another, with no text between
      // them.
      job.bytes =
          "x" + std::string(c.prefix) + kAfter + std::string(c.prefix) + std::string(c.prefix) + kAfter;
    } else {
      for (const int v : kValues)
        for (const int w : {v, 0x0D, 0x55, 3})
          if (c.params > 1 || w == v) {
            std::string params;
            // First byte v, second w, then v + i wrapped to a byte. For three parameters with v =
            // 0x30 and w = 0x0D the bytes are 0x30 0x0D 0x32. With v = 0xFF the third byte is
            // 0x101, which Byte reduces to 0x01.
            for (int i = 0; i < c.params; ++i) params += Byte(i == 0 ? v : i == 1 ? w : v + i);
            job.bytes += std::string(c.prefix) + params + kAfter;
          }
    }
    jobs.push_back(job);
  }
  return jobs;
}

// The length word counts fn plus rest. FsCopy(48, "\x02", p) gives p, then 02 00, then 48, then
// 02.
std::string FsCopy(int fn, std::string_view rest, const char* prefix) {
  return std::string(prefix) + Word(static_cast<int>(rest.size()) + 1) + Byte(fn) + std::string(rest);
}

// The length word counts cn, fn and rest. GsK(49, 81, "0") gives the prefix, 03 00, then 49, 81
// and '0'.
std::string GsK(int cn, int fn, std::string_view rest) {
  return "\x1D(k"s + Word(static_cast<int>(rest.size()) + 2) + Byte(cn) + Byte(fn) + std::string(rest);
}

// The body is '0', fn and rest. The short form puts a two-byte length before it. The long form
// writes four length bytes as Word(size) followed by Word(0), so a body must stay under 65536
// bytes to be described correctly.
std::string Graphics(bool longForm, int fn, std::string_view rest) {
  const std::string body = "0"s + Byte(fn) + std::string(rest);
  if (!longForm) return "\x1D(L"s + Word(static_cast<int>(body.size())) + body;
  return "\x1D"
         "8L"s +
         Word(static_cast<int>(body.size())) + Word(0) + body;
}

// Gives the same bytes for the same n and seed: (i * 37 + seed) mod 251, so every value lies in
// 0..250. Seed 1 starts 1, 38, 75.
std::string Pattern(size_t n, int seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 37 + static_cast<size_t>(seed)) % 251);
  return out;
}

// Hand-written streams for commands that carry data or a variable length, including each cut
// short, truncated or declared too large. Every job here starts in the default state.
std::vector<Job> DataJobs() {
  std::vector<Job> jobs;
  // Builds a Job with default Conditions and readyAfter false.
  auto add = [&](std::string name, std::string bytes) {
    jobs.push_back({std::move(name), std::move(bytes)});
  };

  add("LED", "\x1BQA12.34\r\x1BQA\xB2\xE2\r\x1BQA" + std::string(300, '7') + "\x0C\x18\x1Bs1\x1Bs\x02\x1Bs0");
  std::string bits;
  // The same count word 3 is sent for every m, but m of 32 and above is given 9 data bytes instead
  // of 3.
  for (const int m : {0, 1, 32, 33, 5})
    bits += "\x1B*"s + Byte(m) + Word(3) + Pattern(m >= 32 ? 9 : 3, m) + kAfter;
  // The final command declares zero data bytes.
  add("bit image", bits + "\x1B*"s + Byte(0) + Word(0) + kAfter);
  add("NV define and print",
      "\x1Cq\x02"s + Word(1) + Word(1) + Pattern(8, 1) + Word(2) + Word(1) + Pattern(16, 2) +
          "\x1Cp\x01\x00\x1Cp\x02\x03\x1Cp\x02\x33\x1Cp\x03\x00\x1Cp\x01\x07"s + kAfter + "\x1Cq\x01"s +
          Word(1) + Word(1) + std::string(8, '\0') + "\x1Cq\x00"s + "\x1Cp\x01\x00"s);
  add("downloaded image",
      "\x1D/\x00"s + "\x1D*\x02\x01"s + Pattern(16, 3) + "\x1D/\x00\x1D/\x01\x1D/2\x1D/\x07"s + kAfter);
  std::string raster;
  for (const int m : {0, 1, 2, 3, 48, 51, 4})
    raster += "\x1Dv0"s + Byte(m) + Word(2) + Word(3) + Pattern(6, m);
  add("raster image", raster + kAfter);
  std::string cuts;
  // For m of 65 and above, one more byte (10) follows the mode.
  for (const int m : {0, 1, 48, 49, 65, 66, 97, 98, 103, 104, 7, 50})
    cuts += "text\x1DV"s + Byte(m) + (m >= 65 ? Byte(10) : "");
  add("cuts", cuts + "x\x1Bi" + "y\x1Bm" + kAfter);
  add("black mark",
      "\x1D(F\x04\x00\x01\x00\x10\x00\x1D(F\x04\x00\x02\x01\x20\x01\x1D(F\x04\x00\x03\x00\x01\x00"s
      "\x1D(F\x02\x00\x01\x00\x1D\x0C\x1DT"s +
          kAfter);
  add("tab stops",
      "\x1B"
      "D\x04\x08\x02\x00\tA\tB\tC\n\x1B"
      "D\x00\tA\n\x1B"
      "D"s +
          std::string(70, '\x05') + "\tA\n");
  std::string codes;
  for (const int m : {0, 1, 2, 3, 4, 5, 6})
    codes += "\x1Dk"s + Byte(m) +
             (m == 4   ? "*AB12*"
              : m == 6 ? "A123B"
              : m == 1 ? "0123456"
                       : "012345678905") +
             Byte(0);
  // The same command again, here with a shorter string ending in a zero byte.
  codes +=
      "\x1Dk\x02"
      "12345\x00"s;
  // The length byte is the string's size. For example, "CODE93" is sent with length 6.
  for (const auto& [m, data] : std::vector<std::pair<int, std::string>>{
           {65, "01234567890"},
           {66, "0123456"},
           {67, "400638133393"},
           {68, "4006381"},
           {68, "40063813"},
           {69, "*CODE39*"},
           {70, "1234"},
           {71, "a123b"},
           {72, "CODE93"},
           {73, "{BHello{C\x0C\x22"},
           {73, "{Aabc"},
           {73, "{C\x7F"},
           {73, "plain"},
           {74, "(01)09501101530003"},
           {74,
            "0109501101530003\x1D"
            "10ABC"},
           {75, "0950110153000"},
           {76, "0950110153000"},
           {77, "0950110153000"},
           {78, "(01)09501101530003"},
           {79, "auto 123"},
           {80, "x"},
       })
    codes += "\x1Dk"s + Byte(m) + Byte(static_cast<int>(data.size())) + data;
  // The same codes string runs twice under different settings set between the two runs. The last
  // command's length byte 0x40 is 64, matching the 64 'W' bytes that follow.
  add("barcodes", "\x1Dh\x20\x1Dw\x02\x1DH\x02" + codes +
                      "\x1DH\x03\x1D"
                      "f\x01\x1Dw\x45" +
                      codes + "\x1Dw\x06\x1Dh\x00" + "\x1Dk\x49\x40" + std::string(64, 'W'));
  std::string symbols;
  // The first group uses cn 49, the second cn 48, the third several other cn values. The last two
  // raw commands declare lengths of 1 and 2, which are too short for both cn and fn.
  symbols += GsK(49, 65, "2\x00"s) + GsK(49, 67, "\x05") + GsK(49, 69, "1") + GsK(49, 69, "7") +
             GsK(49, 80, "0https://example.com") + GsK(49, 81, "0") + GsK(49, 65, "1\x00"s) +
             GsK(49, 81, "0") + GsK(49, 65, "3\x00"s) + GsK(49, 80, "012345") + GsK(49, 81, "0") +
             GsK(49, 67, "\x10") + GsK(49, 81, "0") + GsK(49, 82, "0");
  symbols += GsK(48, 81, "0") + GsK(48, 65, "\x03") + GsK(48, 66, "\x00"s) + GsK(48, 67, "\x02") +
             GsK(48, 68, "\x04") + GsK(48, 69, "0\x02") + GsK(48, 69, "1\x05") + GsK(48, 70, "\x01") +
             GsK(48, 80, "0PDF417 data") + GsK(48, 81, "0") + GsK(48, 70, "\x00"s) + GsK(48, 81, "0");
  symbols += GsK(50, 65, "2") + GsK(50, 80, "0maxi") + GsK(50, 81, "0") + GsK(54, 81, "0") +
             GsK(53, 80, "0x") + GsK(49, 99, "0") + "\x1D(k\x01\x00\x31"s + "\x1D(k\x02\x00\x31\x41"s;
  add("2-D codes (GS ( k)", symbols + kAfter);
  std::string escZ;
  // For each of the four types, six headers each declare 11 data bytes, exactly the length of
  // "hello world", followed by one header that declares zero.
  for (const int type : {0, 1, 2, 3}) {
    escZ += "\x1DZ"s + Byte(type);
    for (const auto& [v, r, k] : std::vector<std::tuple<int, int, int>>{
             {0, 'L', 3}, {2, 'M', 4}, {41, 'Q', 3}, {3, 'X', 2}, {5, 2, 3}, {0, 9, 1}})
      escZ += "\x1BZ"s + Byte(v) + Byte(r) + Byte(k) + Word(11) + "hello world";
    escZ += "\x1BZ\x00L\x03"s + Word(0);
  }
  add("2-D codes (ESC Z)", escZ + kAfter);
  std::string graphics;
  // Both loop passes build the same sequence, once in each length form, so the two framings can be
  // compared in the output.
  for (const bool longForm : {false, true}) {
    graphics += Graphics(longForm, 50, "") +
                Graphics(longForm, 112,
                         "0\x01\x01"
                         "1"s +
                             Word(16) + Word(8) + Pattern(16, 4)) +
                Graphics(longForm, 50, "") +
                Graphics(longForm, 113,
                         "0\x02\x02"
                         "1"s +
                             Word(8) + Word(16) + Pattern(16, 5)) +
                Graphics(longForm, 50, "") +
                Graphics(longForm, 67, "0AB\x01"s + Word(16) + Word(8) + "1" + Pattern(16, 6)) +
                Graphics(longForm, 68, "0CD\x01"s + Word(8) + Word(16) + "1" + Pattern(16, 7)) +
                Graphics(longForm, 69, "AB\x01\x02") + Graphics(longForm, 69, "CD\x02\x01") +
                Graphics(longForm, 69, "ZZ\x01\x01") + Graphics(longForm, 66, "AB") +
                Graphics(longForm, 69, "AB\x01\x01") + Graphics(longForm, 65, "0CD") +
                Graphics(longForm, 69, "CD\x01\x01") + Graphics(longForm, 49, "\x02\x02") +
                Graphics(longForm, 48, "") + Graphics(longForm, 51, "") + Graphics(longForm, 64, "") +
                Graphics(longForm, 99, "") +
                Graphics(longForm, 112,
                         "0\x01\x01"
                         "1"s +
                             Word(800) + Word(800));
  }
  // A short-form command whose length of 1 covers only the '0' byte, with no fn.
  add("graphics", graphics + "\x1D(L\x01\x00\x30"s + kAfter);
  std::string chars;
  // Every table value t is followed by the same high bytes, so the page shows how each table maps
  // them.
  for (const int t : {0, 1, 2, 16, 17, 21, 99, 255})
    chars += "\x1Bt"s + Byte(t) + "\x1C.\x80\x9F\xA1\xC4\xE9\xFF\n";
  for (const int r : {0, 1, 2, 8, 15, 16, 99}) chars += "\x1BR"s + Byte(r) + "#$@[\\]^`{|}~\n";
  chars += FsCopy(48, "\x02", "\x1C(C") + "h\xC3\xA9llo \xE4\xB8\xAD \xFF\xC3\n" + FsCopy(48, "2", "\x1C(C") +
           FsCopy(48, "\x01", "\x1C(C") + "\xB2\xE2\n" + FsCopy(48, "\x07", "\x1C(C") +
           FsCopy(60, "\x01", "\x1C(C") + FsCopy(61, "", "\x1C(C") + FsCopy(48, "\x01", "\x1C(A") +
           FsCopy(49, "", "\x1C(A") + "\x1C&";
  chars +=
      "\x1C"
      "C\x00\x1C"
      "C1\x1C"
      "C\x02"s +
      "\x1C(C\x00\x00"s + kAfter;
  add("characters", chars);
  add("devices",
      "\x07\x1B(A\x04\x00\x30\x31\x02\x03"s +
          "\x10\x14\x01\x01\x02\x10\x14\x01\x00\x05\x10\x14\x02\x01\x08"s +
          "line\x10\x14\x08\x01\x02\x03\x04\x05\x06\x07more\n\x10\x14\x07\x01\x10\x14\x03"s +
          "\x1D(A\x02\x00\x00\x02\x1D(K\x02\x00\x31\x05\x1D(E\x03\x00\x01\x02\x03\x1D(N\x02\x00\x30\x31"s +
          "\x1Dr\x01\x1Dr\x32\x1Dr\x07\x1Dx\x04\x1B=\x01\x1B"
          "c5\x01\x1B"
          "c5\x00"s +
          kAfter);
  // The uint16_t cast sends -20 as 0xFFEC, that is, bytes EC FF.
  add("page mode", "before\n\x1BL\x1BW"s + Word(10) + Word(20) + Word(200) + Word(100) + "in page\n\x1D$" +
                       Word(50) + "down\n\x1D\\" + Word(static_cast<uint16_t>(-20)) + "up\n\x1D\\" +
                       Word(30) + "\x1BT\x01" + "turned\n\x0C" + "again\n\x1BT3" + "more\n\x1B\x0C" +
                       "next\n\x1BT\x02" + "x\n\x1B\x0C\x18" + "dropped\n\x1BS" + "after\n\x1BL\x1BL" +
                       "y\n\x1BS\x1BT\x07\x1D$" + Word(5) + "\x0C");
  add("text styles",
      "\x1B!\xB9Mode\n\x1B!\x00\x1B\x20\x03spaced\n\x1B-\x02und\x1B-1\n\x1B\x34\x01it\n\x1B\x34\x00"s
      "\x1B"
      "E\x01\x1BG\x01\x1B"
      "E\x00strike\n\x1BJ\x40\x1BM\x01\x1BM\x02\x1BM\x31small\n\x1BM\x00"s
      "\x1BV\x01rot\n\x1BV\x00\x1B$\x40\x00X\x1B\\\xF0\xFFY\x1B\\\x20\x00Z\n\x1B"
      "e\x02"s
      "\x1D!\x11"
      "big\xB2\xE2\n\x1D!\x70\x1D!\x07tall\n\x1D!\x00\x1D"
      "B\x01rev\n\x1D"
      "B\x00"s
      "\x1DL\x20\x00\x1DW\x00\x01margin and width are set here long enough to wrap over lines\n"s
      "\x1DL\x00\x00\x1DW\x00\x00\x1DP\xB4\xB4\x1D"
      "b\x01\x1C-\x02\xB2\xE2\x1C-\x00\x1CW\x01\xB2\xE2\n"s
      "\x1CW\x00\x1C!\x8C\xB2\xE2\n\x1C!\x00\x1CS\x04\x08\xB2\xE2\n\x1B%\x01\x1B?A\x1B"
      "a1centre\n\x1B"
      "a2right\n"s
      "\x1B"
      "a\x09\x1B"
      "a0\x1BU\x01\x1B"
      "3\x50spacing\n\x1B"
      "2\x1B"
      "d\x03\x1B{\x01up\n\x1B{\x00\x1Br\x01"s
      "\x1B@after init\n" +
          std::string(200, 'W') + "\n\x1C.\xB2\xE2\xB2\n\x1C&\xB2\xE2\xB2\x41\n");
  add("vendor configuration",
      "\x1F\x1B\x1F\x96\x01\x02\x03\x11\x12\x13\x55\x0D\x1F\x1B\x1F\x96\x01\x02\x03\x11\x12\x13\x33\x0A"s
      "\x1F\x1B\x1F\x95\x01\x02\x03\x11\x12\x13\x55\x55\x1F\x1B\x1F\x95\x01\x02\x03\x11\x12\x13\x55\x33"s
      "\x1F\x1B\x1F\xFB\x1F\x1B\x1F\xFC\x0A\x1F\x1B\x1F\xFF\x2C\x1F\x1B\x1F\xFD\x03\x1F\x1B\x1F\xFD\x09"s
      "\x1F\x1B\x1F\x60\x04\x05\x06\x77\x1F\x1B\x1F\x60\x04\x05\x06\x12\x1F\x1B\x1F\x58\x14\x15\x16\x22"s
      "CR\rCR\r\x1F\x1B\x1F\x58\x14\x15\x16\x11\x1F\x1B\x1F\x42\x65\x65\x70\x08\x1F\x1B\x1F\xF4\x11\x22\x33\x55"s
      "\x1F\x1B\x1F\xDC\x10\x11\x12\x15\x16\x17\x33\x1F\x1B\x1F\xE5\x09\x06\x03\xAA\x1F\x1B\x1F\xFB"s
      "\x1F\x1B\x1F\x60\x04\x05\x07\x77\x1F\x1B\x1F\x01\x02"s +
          kAfter);
  add("status and identity",
      "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04\x10\x04\x05\x1Bv\x1DI\x01\x1DI\x02\x1DI\x33"s
      "\x1DI\x41\x1DI\x42\x1DI\x43\x1DI\x44\x1DI\x45\x1DI\x46\x1D"
      "a\x0F\x1D"
      "a\x00\x1D"
      "a\x05"s
      "\x10\x05\x01\x10\x05\x02\x10\x05\x03\x10\x15\x03\x02"s);
  // Here the length fields are all 0xFF bytes, the largest values they can hold.
  add("unknown, truncated, too large",
      "\x1B\x7F\x1B~\x1C~\x1D~\x02\x03\x04\x1B\x01\x00\x00\x00\x10\x99" + "\x1D(k\xFF\xFF"s +
          "\x1D"
          "8L\xFF\xFF\xFF\xFF" +
          "\x1Cq\x01\xFF\xFF\xFF\xFF" + "ok\n\x1Bp\x00\x32\x32\x1Bp\x01\x10\x20" + "\x1D(L\x10\x00\x30");
  // Each prefix ends its own job, so the stream stops partway through that command. The hex of the
  // prefix in the name keeps the names unique.
  for (const char* prefix : {"\x1B", "\x1F\x1B\x1F", "\x1F\x1B\x1F\x96\x01", "\x1Dv0\x00\x02",
                             "\x1B*\x00\x05", "\x1DV\x41", "\x1BQA12", "\x1BZ\x00\x4C\x03\x05\x00he"})
    add("cut short "s + Hex(prefix), "text"s + prefix);
  return jobs;
}

// Adds every .bin file under escpos as a job, taking its bytes unchanged. Jobs are sorted by name
// because recursive_directory_iterator gives no fixed order, and the golden file is written in job
// order.
std::vector<Job> FixtureJobs() {
  std::vector<Job> jobs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kData / "escpos"))
    if (entry.path().extension() == ".bin")
      jobs.push_back({"fixture " + entry.path().lexically_relative(kData).string(), ReadFile(entry.path())});
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.name < b.name; });
  return jobs;
}

// Commands of the table with random parameters and data, and random bytes between.
std::vector<Job> RandomJobs() {
  std::vector<Job> jobs;
  std::vector<const CommandEntry*> rows;
  for (const CommandEntry& c : CommandTable()) rows.push_back(&c);
  // Sorting by prefix and name makes a seed's picks independent of the table's order. A new row
  // still changes the picks of every random job.
  std::sort(rows.begin(), rows.end(),
            [](auto* a, auto* b) { return std::tie(a->prefix, a->name) < std::tie(b->prefix, b->name); });
  // mt19937's sequence is fixed by the standard, and only rng() % n is used, never a distribution,
  // so each seed produces the same bytes under any standard library.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::string bytes;
    // The loop stops at 6000 bytes or more; the last step can go past that.
    while (bytes.size() < 6000) {
      const uint32_t r = rng();
      // One step in four adds 0 to 7 fully random bytes, then "ab\n".
      if (r % 4 == 0) {
        for (uint32_t i = 0, n = rng() % 8; i < n; ++i) bytes += Byte(static_cast<int>(rng()));
        bytes += "ab\n";
        continue;
      }
      // This needs a non-empty table; rng() % 0 would be undefined.
      const CommandEntry& c = *rows[rng() % rows.size()];
      bytes += c.prefix;
      // Small values, so that lengths stay short.
      for (uint32_t i = 0, n = rng() % 12; i < n; ++i)
        bytes += Byte(static_cast<int>(rng() % 3 == 0 ? rng() : rng() % 4));
    }
    // The seed in the name keeps the 12 names unique.
    jobs.push_back({"random " + std::to_string(seed), bytes});
  }
  return jobs;
}

// Jobs that start with the printer not ready, or with cutter trouble or silence. readyAfter
// decides whether RunJob clears the state before ending the session.
std::vector<Job> StateJobs() {
  Conditions cover;
  cover.Set(PrinterState::CoverOpen, true);
  Conditions cutter;
  cutter.Set(PrinterState::CutterError, true);
  Conditions silent;
  silent.Set(PrinterState::Silent, true);
  const std::string mixed =
      "wait\n\x10\x04\x01\x1Bv\x1DI\x01\x1D"
      "a\x0F"
      "cut\x1DV\x01\x10\x04\x02" +
      kAfter;
  // The last field is readyAfter. The second job stays in its state and relies on the bytes it
  // sends to recover.
  return {
      {"not ready, then ready", mixed, cover, true},
      {"cutter error, recovered", mixed + "\x10\x05\x02" + "more\n\x10\x05\x01", cutter, false},
      {"cutter error, recovered at once", "\x10\x05\x01" + mixed, cutter, true},
      {"silent", mixed, silent, true},
  };
}

// One job's whole output: the log, the answers, the pages, and the lines of
// the settings table the job changed.
std::string RunJob(const Job& job) {
  // recoverAfterMs is set to 0.
  PrinterOptions options;
  options.state = job.state;
  options.recoverAfterMs = 0;
  VirtualPrinter printer(options);
  // A snapshot of the settings table at start, taken under the printer's mutex, so that only the
  // lines the job changed are printed later.
  std::set<std::pair<std::string, std::string>> start;
  {
    std::lock_guard lock(printer.Mutex());
    for (const auto& line : printer.model().Table()) start.insert(line);
  }
  std::ostringstream out;
  // Each finished page adds one line with its number, whether it was cut, and its BitmapLine. The
  // sink returns an empty string.
  printer.SetPageSink([&](const Bitmap& b, int number, bool cut) {
    out << "page " << number << (cut ? " cut: " : ": ") << BitmapLine(b) << "\n";
    return std::string();
  });
  std::string sent;
  {
    // The session lives in its own scope, so it is ended and destroyed before the log and table
    // are read.
    Session session(printer, "job", [&](std::string_view s) { sent += s; });
    // In two pieces, the cut inside some command.
    const size_t half = job.bytes.size() / 2;
    for (const std::string_view piece :
         {std::string_view(job.bytes).substr(0, half), std::string_view(job.bytes).substr(half)}) {
      const Session::Result r = session.Feed(piece);
      out << "reply " << Hex(r.reply) << ", " << r.queries << " queries\n";
    }
    // Clearing the state here lets whatever waited while not ready print before End.
    if (job.readyAfter) printer.SetState(Conditions{});
    session.End();
  }
  out << "sent " << Hex(sent) << "\n";
  // Reads the log from its first line.
  for (const std::string& line : printer.LogFrom(0, nullptr)) out << line << "\n";
  // The lock is held until the function returns, across both reads of the model.
  std::lock_guard lock(printer.Mutex());
  // Only what changed, so that a new line of the table changes only the
  // jobs that set it.
  for (const auto& [key, value] : printer.model().Table())
    if (!start.count({key, value})) out << key << ": " << value << "\n";
  // The whole paper roll as one summary line, so feeds and cuts show even when no page was
  // delivered.
  out << "roll: " << BitmapLine(printer.model().paper().Roll()) << "\n";
  return out.str();
}

// The order here is the order of lines in the golden file.
std::vector<Job> AllJobs() {
  std::vector<Job> all;
  for (auto jobs : {FixedJobs(), DataJobs(), FixtureJobs(), RandomJobs(), StateJobs()})
    all.insert(all.end(), jobs.begin(), jobs.end());
  return all;
}

// Always 16 zero-padded hex digits. The golden parser depends on this, since it expects the space
// at index 16.
std::string HashText(const std::string& s) {
  char h[24];
  std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(Fnv(s)));
  return h;
}
}  // namespace

// The describe field must not be null. Each prefix and each name may appear in only one row.
TEST(PrinterCommandsTest, EachRowHasItsOwnPrefixNameAndWords) {
  std::set<std::string_view> prefixes, names;
  for (const CommandEntry& c : CommandTable()) {
    EXPECT_TRUE(prefixes.insert(c.prefix).second) << c.name << ": a second row with its prefix";
    EXPECT_TRUE(names.insert(c.name).second) << c.name << ": a second row with its name";
    EXPECT_NE(c.describe, nullptr) << c.name << " has no words";
  }
}

// Decodes every job's bytes with no printer. An event counts only when it points to a row and is
// neither Truncated nor TooLarge, so a command that appears only cut short does not cover its row.
TEST(PrinterCommandsTest, EveryRowIsCoveredByAJob) {
  std::set<const CommandEntry*> seen;
  for (const Job& job : AllJobs()) {
    Decoder d;
    auto sink = [&](const Event& e) {
      if (e.op != Op::Truncated && e.op != Op::TooLarge && e.command) seen.insert(e.command);
    };
    d.Feed(job.bytes, sink);
    d.Finish(sink);
  }
  for (const CommandEntry& c : CommandTable()) EXPECT_TRUE(seen.count(&c)) << c.name << " is in no job";
}

TEST(PrinterCommandsTest, EveryJobDecodesAndPrintsAsPinned) {
  std::map<std::string, std::string> pinned;
  {
    std::ifstream in(kGolden);
    std::string line;
    while (std::getline(in, line))
      if (line.size() > 18 && line[16] == ' ') pinned[line.substr(17)] = line.substr(0, 16);
  }
  const char* dump = std::getenv("PRINTSET_GOLDEN_DUMP");
  const bool update = std::getenv("PRINTSET_GOLDEN_UPDATE") != nullptr;
  std::ofstream dumpFile;
  // A dump file is opened only when the variable is set. Otherwise dumpFile stays unopened and
  // tests false below.
  if (dump) dumpFile.open(dump);
  std::string golden;
  std::set<std::string> names;
  for (const Job& job : AllJobs()) {
    // ASSERT stops the test at the first repeated name, because a second job with the same name
    // would share its golden line.
    ASSERT_TRUE(names.insert(job.name).second) << "two jobs named " << job.name;
    const std::string output = RunJob(job);
    const std::string hash = HashText(output);
    golden += hash + " " + job.name + "\n";
    if (dumpFile) dumpFile << "#### " << job.name << "\n" << output;
    // When updating, every job is still run and hashed, but nothing is compared.
    if (update) continue;
    const auto it = pinned.find(job.name);
    if (it == pinned.end())
      ADD_FAILURE() << job.name << ": not pinned (PRINTSET_GOLDEN_UPDATE=1 pins it)";
    else
      EXPECT_EQ(it->second, hash) << job.name << " decodes or prints otherwise than pinned:\n" << output;
  }
  if (update) {
    std::filesystem::create_directories(kGolden.parent_path());
    // The file is replaced completely, so the lines of jobs that no longer exist disappear.
    std::ofstream(kGolden) << golden;
  } else {
    // Pinned names with no job make pinned larger than names. A job that was never pinned has
    // already failed above.
    EXPECT_EQ(pinned.size(), names.size()) << "jobs pinned that no longer run";
  }
}
