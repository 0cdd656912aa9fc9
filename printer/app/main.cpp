// printset-printer: a receipt printer that lives on this machine. It takes
// bytes on a TCP port, on a pseudo-terminal or from a file, decodes every
// command, keeps the printer's state and prints onto a paper roll.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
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
const char* const kUsage =
    "usage: printset-printer [options]\n"
    "  --listen ADDR:PORT   take jobs on TCP (default 127.0.0.1:9100 when no other\n"
    "                       endpoint is given; port 0 takes a free port)\n"
    "  --pty                create a pseudo-terminal to use as a serial port\n"
    "  --pace               on the pty, take bytes at the line's speed (XON/XOFF)\n"
    "  --decode FILE        decode a captured byte file as one job\n"
    "  --out DIR            write the paper as PNG at each cut and job end\n"
    "  --width DOTS         paper width in dots (default 576, 80 mm)\n"
    "  --state online|offline|silent   status answers (default online)\n"
    "  --reply-delay MS     wait before each status answer (default 0)\n"
    "  --idle-timeout SECONDS  close a TCP connection that sends nothing for so\n"
    "                       long (default 60; 0: never)\n"
    "  --headless           no window; the command log goes to standard output\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "printset-printer: %s\n%s", problem.c_str(), kUsage);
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
    } else if (arg == "--state") {
      const std::string s = value();
      if (s == "online")
        a.printer.state = PrinterState::Online;
      else if (s == "offline")
        a.printer.state = PrinterState::Offline;
      else if (s == "silent")
        a.printer.state = PrinterState::Silent;
      else
        Usage("--state is online, offline or silent");
    } else if (arg == "--reply-delay") {
      a.printer.replyDelayMs = Number(value(), 0, 60000, "--reply-delay");
    } else if (arg == "--idle-timeout") {
      a.printer.idleTimeoutS = Number(value(), 0, 86400, "--idle-timeout");
    } else if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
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
  if (args.headless) printer.SetLogSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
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

  if (args.headless) {
    if (!tcp && !pty) return 0;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
  }
  if (where.isEmpty() && args.decode) where << QString::fromStdString(*args.decode);
  PrinterWindow window(printer, where.join(", "));
  window.show();
  return app->exec();
}
