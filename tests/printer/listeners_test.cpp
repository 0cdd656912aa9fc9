// Twenty printers in one printset-printer process, each on a loopback
// address of its own: each keeps its own settings, NV memory, state, paper
// folder and serial number, and control lines reach the one they name.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/printer/printer_process.h"
#include "tests/support/files.h"

using namespace std::string_literals;
using vptest::Peer;
using vptest::PrinterProcess;

namespace {
// A client connection to 127.0.0.1:port, closed when it goes.
class FileDescriptorOf {
 public:
  explicit FileDescriptorOf(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)!::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  FileDescriptorOf(FileDescriptorOf&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptorOf(const FileDescriptorOf&) = delete;
  FileDescriptorOf& operator=(const FileDescriptorOf&) = delete;
  FileDescriptorOf& operator=(FileDescriptorOf&&) = delete;
  ~FileDescriptorOf() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

constexpr int kFirst = 10, kCount = 20;

std::string Address(int i) { return "127.0.0." + std::to_string(kFirst + i); }

std::vector<std::string> FleetArgs(const std::filesystem::path& out) {
  std::vector<std::string> args = {"--headless", "--out", out.string()};
  for (int i = 0; i < kCount; ++i) args.insert(args.end(), {"--listen", Address(i) + ":0"});
  return args;
}

// printset-printer with a listener on each of 127.0.0.10 to 127.0.0.29,
// every one on a free port of its own.
class Fleet {
 public:
  Fleet() : process_(FleetArgs(out_.Path())) {
    for (int i = 0; i < kCount; ++i) {
      const std::string address = std::regex_replace(Address(i), std::regex("\\."), "\\.");
      const std::smatch m = process_.ReadUntil(std::regex("\nlistening on " + address + ":(\\d+)\n"));
      if (m.empty()) return;
      ports_.push_back(std::stoi(m[1]));
    }
  }
  bool Up() const { return ports_.size() == kCount; }
  PrinterProcess& Process() { return process_; }
  const std::filesystem::path& Out() const { return out_.Path(); }
  int Port(int i) const { return ports_[i]; }
  std::string Name(int i) const { return Address(i) + ":" + std::to_string(ports_[i]); }
  Peer Connect(int i) const { return Peer::Tcp(ports_[i], Address(i)); }
  // Waits for a log line of listener i that holds `text`.
  bool Logged(int i, const std::string& text) {
    return !process_.ReadUntil(std::regex(Escaped("[" + Name(i) + "] ") + ".*" + Escaped(text))).empty();
  }
  // Every log line of listener i so far.
  std::string LinesOf(int i) const {
    std::string out;
    const std::string prefix = "[" + Name(i) + "] ";
    std::istringstream text(process_.Text());
    for (std::string line; std::getline(text, line);)
      if (line.rfind(prefix, 0) == 0) out += line + "\n";
    return out;
  }
  static std::string Escaped(const std::string& text) {
    return std::regex_replace(text, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&");
  }

 private:
  TempDir out_{"printset-listeners"};
  PrinterProcess process_;
  std::vector<int> ports_;
};

int RunPrintset(const std::vector<std::string>& words, int port) {
  PrinterProcess printset(words, {"PRINTSET_NET_PORT=" + std::to_string(port)}, PRINTSET_BINARY);
  printset.ReadToEnd();
  return printset.Wait();
}

TEST(PrinterListeners, TwentyListenersAreTwentyPrintersOfTheirOwn) {
  Fleet fleet;
  ASSERT_TRUE(fleet.Up()) << fleet.Process().Text();

  // Serial numbers of their own, from the address and port.
  std::set<std::string> serials;
  for (int i = 0; i < kCount; ++i) {
    const std::string answer = fleet.Connect(i).Ask("\x1DI\x44", 16);
    char expected[16];
    std::snprintf(expected, sizeof expected, "VP7F0000%02X%04X", kFirst + i, fleet.Port(i));
    EXPECT_EQ(answer, "_"s + expected + '\0') << fleet.Name(i);
    serials.insert(answer);
  }
  EXPECT_EQ(serials.size(), size_t{kCount});

  // Settings: each command reaches its own printer only.
  ASSERT_EQ(RunPrintset({"density", "dark", "--ip", Address(0)}, fleet.Port(0)), 0);
  ASSERT_EQ(RunPrintset({"print-speed", "300", "--ip", Address(1)}, fleet.Port(1)), 0);
  ASSERT_TRUE(fleet.Logged(0, "print density dark")) << fleet.Process().Text();
  ASSERT_TRUE(fleet.Logged(1, "print speed 300 mm/s")) << fleet.Process().Text();
  ASSERT_TRUE(fleet.Logged(1, "== end of job")) << fleet.Process().Text();
  EXPECT_EQ(fleet.LinesOf(0).find("print speed"), std::string::npos) << fleet.LinesOf(0);
  EXPECT_EQ(fleet.LinesOf(1).find("print density"), std::string::npos) << fleet.LinesOf(1);
  for (int i = 2; i < kCount; ++i) EXPECT_EQ(fleet.LinesOf(i).find("print "), std::string::npos) << i;

  // NV memory and paper: a logo stored on one prints there only, and each
  // page goes to its listener's folder.
  const std::string logo = "\x1Cq\x01\x02\x00\x02\x00"s + std::string(64, '\xFF');
  const std::string job = "\x1Cp\x01\x00HELLO\n\x1DV\x00"s;
  fleet.Connect(2).Write(logo + job);
  fleet.Connect(3).Write(job);
  ASSERT_TRUE(fleet.Logged(2, "page-0001.png")) << fleet.Process().Text();
  ASSERT_TRUE(fleet.Logged(3, "page-0001.png")) << fleet.Process().Text();
  auto page = [&](int i) {
    return QImage(QString::fromStdString(
        (fleet.Out() / (Address(i) + "_" + std::to_string(fleet.Port(i))) / "page-0001.png").string()));
  };
  ASSERT_FALSE(page(2).isNull());
  ASSERT_FALSE(page(3).isNull());
  EXPECT_GT(page(2).height(), page(3).height());
  for (int i : {0, 4, kCount - 1}) {
    const auto folder = fleet.Out() / (Address(i) + "_" + std::to_string(fleet.Port(i)));
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
  }

  // A control line naming one listener changes that printer only; one
  // without a name changes all; a name nobody listens on changes nothing.
  Peer named = fleet.Connect(4), other = fleet.Connect(5), last = fleet.Connect(kCount - 1);
  fleet.Process().Say(fleet.Name(4) + " state paper-end");
  ASSERT_TRUE(fleet.Logged(4, "== state: paper end")) << fleet.Process().Text();
  EXPECT_EQ(named.Ask("\x10\x04\x04", 1), "\x72");
  EXPECT_EQ(other.Ask("\x10\x04\x04", 1), "\x12");
  fleet.Process().Say("127.0.0.99:9100 state offline");
  fleet.Process().Say("set cover-open");
  ASSERT_TRUE(fleet.Logged(kCount - 1, "== state: cover open")) << fleet.Process().Text();
  EXPECT_EQ(named.Ask("\x10\x04\x02", 1), "\x36");
  EXPECT_EQ(other.Ask("\x10\x04\x02", 1), "\x16");
  EXPECT_EQ(last.Ask("\x10\x04\x01", 1), "\x1A");
  EXPECT_EQ(fleet.Process().Text().find("offline"), std::string::npos);

  fleet.Process().Stop();
  EXPECT_EQ(fleet.Process().Wait(), 0);
}

// What GS I 68 answers with one listener and with several, by --serial.
TEST(PrinterListeners, SerialNumbersByListenersAndOption) {
  const struct {
    std::vector<std::string> args;
    const char* serial;  // every listener's; nullptr: each its own
  } cases[] = {
      {{"--listen", "127.0.0.1:0"}, nullptr},
      {{"--listen", "127.0.0.1:0", "--serial", "S-9"}, "S-9"},
      {{"--listen", "127.0.0.10:0", "--listen", "127.0.0.11:0", "--serial", "S-9"}, "S-9"},
      {{"--listen", "127.0.0.10:0", "--listen", "127.0.0.10:0"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--headless");
    PrinterProcess printer(args);
    std::set<std::string> answers;
    // The lines of its own, not the log's "== listening on".
    const std::regex listening("\nlistening on (\\S+):(\\d+)(?=\n)");
    const size_t listeners = std::count(c.args.begin(), c.args.end(), std::string("--listen"));
    printer.ReadUntil(std::regex("(?:\nlistening on [^]*?){" + std::to_string(listeners) + "}\n"));
    const std::string text = printer.Text();
    for (std::sregex_iterator m(text.begin(), text.end(), listening), end; m != end; ++m) {
      // "_", the text and NUL; a serial of its own has 14 characters.
      const size_t size = (c.serial ? std::string(c.serial).size() : 14) + 2;
      const std::string answer = Peer::Tcp(std::stoi((*m)[2]), (*m)[1]).Ask("\x1DI\x44", size);
      if (c.serial) {
        EXPECT_EQ(answer, "_"s + c.serial + '\0') << text;
      }
      answers.insert(answer);
    }
    EXPECT_EQ(answers.size(), c.serial ? 1 : listeners) << text;
  }
}

TEST(PrinterListeners, SeveralListenersNeedHeadless) {
  PrinterProcess printer({"--listen", "127.0.0.10:0", "--listen", "127.0.0.11:0"});
  EXPECT_EQ(printer.Wait(), 2);
}
}  // namespace

// Out of descriptors, the printer cannot take a connection: it says which
// limit to raise instead of leaving its clients to wonder.
TEST(Listeners, OutOfDescriptorsTheLogNamesTheLimit) {
  vptest::PrinterProcess printer(
      {"--nofile=32:32", "--", PRINTSET_PRINTER_BINARY, "--headless", "--listen", "127.0.0.1:0"}, {},
      "/usr/bin/prlimit");
  const std::smatch port = printer.ReadUntil(std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\\n"));
  ASSERT_FALSE(port.empty()) << printer.Text();
  std::vector<FileDescriptorOf> clients;
  for (int i = 0; i < 48; ++i) clients.emplace_back(std::stoi(port[1].str()));
  EXPECT_FALSE(printer
                   .ReadUntil(std::regex("cannot take a connection: Too many open files; raise the limit of "
                                         "open files \\(ulimit -n, now 32\\)"))
                   .empty())
      << printer.Text();
}
