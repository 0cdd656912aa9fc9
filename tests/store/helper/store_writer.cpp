// The fleet store in a process of its own, for the store's tests: writers
// that run many at once or are killed mid-run, and opens as a user whom
// the file's modes bind (root's are not).
//   store_writer open DB
//   store_writer read DB
//   store_writer write DB SERIAL COUNT [GATE]
// `write` records COUNT lines for the printer SERIAL, numbered from 1, and
// prints each number once its transaction has committed; with GATE (a
// FIFO) it reads one byte from it before it opens the store, so that
// writers start together. `read` opens it to read, as history does, and
// prints how many lines it holds.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/sha256.h"
#include "store/fleet_store.h"

using namespace printset;

namespace {
const char* FaultWord(EFleetStore::Fault fault) {
  switch (fault) {
    case EFleetStore::Fault::Damaged:
      return "damaged";
    case EFleetStore::Fault::Newer:
      return "newer";
    case EFleetStore::Fault::NotWritable:
      return "not writable";
    case EFleetStore::Fault::Busy:
      return "busy";
    case EFleetStore::Fault::Failed:
      break;
  }
  return "failed";
}

int Write(const std::string& db, const std::string& serial, int count, const char* gate) {
  // Opened after the gate too, so that writers that find no store make it
  // together.
  if (gate) {
    const int fd = open(gate, O_RDONLY);
    char go = 0;
    if (fd < 0 || read(fd, &go, 1) != 1) return 3;
    close(fd);
  }
  FleetStore store(db);
  for (int n = 1; n <= count; ++n) {
    AppliedLine line;
    line.printer = {KeyKind::Serial, serial};
    line.name = "till-" + serial;
    line.target = "127.0.0.1:9100";
    line.digest = Sha256Hex(serial + ":" + std::to_string(n));
    line.action = "print-speed";
    line.profile = "shop.profile";
    line.line = n;
    line.outcome = LineOutcome::Confirmed;
    line.nvWrite = n % 2 == 0;
    store.Record(line);
    const std::string done = std::to_string(n) + "\n";
    if (write(STDOUT_FILENO, done.data(), done.size()) != static_cast<ssize_t>(done.size())) return 3;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if ((mode == "open" || mode == "read") && argc == 3) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
      // A change of user makes the process undumpable, which the leak
      // checker of a sanitizer build needs it not to be.
      prctl(PR_SET_DUMPABLE, 1);
      if (mode == "open") {
        FleetStore store(argv[2]);
        std::puts("opened");
        return 0;
      }
      const auto store = OpenExistingStore(argv[2], StoreAccess::ReadOnly);
      if (!store) return 3;
      size_t lines = 0;
      for (const StoredPrinter& p : store->Printers()) lines += store->History(p.key).size();
      std::printf("read %zu lines\n", lines);
      return 0;
    }
    if (mode == "write" && (argc == 5 || argc == 6))
      return Write(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
  } catch (const EFleetStore& e) {
    std::printf("%s\n", FaultWord(e.Kind()));
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: store_writer open DB | read DB | write DB SERIAL COUNT [GATE]\n");
  return 2;
}
