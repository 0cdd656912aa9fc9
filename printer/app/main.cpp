// printset-printer: a receipt printer that lives on this machine. It takes
// bytes on a TCP port, on a pseudo-terminal or from a file, decodes every
// command, keeps the printer's state and prints onto a paper roll.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer/app/hanzi_shapes.h"
#include "printer/app/png.h"
#include "printer/app/window.h"
#include "printer/endpoints.h"

using namespace printset::vprinter;

namespace {
const std::string kUsage =
    "usage: printset-printer [options]\n"
    "  --listen ADDR:PORT   take jobs on TCP (default 127.0.0.1:9100 when no other\n"
    "                       endpoint is given; port 0 takes a free port)\n"
    "  --pty                create a pseudo-terminal to use as a serial port\n"
    "  --pace               on the pty, take bytes at the line's speed (XON/XOFF)\n"
    "  --decode FILE        decode a captured byte file as one job\n"
    "  --out DIR            write the paper as PNG at each cut and job end\n"
    "  --width DOTS         paper width in dots (default 576, 80 mm)\n"
    "  --kanji on|off       Chinese (double-byte GBK) mode at power-on and ESC @\n"
    "                       (default on; off: bytes 80-FF print from the code page)\n"
    "  --code-page N        the code page (ESC t) at power-on and ESC @ (default 0)\n"
    "  --state NAME[,NAME]  the state it starts in (default online):\n"
    "                       " +
    StateNameList() +
    "\n"
    "  --recover-after MS   a recoverable error ends by itself after MS (default\n"
    "                       20000; 0: only DLE ENQ 1 or 2, or the operator)\n"
    "  --reply-delay MS     wait before each status answer (default 0)\n"
    "  --idle-timeout SECONDS  close a TCP connection that sends nothing for so\n"
    "                       long (default 60; 0: never)\n"
    "  --model-id N, --type-id N, --firmware-id N\n"
    "                       what GS I 1, 2 and 3 answer (0-255)\n"
    "  --firmware TEXT, --maker TEXT, --model-name TEXT, --serial TEXT\n"
    "                       what GS I 65, 66, 67 and 68 answer\n"
    "  --headless           no window; the command log goes to standard output\n"
    "\n"
    "While not ready (offline, cover open, paper end, an error) it prints nothing:\n"
    "what comes waits and prints once it is ready again. Status (DLE EOT, ESC v),\n"
    "identity (GS I), GS a and DLE ENQ are answered at once, except when silent.\n"
    "\n" +
    kControlLineHelp +
    "\nexample: a printer whose cover opens, then closes again\n"
    "  (echo state cover-open; sleep 5; echo state online; cat) |\n"
    "    printset-printer --headless --listen 127.0.0.1:9100\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "printset-printer: %s\n%s", problem.c_str(), kUsage.c_str());
  std::exit(2);
}

int Number(const char* text, int min, int max, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || errno || v < min || v > max)
    Usage(std::string(what) + " must be a number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int>(v);
}

// "cover-open,paper-near-end"
Conditions States(const std::string& text) {
  Conditions c;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma - from);
    const auto s = ParseStateName(name);
    if (!s) Usage("--state takes " + StateNameList() + " (several joined by commas), not \"" + name + "\"");
    c.Set(*s, true);
    if (comma == std::string::npos) return c;
    from = comma + 1;
  }
}

// A GS I text reply ends with NUL, and a host reads at most 80 bytes.
std::string IdentityText(const std::string& text, const char* what) {
  constexpr size_t kMaxIdentityText = 80;
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (text.empty() || text.size() > kMaxIdentityText || !printable)
    Usage(std::string(what) + " takes 1 to 80 printable ASCII characters");
  return text;
}

