/*
 * Checks the SHA-256 helpers against known digests, and checks that feeding bytes in pieces gives
 * the same digest as feeding them at once. Sha256Hex gives uppercase hex, while Sha256Of gives the
 * digest value. A Sha256 object is fed with Update and finished with Final.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>

using namespace printset;

// FIPS 180-2's examples, and the lengths around the padding's edges (55 is
// the most that pads into one block, 56 the least that needs two).
TEST(Sha256, MatchesTheFipsExamplesAndThePaddingEdges) {
  struct Case {
    std::string name, bytes;
    const char* hex;
  } cases[] = {
      {"abc", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"empty", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
       "rs"
       "tnopqrstu",
       "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
      {"a million a", std::string(1000000, 'a'),
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
      {"55 a", std::string(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
      {"56 a", std::string(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
      {"63 a", std::string(63, 'a'), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
      {"64 a", std::string(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
      {"65 a", std::string(65, 'a'), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
      {"119 a", std::string(119, 'a'), "31EBA51C313A5C08226ADF18D4A359CFDFD8D2E816B13F4AF952F7EA6584DCFB"},
      {"120 a", std::string(120, 'a'), "2F3D335432C70B580AF0E8E1B3674A7C020D683AA5F73AAAEDFDC55AF904C21C"},
      {"a zero byte", std::string(1, '\0'),
       "6E340B9CFFB37A989CA544E6BB780A2C78901D3FB33738768511A30617AFA01D"},
      {"a setting's bytes", std::string("\x1F\x1B\x1F\x01\x00", 5),
       "67167810429303F844449B1507F4588872242959F2DA350C5C341DDC7E968EEC"},
  };
  // 63, 64 and 65 bytes sit around one block boundary. 119 bytes still pads into two blocks (119 +
  // 1 + 8 = 128); 120 needs a third.
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.bytes), c.hex) << c.name;
}

// Bytes given in two pieces, cut anywhere, hash as the whole.
TEST(Sha256, PiecesHashAsTheWhole) {
  std::string bytes;
  // i * 37 wraps when cast to char, giving 200 varied bytes that include a zero.
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 37);
  const Sha256Digest whole = Sha256Of(bytes);
  // The cut runs from 0 to the full size inclusive, so an empty first piece and an empty second
  // piece are both tried.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    // A new object for each cut, so no state carries over from the previous round.
    Sha256 hash;
    hash.Update(std::string_view(bytes).substr(0, cut));
    hash.Update(std::string_view(bytes).substr(cut));
    EXPECT_EQ(hash.Final(), whole) << "cut at " << cut;
  }
}
