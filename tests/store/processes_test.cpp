// Many processes on one store, as many applies of a playbook's forks, and
// one killed in the middle of its writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/store/store_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {
PrinterKey Serial(const std::string& s) { return {KeyKind::Serial, s}; }

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Polls until `ready` holds or a limit that a busy machine still meets.
template <class F>
bool WaitFor(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Lines 1 … n of one writer, each once and in order.
void ExpectNumberedFromOne(const std::vector<AppliedLine>& lines, const std::string& who) {
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].line, static_cast<int>(i + 1)) << who;
}
}  // namespace

// Twenty writers released at one moment onto a store that none of them
// finds, or one of the first version: they make it or bring it up to date,
// set it up and write it all at once.
TEST(FleetStoreProcesses, TwentyWritersAtOnceLoseNoRecordAndNoneFails) {
  constexpr int kWriters = 20, kLines = 50;
  for (const char* fixture : {"", "fleet-v1.sql"}) {
    const std::string start = *fixture ? fixture : "no store";
    TempDir dir("fleet-store");
    const fs::path path = dir.Path() / "state" / "fleet.db";
    if (*fixture) {
      fs::create_directory(dir.Path() / "state");
      LoadFixture(path, fixture);
    }
    const fs::path gate = dir.Path() / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // Held open for writing, so that no writer blocks opening it; each
    // reads its one byte when the test writes them all.
    const int gateFd = open(gate.c_str(), O_RDWR);
    ASSERT_GE(gateFd, 0);
    std::vector<std::unique_ptr<BackgroundProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
      const fs::path own = dir.Path() / ("writer" + std::to_string(i));
      fs::create_directory(own);
      writers.push_back(std::make_unique<BackgroundProcess>(
          std::vector<std::string>{STORE_WRITER, "write", path.string(), "TM" + std::to_string(i),
                                   std::to_string(kLines), gate.string()},
          std::vector<std::string>{}, own));
    }
    const std::string go(kWriters, 'g');
    ASSERT_EQ(write(gateFd, go.data(), go.size()), static_cast<ssize_t>(go.size()));
    for (int i = 0; i < kWriters; ++i) {
      const ProcessRun run = writers[i]->Wait();
      EXPECT_EQ(run.exitCode, 0) << start << ", writer " << i << ": " << run.err;
      EXPECT_EQ(run.err, "") << start << ", writer " << i;
      EXPECT_EQ(LineCount(run.out), static_cast<size_t>(kLines)) << start << ", writer " << i;
    }
    close(gateFd);

    FleetStore store(path.string());
    // The fixture's two printers and the writers'.
    EXPECT_EQ(store.Printers().size(), static_cast<size_t>(kWriters + (*fixture ? 2 : 0))) << start;
    for (int i = 0; i < kWriters; ++i) {
      const std::string who = "TM" + std::to_string(i);
      const std::vector<AppliedLine> lines = store.History(Serial(who));
      EXPECT_EQ(lines.size(), static_cast<size_t>(kLines)) << start << ", " << who;
      ExpectNumberedFromOne(lines, start + ", " + who);
    }
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok") << start;
    EXPECT_EQ(QueryText(path, "PRAGMA user_version"), std::to_string(FleetStore::kVersion)) << start;
  }
}

// A writer killed at one moment or another of its run, the first before it
// has even opened the store, while another writes on: the store opens,
// is whole, and holds every line the killed one had committed and no line
// of it twice or out of turn; the other loses nothing and is never held up
// by the locks of the dead.
TEST(FleetStoreProcesses, AWriterKilledMidRunLeavesAWholeStoreWithEveryCommittedLine) {
  for (const size_t killAfter : {size_t{0}, size_t{1}, size_t{37}, size_t{400}}) {
    TempDir dir("fleet-store");
    const fs::path path = dir.Path() / "fleet.db";
    for (const char* own : {"steady", "victim"}) fs::create_directory(dir.Path() / own);
    BackgroundProcess steady({STORE_WRITER, "write", path.string(), "STEADY", "300"}, {},
                             dir.Path() / "steady");
    BackgroundProcess victim({STORE_WRITER, "write", path.string(), "VICTIM", "1000000"}, {},
                             dir.Path() / "victim");
    const fs::path victimOut = dir.Path() / "victim" / "process-out.txt";
    if (!WaitFor([&] { return LineCount(ReadFile(victimOut)) >= killAfter; })) {
      victim.Signal(SIGKILL);
      FAIL() << "the writer never got to line " << killAfter << ": " << victim.Wait().err;
    }
    victim.Signal(SIGKILL);
    const ProcessRun killed = victim.Wait();
    const size_t committed = LineCount(killed.out);

    const ProcessRun other = steady.Wait();
    EXPECT_EQ(other.exitCode, 0) << "killed after " << killAfter << ": " << other.err;

    FleetStore store(path.string());
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok") << "killed after " << killAfter;
    const std::vector<AppliedLine> lines = store.History(Serial("VICTIM"));
    // The line in flight at the kill may have committed before its number
    // was printed; none that was printed is missing.
    EXPECT_GE(lines.size(), committed) << "killed after " << killAfter;
    EXPECT_LE(lines.size(), committed + 1) << "killed after " << killAfter;
    ExpectNumberedFromOne(lines, "killed after " + std::to_string(killAfter));
    EXPECT_EQ(store.History(Serial("STEADY")).size(), 300u) << "killed after " << killAfter;
  }
}