// Headless: control lines on standard input until SIGINT or SIGTERM.
int RunHeadless(VirtualPrinter& printer, const sigset_t& stopSignals) {
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  bool input = true;
  std::string pending;
  for (;;) {
    pollfd p[2] = {{stopFd, POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (p[0].revents) return 0;
    if (!p[1].revents) continue;
    char chunk[4096];
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      input = false;  // no more control lines; run on until stopped
      pending += '\n';
    } else {
      pending.append(chunk, static_cast<size_t>(n));
    }
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      if (const auto problem = RunControlLine(printer, std::string_view(pending).substr(0, nl)))
        std::fprintf(stderr, "printset-printer: %s\n", problem->c_str());
    // No control line is this long: what has no end is dropped.
    if (pending.size() > sizeof chunk) {
      std::fprintf(stderr, "printset-printer: control line too long, dropped\n");
      pending.clear();
    }
  }
}

struct Args {
  std::optional<std::string> listen;
  bool pty = false;
  bool pace = false;
  std::optional<std::string> decode;
  std::optional<std::string> out;
  bool headless = false;
  PrinterOptions printer;
};

Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--listen") {
      a.listen = value();
    } else if (arg == "--pty") {
      a.pty = true;
    } else if (arg == "--pace") {
      a.pace = true;
    } else if (arg == "--decode") {
      a.decode = value();
    } else if (arg == "--out") {
      a.out = value();
    } else if (arg == "--width") {
      a.printer.width = Number(value(), 8, 4096, "--width");
    } else if (arg == "--kanji") {
      const std::string v = value();
      if (v != "on" && v != "off") Usage("--kanji takes on or off");
      a.printer.kanji = v == "on";
    } else if (arg == "--code-page") {
      a.printer.codePage = Number(value(), 0, 255, "--code-page");
    } else if (arg == "--state") {
      a.printer.state = States(value());
    } else if (arg == "--recover-after") {
      a.printer.recoverAfterMs = Number(value(), 0, 3600000, "--recover-after");
    } else if (arg == "--model-id") {
      a.printer.identity.modelId = Number(value(), 0, 255, "--model-id");
    } else if (arg == "--type-id") {
      a.printer.identity.typeId = Number(value(), 0, 255, "--type-id");
    } else if (arg == "--firmware-id") {
      a.printer.identity.firmwareId = Number(value(), 0, 255, "--firmware-id");
    } else if (arg == "--firmware") {
      a.printer.identity.firmware = IdentityText(value(), "--firmware");
    } else if (arg == "--maker") {
      a.printer.identity.maker = IdentityText(value(), "--maker");
    } else if (arg == "--model-name") {
      a.printer.identity.modelName = IdentityText(value(), "--model-name");
    } else if (arg == "--serial") {
      a.printer.identity.serial = IdentityText(value(), "--serial");
    } else if (arg == "--reply-delay") {
      a.printer.replyDelayMs = Number(value(), 0, 60000, "--reply-delay");
    } else if (arg == "--idle-timeout") {
      a.printer.idleTimeoutS = Number(value(), 0, 86400, "--idle-timeout");
    } else if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.c_str(), stdout);
      std::exit(0);
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (!a.listen && !a.pty && !a.decode) a.listen = "127.0.0.1:9100";
  return a;
}
}  // namespace

int main(int argc, char** argv) {
  const Args args = Parse(argc, argv);
  // Qt's own notes (a missing runtime folder) would mix into the log.
  if (const char* debug = std::getenv("PRINTSET_DEBUG"); !debug || std::string(debug) != "1")
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
      }
    });
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Ctrl+C and SIGTERM end a headless run on the main thread; the
  // endpoint threads must not take them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  if (args.headless) pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Run in the background of a shell, reading the terminal would stop the
  // printer; ignored, the read fails and only the control lines end.
  if (args.headless) signal(SIGTTIN, SIG_IGN);

  std::unique_ptr<QGuiApplication> app;
  if (args.headless) {
    // Fonts for the Chinese characters, and no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
  }

  VirtualPrinter printer(args.printer);
  printer.SetHanziShapes(DesktopHanziShapes());
  printer.SetGlyphShapes(DesktopGlyphShapes());
  if (args.headless) {
    // What was logged before the sink, such as the state it starts in.
    for (const std::string& line : printer.LogFrom(0, nullptr)) std::printf("%s\n", line.c_str());
    printer.SetLogSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  }
  if (args.out) {
    if (!QDir().mkpath(QString::fromStdString(*args.out))) Usage("cannot create " + *args.out);
    printer.SetPageSink([dir = QString::fromStdString(*args.out)](const Bitmap& page, int number, bool) {
      const QString path = dir + QString("/page-%1.png").arg(number, 4, 10, QChar('0'));
      return WritePng(page, path) ? "wrote " + path.toStdString() : "could not write " + path.toStdString();
    });
  }

  std::unique_ptr<TcpEndpoint> tcp;
  std::unique_ptr<PtyEndpoint> pty;
  QStringList where;
  try {
    if (args.decode) DecodeFile(printer, *args.decode);
    if (args.listen) {
      std::string address;
      int port = 0;
      if (!ParseListenAddress(*args.listen, address, port))
        Usage("--listen takes ADDR:PORT, e.g. 127.0.0.1:9100");
      tcp = std::make_unique<TcpEndpoint>(printer, address, port);
      std::printf("listening on %s:%d\n", address.c_str(), tcp->Port());
      where << QString("TCP %1:%2").arg(QString::fromStdString(address)).arg(tcp->Port());
    }
    if (args.pty) {
      pty = std::make_unique<PtyEndpoint>(printer, PtyOptions{args.pace});
      std::printf("serial port %s\n", pty->Path().c_str());
      where << QString::fromStdString(pty->Path());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "printset-printer: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);

  if (args.headless) return tcp || pty ? RunHeadless(printer, stopSignals) : 0;
  if (where.isEmpty() && args.decode) where << QString::fromStdString(*args.decode);
  PrinterWindow window(printer, where.join(", "));
  window.show();
  return app->exec();
}
