// The bash completion printset writes, run by bash as a TAB would: file
// names with spaces stay whole, numbers offer nothing, choices offer their
// words, and apply and discover complete their options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {
namespace fs = std::filesystem;

// What _printset offers for the words, the last one being completed.
std::vector<std::string> Offered(const fs::path& dir, const std::vector<std::string>& words) {
  std::string array;
  for (const std::string& w : words) array += " '" + w + "'";
  const std::string script = "cd \"$1\" && source <(\"$0\" completion bash); COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _printset; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const ProcessRun run = RunProcess({"/bin/bash", "-c", script, PRINTSET_BINARY, dir.string()}, {}, dir);
  if (!run.err.empty()) ADD_FAILURE() << run.err;
  std::vector<std::string> offered;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.push_back(line);
  return offered;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(Completion, OffersWhatEachPlaceTakes) {
  TempDir temp("printset-completion");
  std::ofstream(temp.Path() / "my logo.png") << "x";
  std::ofstream(temp.Path() / "shop.profile") << "cut\n";
  EXPECT_EQ(Offered(temp.Path(), {"printset", "nv-logo-store", "my"}),
            std::vector<std::string>{"my logo.png"});
  EXPECT_EQ(Offered(temp.Path(), {"printset", "preview", "my logo.png", "--fit", ""}),
            std::vector<std::string>{});
  EXPECT_EQ(Offered(temp.Path(), {"printset", "discover", "--parallel", ""}), std::vector<std::string>{});
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "preview", "x.png", "--dither", ""}), "floyd-steinberg"));
  const auto apply = Offered(temp.Path(), {"printset", "apply", "--"});
  for (const char* option : {"--inventory", "--no-confirm", "--check-status", "--answer-timeout"})
    EXPECT_TRUE(Has(apply, option)) << option;
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "apply", "sh"}), "shop.profile"));
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "discover", "--"}), "--answer-timeout"));
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "density", "--"}), "--confirm"));
}
}  // namespace
