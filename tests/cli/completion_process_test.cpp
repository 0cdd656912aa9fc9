// The bash completion printset writes, run by bash as a TAB would: file
// names with spaces stay whole, numbers offer nothing, choices offer their
// words, and apply and discover complete their options.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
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
  // Each word is put in single quotes, so "my logo.png" stays one element of the bash array, and a
  // trailing "" becomes an empty element, the word being completed.
  std::string array;
  for (const std::string& w : words) array += " '" + w + "'";
  // The binary is passed as $0 and the directory as $1, so neither is spliced into the script
  // text. COMP_CWORD points at the last word; three words give COMP_CWORD=2. The printf prints one
  // reply per line, so a reply with a space stays whole.
  const std::string script = "cd \"$1\" && source <(\"$0\" completion bash); COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _printset; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const ProcessRun run = RunProcess({"/bin/bash", "-c", script, PRINTSET_BINARY, dir.string()}, {}, dir);
  // Anything on standard error, such as a failure while sourcing the script, fails the test, but
  // the replies are still returned and checked.
  if (!run.err.empty()) ADD_FAILURE() << run.err;
  std::vector<std::string> offered;
  std::istringstream lines(run.out);
  // Empty lines are dropped because printf with an empty COMPREPLY still prints one bare newline;
  // an empty reply therefore becomes an empty vector.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.push_back(line);
  return offered;
}

// This is a membership check, for places where the reply may hold more words than the test names.
bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(Completion, OffersWhatEachPlaceTakes) {
  TempDir temp("printset-completion");
  // Only the files' names matter here: "my logo.png" checks that a space survives, and
  // "shop.profile" is what apply offers.
  std::ofstream(temp.Path() / "my logo.png") << "x";
  std::ofstream(temp.Path() / "shop.profile") << "cut\n";
  // The prefix "my" matches only "my logo.png", which comes back as one whole entry.
  EXPECT_EQ(Offered(temp.Path(), {"printset", "nv-logo-store", "my"}),
            std::vector<std::string>{"my logo.png"});
  // --fit takes a number, so no file names may be offered after it.
  EXPECT_EQ(Offered(temp.Path(), {"printset", "preview", "my logo.png", "--fit", ""}),
            std::vector<std::string>{});
  EXPECT_EQ(Offered(temp.Path(), {"printset", "discover", "--parallel", ""}), std::vector<std::string>{});
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "preview", "x.png", "--dither", ""}), "floyd-steinberg"));
  // A bare "--" asks for apply's options; the options are checked one by one because the reply may
  // hold more.
  const auto apply = Offered(temp.Path(), {"printset", "apply", "--"});
  for (const char* option : {"--inventory", "--no-confirm", "--check-status", "--answer-timeout"})
    EXPECT_TRUE(Has(apply, option)) << option;
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "apply", "sh"}), "shop.profile"));
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "discover", "--"}), "--answer-timeout"));
  EXPECT_TRUE(Has(Offered(temp.Path(), {"printset", "density", "--"}), "--confirm"));
}

// The terminal's text without its colour and cursor sequences.
std::string Plain(const std::string& shown) {
  std::string plain;
  for (size_t i = 0; i < shown.size(); ++i) {
    // For a sequence ESC '[' parameters letter, i skips the two lead bytes, then the parameters,
    // and the continue's ++i skips the final letter. For example "\x1b[1;32mok" becomes "ok". An
    // ESC that is not followed by '[' is kept as it is.
    if (shown[i] == '\x1b' && i + 1 < shown.size() && shown[i + 1] == '[') {
      i += 2;
      while (i < shown.size() && !std::isalpha(static_cast<unsigned char>(shown[i]))) ++i;
      continue;
    }
    plain += shown[i];
  }
  return plain;
}

// zsh in a terminal of its own with the completion in $fpath, as a user
// installs it: what the terminal shows after `typed`, up to `expected` (or
// all it showed when that never came).
std::string ZshShows(const fs::path& dir, const std::string& typed, const std::string& expected) {
  int master = -1;
  // forkpty gives zsh a pseudo-terminal of its own, so the line editor and TAB completion run. The
  // parent types and reads through master.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "no terminal";
  if (pid == 0) {
    // _exit rather than exit, so the forked child runs none of the test process's exit handlers.
    // -f skips the startup files, and -i makes the shell interactive.
    if (::chdir(dir.c_str()) != 0) _exit(127);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("TERM", "xterm", 1);
    ::execl("/bin/zsh", "zsh", "-f", "-i", static_cast<char*>(nullptr));
    _exit(127);
  }
  // fpath puts the temp directory first, so compinit autoloads the _printset written there. -u
  // skips compinit's ownership check, and -d keeps its dump inside the temp directory. `typed`
  // follows with no newline, so it stays on the edit line and its trailing \t completes.
  const std::string setup = "fpath=(" + dir.string() + " $fpath); autoload -U compinit; compinit -u -d " +
                            (dir / "dump").string() + "\n" + typed;
  if (::write(master, setup.data(), setup.size()) != static_cast<ssize_t>(setup.size())) return "no write";
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polling for 200 ms at a time lets the 30-second deadline be checked even when zsh is silent. A
  // read of 0 or less, such as once the child has gone, ends the loop with whatever was shown.
  while (Plain(shown).find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return Plain(shown);
}

// The first TAB completes, with spaces kept and a directory's slash.
TEST(Completion, ZshCompletesOnTheFirstTab) {
  if (!fs::exists("/bin/zsh")) GTEST_SKIP() << "zsh is not installed";
  TempDir temp("printset-zsh");
  std::ofstream(temp.Path() / "my logo.png") << "x";
  fs::create_directory(temp.Path() / "folder one");
  // The script is saved under the name _printset, the name that autoload looks up in fpath.
  const ProcessRun script = RunProcess({PRINTSET_BINARY, "completion", "zsh"}, {}, temp.Path());
  ASSERT_EQ(script.exitCode, 0) << script.err;
  std::ofstream(temp.Path() / "_printset") << script.out;
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"printset nv-logo-store my\t", "my\\ logo.png"},
      {"printset send-file fol\t", "der\\ one/"},
      {"printset dens\t", "density"},
      {"printset density --report \t", "json"},
  };
  for (const auto& c : cases) {
    const std::string shown = ZshShows(temp.Path(), c.typed, c.expected);
    // On failure, everything the terminal showed is printed, to show what zsh did instead.
    EXPECT_NE(shown.find(c.expected), std::string::npos) << c.typed << " showed: " << shown;
  }
}
}  // namespace
