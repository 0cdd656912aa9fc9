// printset --ports and the error box that points to it.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tests/script/script_fixture.h"

namespace {
// The line of the port report about one port, with its fix when it has one.
std::string PortLine(const std::string& report, const std::string& port) {
  const auto at = report.find("\n  " + port + " ");
  if (at == std::string::npos) return "";
  auto end = report.find('\n', at + 1);
  if (report.compare(end, 14, "\n        fix: ") == 0) end = report.find('\n', end + 1);
  return report.substr(at + 1, end - at - 1);
}

// A device node of the machine's null device that only root and group
// dialout may open, standing in for a serial port or printer; none when the
// test cannot make one (no root, or nodes refused here).
bool MakeDialoutDevice(const fs::path& path, mode_t mode) {
  if (geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | mode, makedev(1, 3)) != 0) return false;
  const group* dialout = getgrnam("dialout");
  return dialout && ::chown(path.c_str(), 0, dialout->gr_gid) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// Runs the program as user nobody, as a desk user without rights would.
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};
}  // namespace

TEST_F(ScriptTest, PortsTellsWhatStandsBehindEachPort) {
  PtyPair pty;
  const fs::path file = dir_ / "capture.bin";
  std::ofstream(file).flush();
  const ScriptRun run = Spawn({PRINTSET_BINARY, "--ports"},
                              {"PRINTSET_LPT2=" + file.string(), "PRINTSET_COM1=" + pty.SlavePath(),
                               "PRINTSET_COM2=" + file.string(), "PRINTSET_COM4=" + dir_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const struct {
    const char* port;
    std::vector<std::string> says;
  } cases[] = {
      {"LPT2", {file.string(), "PRINTSET_LPT2", "regular file, usable"}},
      {"COM1", {pty.SlavePath(), "PRINTSET_COM1", "pseudo-terminal, usable"}},
      {"COM2", {"regular file, not usable: not a serial line", "fix: map COM2 to a serial device"}},
      {"COM3", {"/nonexistent/printset-test/COM3", "missing"}},
      {"COM4", {"directory, not usable"}},
  };
  for (const auto& c : cases) {
    const std::string line = PortLine(run.out, c.port);
    for (const std::string& part : c.says)
      EXPECT_NE(line.find(part), std::string::npos) << c.port << ": " << line;
  }
  EXPECT_NE(run.out.find("Network: TCP port 9100"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Serial and printer devices on this machine:"), std::string::npos) << run.out;
}

TEST_F(ScriptTest, PortsNamesTheGroupAndTheCommandForADeniedDevice) {
  const fs::path open = dir_ / "ttyGroup", closed = dir_ / "ttyClosed";
  if (access(kAsNobody[0].c_str(), X_OK) != 0 || !MakeDialoutDevice(open, 0660) ||
      !MakeDialoutDevice(closed, 0600))
    GTEST_SKIP() << "needs root, setpriv and device nodes";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> args = kAsNobody;
  args.insert(args.end(), {PRINTSET_BINARY, "--ports"});
  const ScriptRun run = Spawn(args, {"PRINTSET_LPT1=" + open.string(), "PRINTSET_COM1=" + open.string(),
                                     "PRINTSET_COM2=" + closed.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* port : {"LPT1", "COM1"}) {
    const std::string line = PortLine(run.out, port);
    EXPECT_NE(line.find("not usable: owned by group dialout, which user nobody is not in"), std::string::npos)
        << line;
    EXPECT_NE(line.find("fix: sudo usermod -aG dialout nobody"), std::string::npos) << line;
  }
  EXPECT_NE(PortLine(run.out, "COM2").find("not even its group dialout may read and write it"),
            std::string::npos)
      << run.out;
}

// The box keeps its own text first and adds where to look.
TEST_F(ScriptTest, ADeniedDeviceBoxPointsToThePortReport) {
  const fs::path device = dir_ / "ttyGroup";
  if (access(kAsNobody[0].c_str(), X_OK) != 0 || !MakeDialoutDevice(device, 0660))
    GTEST_SKIP() << "needs root, setpriv and device nodes";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const ScriptRun run = RunScript(
      "select Form1.dk LPT2\nclick Form1.Button6\nselect Form1.dk COM1\nclick Form1.Button6\n",
      {"PRINTSET_LPT2=" + device.string(), "PRINTSET_COM1=" + device.string()}, true, "", {}, "", kAsNobody);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string hint =
      "This user may not use " + device.string() + "; printset --ports tells how to get access.";
  EXPECT_EQ(run.out, "error: File access denied.\n" + hint +
                         "\nerror: Unable to open com port (win error code: 13)\n" + hint + "\n");
}
