// Every action of printset's table, built with its default values, sends
// commands the virtual printer knows: no byte it takes for an unknown
// command, no command that only a catch-all row takes and no setting's
// value that its row does not know. A setting added to the program without
// its row in the printer fails here.
#include <gtest/gtest.h>

#include <map>

#include "actions/action.h"
#include "actions/words.h"
#include "printer/decoder.h"
#include "printer/model.h"
#include "tests/nvlogo/bmp_fixture.h"
#include "tests/support/files.h"

using namespace printset;
using namespace printset::vprinter;

namespace {
// Actions whose bytes are not the program's commands, and why.
const std::map<std::string, std::string> kSkipped = {
    {"send-file", "sends the bytes of the user's own file unchanged"},
};

// A catch-all row takes the bytes that begin like longer rows and match
// none of them (1F 1B 1F with an unknown function byte): its prefix begins
// another row's.
bool IsCatchAll(const CommandEntry& row) {
  for (const CommandEntry& other : CommandTable())
    if (other.prefix.size() > row.prefix.size() && other.prefix.starts_with(row.prefix)) return true;
  return false;
}

// What the printer does not know in the bytes, one line each; none when it knows them all.
std::vector<std::string> Unknown(const ByteString& bytes) {
  std::vector<std::string> out;
  Decoder decoder;
  auto sink = [&](const Event& e) {
    const std::string at = "at " + std::to_string(e.offset) + ", " + ShortHex(e.bytes) + ": ";
    switch (e.op) {
      case Op::Command:
        if (IsCatchAll(*e.command))
          out.push_back(at + "only the catch-all row " + e.command->name + ": " + Describe(e));
        if (const SettingRow* setting = e.command->setting) {
          Model model;
          model.Apply(e);
          if (model.settings().*setting->member < 0)
            out.push_back(at + "a value the setting does not know: " + Describe(e));
        }
        break;
      case Op::Text:
      case Op::NulRun:
        break;
      case Op::Unknown:
      case Op::UnknownCommand:
      case Op::Truncated:
      case Op::TooLarge:
        out.push_back(at + Describe(e));
        break;
    }
  };
  decoder.Feed(bytes, sink);
  decoder.Finish(sink);
  return out;
}
}  // namespace

TEST(ActionBytesTest, EveryActionsDefaultBytesAreCommandsThePrinterKnows) {
  TempDir dir("action-bytes");
  // The picture rows' one value without a default.
  const std::string picture = (dir.Path() / "frame.bmp").string();
  fixture::WriteFile(picture, fixture::Encode(fixture::Frame(60, 20), {24}));
  for (const Action& action : AllActions()) {
    if (!action.build || kSkipped.count(action.id)) continue;  // no build: it opens a window
    std::vector<std::pair<std::string, std::string>> named;
    if (action.Param("file")) named.emplace_back("file", picture);
    std::string error;
    const std::optional<Values> values = ParseValues(action, {}, named, error);
    ASSERT_TRUE(values) << action.id << ": " << error;
    const ByteString bytes = action.build(*values);
    EXPECT_FALSE(bytes.empty()) << action.id << " sends nothing";
    for (const std::string& unknown : Unknown(bytes))
      ADD_FAILURE() << action.id << " sends what the virtual printer does not know, " << unknown;
  }
  for (const auto& [id, reason] : kSkipped) EXPECT_TRUE(FindAction(id)) << id << " is skipped but no action";
}

// The check sees a missing row: a configuration command of a function
// byte no row has is taken by the catch-all alone, a value a setting's row
// does not know is one, and an unknown command is one.
TEST(ActionBytesTest, TheCheckSeesACommandWithoutItsRow) {
  EXPECT_TRUE(Unknown("\x1F\x1B\x1F\x60\x04\x05\x06\x77").empty());
  const std::vector<std::string> missing = Unknown("\x1F\x1B\x1F\x61\x04\x05\x06\x77");
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(missing[0],
            "at 0, 1F 1B 1F 61: only the catch-all row 1F 1B 1F: configuration command 0x61 (unknown form)");
  EXPECT_EQ(Unknown("\x1F\x1B\x1F\x60\x04\x05\x06\x78"),
            std::vector<std::string>{"at 0, 1F 1B 1F 60 04 05 06 78: a value the setting does not know: "
                                     "print density: unknown value 0x78"});
  const std::vector<std::string> unknown = Unknown("\x1B~");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].starts_with("at 0, 1B 7E: ")) << unknown[0];
}
