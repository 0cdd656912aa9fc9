// printset-printer: a receipt printer that lives on this machine. It takes
// bytes on a TCP port, on a pseudo-terminal or from a file, decodes every
// command, keeps the printer's state and prints onto a paper roll.
#include <arpa/inet.h>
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
// Built at startup from StateNameList and kControlLineHelp, so the help lists the state names and
// control lines the program accepts. Usage prints it after every argument error, and --help prints
// it alone on standard output.
const std::string kUsage =
    "usage: printset-printer [options]\n"
    "  --listen ADDR:PORT   take jobs on TCP (default 127.0.0.1:9100 when no other\n"
    "                       endpoint is given; port 0 takes a free port); given\n"
    "                       several times (with --headless), each is a printer of\n"
    "                       its own: log lines start [ADDR:PORT], --out has a\n"
    "                       folder ADDR_PORT for it; each listener's GS I 68\n"
    "                       answers VP and its address and port in hex unless\n"
    "                       --serial is given\n"
    "  --pty                create a pseudo-terminal to use as a serial port (the\n"
    "                       first listener's printer, as --decode)\n"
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

// Never returns, so callers need no value after it. The status is 2, while main returns 1 when
// startup fails.
[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "printset-printer: %s\n%s", problem.c_str(), kUsage.c_str());
  std::exit(2);
}

// Only whole decimal text passes. Empty text, trailing characters (such as "12x", which stops at
// 'x'), a long out of range (errno set) and a value outside min to max all end in Usage.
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
    // For the last name find gives npos, and substr with that length takes the rest of the text.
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
  // Bytes above 0x7E, UTF-8 among them, fail one test or the other, whether char is signed or not.
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (text.empty() || text.size() > kMaxIdentityText || !printable)
    Usage(std::string(what) + " takes 1 to 80 printable ASCII characters");
  return text;
}

// Headless: control lines on standard input until SIGINT or SIGTERM.
int RunHeadless(const std::vector<NamedPrinter>& printers, const sigset_t& stopSignals) {
  // This works because main blocked these signals before any thread started. They wait for this
  // descriptor instead of ending the process.
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  bool input = true;
  std::string pending;
  for (;;) {
    // Once input has ended its slot is -1, which poll ignores, so only a stop signal wakes the
    // loop.
    pollfd p[2] = {{stopFd, POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    // A stop signal ends the run with status 0, even while input waits. The signal itself is never
    // read.
    if (p[0].revents) return 0;
    if (!p[1].revents) continue;
    char chunk[4096];
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At the end of input, or on a read error, no more reads are made. The added newline still
    // runs a last line that had no newline of its own.
    if (n <= 0) {
      input = false;  // no more control lines; run on until stopped
      pending += '\n';
    } else {
      pending.append(chunk, static_cast<size_t>(n));
    }
    // Each complete line is run against the printers, and a problem is reported without stopping
    // the loop. Erasing after each line keeps a partial line at the front for the next read.
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      if (const auto problem = RunControlLine(printers, std::string_view(pending).substr(0, nl)))
        std::fprintf(stderr, "printset-printer: %s\n", problem->c_str());
    // No control line is this long: what has no end is dropped.
    if (pending.size() > sizeof chunk) {
      // The dropped text had no newline in more than 4096 bytes. Whatever follows up to the next
      // newline is then taken as a line of its own.
      std::fprintf(stderr, "printset-printer: control line too long, dropped\n");
      pending.clear();
    }
  }
}

// Later options overwrite earlier ones, except --listen, which adds a listener each time. `serial`
// lets main keep a --serial value instead of replacing it with each listener's own.
struct Args {
  std::vector<std::string> listen;
  bool pty = false;
  bool pace = false;
  std::optional<std::string> decode;
  std::optional<std::string> out;
  bool headless = false;
  bool serial = false;  // --serial given
  PrinterOptions printer;
};

Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and skips over it. An option given last, with
    // no value, ends in Usage.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--listen") {
      a.listen.emplace_back(value());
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
      a.serial = true;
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
  // The default listener is added only when nothing else takes bytes. A run with --decode alone
  // opens no socket.
  if (a.listen.empty() && !a.pty && !a.decode) a.listen.emplace_back("127.0.0.1:9100");
  if (a.listen.size() > 1 && !a.headless)
    Usage("several --listen need --headless: a window shows one printer");
  return a;
}

// "VP7F00000A238C" for 127.0.0.10:9100: a serial number no other listener has.
std::string ListenerSerial(const TcpListener& listener) {
  // ntohl puts the first octet in the leading hex digits. "VP", eight digits, four digits and NUL
  // take 15 of the 16 bytes.
  in_addr address{};
  inet_pton(AF_INET, listener.Address().c_str(), &address);
  char serial[16];
  std::snprintf(serial, sizeof serial, "VP%08X%04X", ntohl(address.s_addr),
                static_cast<unsigned>(listener.Port()));
  return serial;
}

// A printer and where it takes its jobs.
struct Printer {
  // `tcp` is declared after `printer`, so it is destroyed first, while the printer it was given
  // still exists.
  std::unique_ptr<VirtualPrinter> printer;
  std::unique_ptr<TcpEndpoint> tcp;
  std::string name;  // its listener's, "127.0.0.10:9100"; empty without one
};
}  // namespace

