// The fleet store's file: made with its folders and schema where there is
// none, refused naming it where it is newer, damaged, another program's or
// cannot be written.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "store/fleet_store.h"
#include "tests/store/store_support.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

TEST(FleetStore, ANewStoreGetsItsFoldersItsSchemaAndTheLog) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "state" / "printset" / "fleet.db";
  { FleetStore store(path.string()); }
  ASSERT_TRUE(fs::is_regular_file(path));
  for (const fs::path& folder : {dir.Path() / "state", dir.Path() / "state" / "printset"}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_EQ(QueryText(path, "PRAGMA user_version"), std::to_string(FleetStore::kVersion));
  EXPECT_EQ(QueryText(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
  // Opened again, it is taken as it is.
  FleetStore again(path.string());
  EXPECT_TRUE(again.Printers().empty());
}

TEST(FleetStore, DefaultPathFollowsXdgStateHome) {
  struct Case {
    const char* name;
    std::optional<std::string> state;
    std::string path;
  } cases[] = {
      {"set", "/var/lib/till", "/var/lib/till/printset/fleet.db"},
      {"unset", std::nullopt, "/home/shop/.local/state/printset/fleet.db"},
      {"empty", "", "/home/shop/.local/state/printset/fleet.db"},
      {"relative, which is to be ignored", "state", "/home/shop/.local/state/printset/fleet.db"},
  };
  const std::optional<std::string> home =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  const std::optional<std::string> state = std::getenv("XDG_STATE_HOME")
                                               ? std::optional<std::string>(std::getenv("XDG_STATE_HOME"))
                                               : std::nullopt;
  setenv("HOME", "/home/shop", 1);
  for (const Case& c : cases) {
    if (c.state)
      setenv("XDG_STATE_HOME", c.state->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultFleetStorePath(), c.path) << c.name;
  }
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  };
  restore("HOME", home);
  restore("XDG_STATE_HOME", state);
}

TEST(FleetStore, ANewerStoreIsRefusedNamingTheFileAndLeftAsItIs) {
  TempDir dir("fleet-store");
  const fs::path path = dir.Path() / "fleet.db";
  { FleetStore store(path.string()); }
  Execute(path, "PRAGMA user_version = " + std::to_string(FleetStore::kVersion + 1));
  const std::string before = ReadFile(path);
  try {
    FleetStore store(path.string());
    FAIL() << "opened a newer store";
  } catch (const EFleetStore& e) {
    EXPECT_EQ(e.Kind(), EFleetStore::Fault::Newer);
    EXPECT_EQ(e.Path(), path.string());
    EXPECT_EQ(std::string(e.what()),
              path.string() + ": the fleet store is of a newer printset (store version " +
                  std::to_string(FleetStore::kVersion + 1) + "; this one reads up to " +
                  std::to_string(FleetStore::kVersion) + ")");
  }
  EXPECT_EQ(ReadFile(path), before);
}

// Each of these is refused as it is opened, before anything is written to
// it, and the message names the file.
TEST(FleetStore, DamagedOrForeignFilesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"text", [](const fs::path& p) { std::ofstream(p) << "front-till 127.0.0.21\n"; }},
      {"another program's database",
       [](const fs::path& p) {
         Execute(p, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES ('x')");
       }},
      {"a store cut short",
       [](const fs::path& p) {
         FillStore(p, 400);
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"a store with a page overwritten",
       [](const fs::path& p) {
         FillStore(p, 400);
         // A whole page in the middle, which every b-tree page of a full store is.
         const auto page = std::stoll(QueryText(p, "PRAGMA page_size"));
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(fs::file_size(p)) / 2 / page * page);
         const std::string junk(static_cast<size_t>(page), '\x5A');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Case& c : cases) {
    TempDir dir("fleet-store");
    const fs::path path = dir.Path() / "fleet.db";
    c.make(path);
    const std::string before = fs::is_regular_file(path) ? ReadFile(path) : "";
    try {
      FleetStore store(path.string());
      ADD_FAILURE() << c.name << ": opened";
    } catch (const EFleetStore& e) {
      EXPECT_EQ(e.Kind(), EFleetStore::Fault::Damaged) << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": ", 0), 0u) << c.name << ": " << e.what();
    }
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(ReadFile(path), before) << c.name;
    }
  }
}

// A reader (history, the monitor) needs no right to write: the store in a
// folder it cannot write, or a file it cannot write, is read whole and left
// as it was, with nothing made beside it; an older store it cannot bring up
// to date is refused saying so. Opened by the helper as an unprivileged
// user, whom the modes bind.
TEST(FleetStore, AReaderNeedsNoRightToWrite) {
  const struct {
    std::string file;
    bool older;
    std::string out, err;
  } cases[] = {
      {"ro/fleet.db", false, "read 3 lines\n", ""},
      {"fleet.db", false, "read 3 lines\n", ""},
      {"ro/older.db", true, "failed\n",
       ": the fleet store is of an older printset (store version 1); the next printset apply brings it up to "
       "date\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir("fleet-store");
    fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
    const fs::path ro = dir.Path() / "ro";
    fs::create_directory(ro);
    const fs::path path = dir.Path() / c.file;
    if (c.older)
      LoadFixture(path, "fleet-v1.sql");
    else
      FillStore(path, 3);
    const std::string before = ReadFile(path);
    fs::permissions(path, static_cast<fs::perms>(0444));
    fs::permissions(ro, static_cast<fs::perms>(0555));

    const ProcessRun run = RunProcess({STORE_WRITER, "read", path.string()}, {}, dir.Path());
    EXPECT_EQ(run.exitCode, c.older ? 1 : 0) << run.out << run.err;
    EXPECT_EQ(run.out, c.out) << run.err;
    EXPECT_EQ(run.err, c.err.empty() ? "" : path.string() + c.err);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    fs::permissions(ro, static_cast<fs::perms>(0755));
  }
}

// Opened by the helper as an unprivileged user, whom the modes bind.
TEST(FleetStore, AStoreThatCannotBeWrittenIsRefusedNamingTheFile) {
  struct Case {
    const char* name;
    std::string file;  // below the read-only folder "ro"
    bool existing;
  } cases[] = {
      {"a new store in a read-only folder", "ro/fleet.db", false},
      {"a new store below a read-only folder", "ro/state/printset/fleet.db", false},
      {"a store in a read-only folder", "ro/fleet.db", true},
      {"a read-only store", "fleet.db", true},
  };
  for (const Case& c : cases) {
    TempDir dir("fleet-store");
    fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
    const fs::path ro = dir.Path() / "ro";
    fs::create_directory(ro);
    const fs::path path = dir.Path() / c.file;
    std::string before;
    if (c.existing) {
      FillStore(path, 3);
      before = ReadFile(path);
      // Writable by anyone, but for its folder or its own mode.
      fs::permissions(path, static_cast<fs::perms>(c.file == "fleet.db" ? 0444 : 0666));
    }
    fs::permissions(ro, static_cast<fs::perms>(0555));

    const ProcessRun run = RunProcess({STORE_WRITER, "open", path.string()}, {}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.out << run.err;
    EXPECT_EQ(run.out, "not writable\n") << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind(path.string() + ": the fleet store cannot be written", 0), 0u)
        << c.name << ": " << run.err;
    if (c.existing) {
      EXPECT_EQ(ReadFile(path), before) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(path)) << c.name;
    }
    fs::permissions(ro, static_cast<fs::perms>(0755));
  }
}
