// printset-printer run as its own process, as a user starts it: a captured
// file decoded headless, and a TCP endpoint on 127.0.0.1 that keeps
// running until it is told to stop.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <fstream>
#include <regex>

#include "commands/speed.h"
#include "printer/app/hanzi_shapes.h"
#include "printer/font.h"
#include "tests/printer/printer_support.h"
#include "tests/support/files.h"

extern char** environ;

using namespace printset;

using namespace std::chrono_literals;
using namespace printset::vprinter;
using vptest::ConnectLoopback;
namespace fs = std::filesystem;

namespace {
// The virtual printer with its standard output on a pipe.
class PrinterProcess {
 public:
  explicit PrinterProcess(std::vector<std::string> args) {
    args.insert(args.begin(), PRINTSET_PRINTER_BINARY);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~PrinterProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads standard output until `pattern` matches it or the limit passes.
  std::smatch ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::smatch m;
    while (!std::regex_search(text_, m, pattern)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      text_.append(buffer, static_cast<size_t>(n));
    }
    return m;
  }
  const std::string& Text() const { return text_; }

  void Stop() const { ::kill(pid_, SIGTERM); }
  int Wait() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

}  // namespace

TEST(PrinterCommandLine, ADecodedCaptureGivesTheLogAndThePaper) {
  TempDir dir("printset-printer");
  // Text, a Chinese line, then a full cut.
  const std::string capture("AB\n\xB2\xE2\xCA\xD4\n\x1D\x56\x00", 11);
  std::ofstream(dir.Path() / "capture.bin", std::ios::binary) << capture;
  PrinterProcess printer({"--decode", (dir.Path() / "capture.bin").string(), "--headless", "--out",
                          (dir.Path() / "out").string()});
  printer.ReadUntil(std::regex("== end of job.*\\n(.*\\n)*== wrote"));
  EXPECT_EQ(printer.Wait(), 0);
  for (const char* line : {"text \"AB\"", "text \"测试\"", "cut paper", "page-0001.png"})
    EXPECT_NE(printer.Text().find(line), std::string::npos) << line << " in\n" << printer.Text();
  QImage page((dir.Path() / "out" / "page-0001.png").c_str());
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 576);
}

TEST(PrinterCommandLine, TcpEndpointKeepsOneStateUntilStopped) {
  PrinterProcess printer({"--listen", "127.0.0.1:0", "--headless"});
  const std::smatch bound = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
  ASSERT_FALSE(bound.empty()) << printer.Text();
  const int port = std::stoi(bound[1]);
  for (const bool fast : {true, false}) {
    const ByteString bytes = PrintSpeedCommand(fast ? 1 : 0);
    const int fd = ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    EXPECT_FALSE(
        printer.ReadUntil(std::regex(fast ? "print speed 300 mm/s" : "print speed 250 mm/s")).empty())
        << printer.Text();
  }
  printer.Stop();
  EXPECT_EQ(printer.Wait(), 0);
}

// The paper draws Chinese characters from the desktop's CJK font; what is
// no character still prints as a box.
TEST(PrinterCommandLine, ChineseCharactersTakeTheirShapesFromTheFont) {
  const Model::HanziShapes shapes = DesktopHanziShapes();
  Bitmap ce(kHanziSize, kHanziSize), box(kHanziSize, kHanziSize);
  ASSERT_TRUE(shapes(0xB2E2, ce)) << "no CJK font installed";
  DrawHanziBox(box, 0, 0, 0xB2E2, 1, 1);
  EXPECT_GT(ce.Count(), 20u);
  EXPECT_NE(ce, box);
  Bitmap none(kHanziSize, kHanziSize);
  EXPECT_FALSE(shapes(0x817F, none));  // 7F follows no GBK lead byte
}