int main(int argc, char** argv) {
  // Parsing comes before any Qt object, so Usage and --help exit before a display is sought.
  const Args args = Parse(argc, argv);
  // Qt's own notes (a missing runtime folder) would mix into the log.
  if (const char* debug = std::getenv("PRINTSET_DEBUG"); !debug || std::string(debug) != "1")
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
      }
    });
  // With line buffering, each log line reaches a pipe or file as soon as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Ctrl+C and SIGTERM end a headless run on the main thread; the
  // endpoint threads must not take them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the application and endpoint threads exist, so every thread started later
  // inherits the mask and only signalfd sees these signals.
  if (args.headless) pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that closes mid-reply would otherwise end the process on the next write. With SIGPIPE
  // ignored, that write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  // Run in the background of a shell, reading the terminal would stop the
  // printer; ignored, the read fails and only the control lines end.
  if (args.headless) signal(SIGTTIN, SIG_IGN);

  // Declared before the printers, so it outlives their font drawing. A headless run needs only the
  // GUI module, and the window needs widgets.
  std::unique_ptr<QGuiApplication> app;
  if (args.headless) {
    // Fonts for the Chinese characters, and no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform is set before construction, so no display is looked for.
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
  }

  // The sockets first: a listener's printer is named after the port it got.
  std::vector<TcpListener> listeners;
  try {
    for (const std::string& listen : args.listen) {
      std::string address;
      int port = 0;
      if (!ParseListenAddress(listen, address, port)) Usage("--listen takes ADDR:PORT, e.g. 127.0.0.1:9100");
      // A listener that cannot be set up throws, and the run ends with status 1.
      listeners.emplace_back(address, port);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "printset-printer: %s\n", e.what());
    return 1;
  }

  // Each listener is a printer of its own when there are several; one
  // listener shares its printer with the pty and the file.
  const bool several = listeners.size() > 1;
  // One shape cache each, shared by every printer, so a character is drawn once however many
  // printers print it.
  const Model::HanziShapes hanzi = DesktopHanziShapes();
  const Model::GlyphShapes glyphs = DesktopGlyphShapes();
  // There is at least one printer even without a listener, for --pty and --decode.
  std::vector<Printer> printers(std::max<size_t>(listeners.size(), 1));
  for (size_t i = 0; i < printers.size(); ++i) {
    Printer& p = printers[i];
    // Each printer starts from its own copy of the options, so the changes below stay its own.
    PrinterOptions options = args.printer;
    if (args.headless) {
      // Nobody looks back: the log goes out as it is made, the paper as
      // pages.
      options.logLines = 64;
      options.keepCutPaper = false;
    }
    // Each listener's printer answers a serial of its own, so that printers
    // started one by one are told apart as real ones are.
    if (!args.serial && i < listeners.size()) options.identity.serial = ListenerSerial(listeners[i]);
    if (several) {
      p.name = listeners[i].Name();
      // Half a metre of uncut paper each; a longer piece goes out in parts.
      options.rollRows = std::min(options.rollRows, 4000);
    } else if (!listeners.empty()) {
      p.name = listeners[0].Name();
    }
    p.printer = std::make_unique<VirtualPrinter>(options);
    VirtualPrinter& printer = *p.printer;
    printer.SetHanziShapes(hanzi);
    printer.SetGlyphShapes(glyphs);
    if (args.headless) {
      // The log prefix is used only with several listeners; a single printer's lines are left
      // bare.
      const std::string prefix = several ? "[" + p.name + "] " : "";
      printer.SetLogSink(
          [prefix](const std::string& line) { std::printf("%s%s\n", prefix.c_str(), line.c_str()); });
    }
    if (args.out) {
      QString dir = QString::fromStdString(*args.out);
      if (several)
        dir +=
            "/" + QString::fromStdString(listeners[i].Address()) + "_" + QString::number(listeners[i].Port());
      // mkpath also succeeds when the folder already exists. A failure ends the run through Usage,
      // with status 2.
      if (!QDir().mkpath(dir)) Usage("cannot create " + dir.toStdString());
      printer.SetPageSink([dir](const Bitmap& page, int number, bool) {
        // Page 7 becomes page-0007.png. Numbers past 9999 simply take more digits.
        const QString path = dir + QString("/page-%1.png").arg(number, 4, 10, QChar('0'));
        return WritePng(page, path) ? "wrote " + path.toStdString() : "could not write " + path.toStdString();
      });
    }
  }
  // This printer takes --decode, --pty and the window. With one listener, it also takes that
  // listener's jobs.
  VirtualPrinter& first = *printers.front().printer;

  std::unique_ptr<PtyEndpoint> pty;
  QStringList where;
  try {
    // The file is decoded on this thread before any endpoint starts. A failure ends the run with
    // status 1.
    if (args.decode) DecodeFile(first, *args.decode);
    for (size_t i = 0; i < listeners.size(); ++i) {
      // The name is read here, before the listener is moved into its endpoint.
      const std::string name = listeners[i].Name();
      printers[i].tcp = std::make_unique<TcpEndpoint>(*printers[i].printer, std::move(listeners[i]));
      std::printf("listening on %s\n", name.c_str());
      where << QString("TCP %1").arg(QString::fromStdString(name));
    }
    if (args.pty) {
      // --pace reaches only this endpoint; without --pty it has no effect.
      pty = std::make_unique<PtyEndpoint>(first, PtyOptions{args.pace});
      std::printf("serial port %s\n", pty->Path().c_str());
      where << QString::fromStdString(pty->Path());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "printset-printer: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);

  if (args.headless) {
    // A headless run with only --decode ends with status 0 once the file has been decoded.
    if (listeners.empty() && !pty) return 0;
    std::vector<NamedPrinter> named;
    // Names are empty without a listener. With one listener, it is that listener's name.
    for (const Printer& p : printers) named.push_back({p.name, p.printer.get()});
    return RunHeadless(named, stopSignals);
  }
  // The window's title names the decoded file only when there is no TCP or pty endpoint.
  if (where.isEmpty() && args.decode) where << QString::fromStdString(*args.decode);
  PrinterWindow window(first, where.join(", "));
  window.show();
  // The event loop runs until the window closes. On return, locals go in reverse order: the
  // window, the pty, the printers with their TCP endpoints, and the application last.
  return app->exec();
}
