// printset --script run as a separate process: what each line sends, and
// how lines that cannot run, boxes and exit codes show.
#include "tests/script/script_fixture.h"
#include "tests/support/named.h"

// The comment line and the blank line run nothing. The script's choices are compared with a click
// path that picks item 1 of Autocb and clicks Button6, and the bytes must be equal.
TEST_F(ScriptTest, PrintSpeedOnCOM3At9600LikeTheClick) {
  PtyPair printer;
  const ScriptRun run = RunScript(
      "# 300 mm/s on COM3 at 9600\n"
      "select Form1.dk COM3\n"
      "select Form1.sd 9600\n"
      "select Form1.Autocb 300mm/s\n"
      "\n"
      "click Form1.Button6\n",
      {"PRINTSET_COM3=" + printer.SlavePath()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string clicked = Clicked([](Windows& w) {
    Named<TComboBox>(*w.Form1, "Autocb")->PickItem(1);
    Named<QPushButton>(*w.Form1, "Button6")->click();
  });
  // Read stops at the clicked length or after 2 s, so a short or missing send shows up as a dump
  // mismatch rather than a hang.
  EXPECT_EQ(HexDump(printer.Read(2000ms, clicked.size())), HexDump(clicked));
  // The pseudo-terminal's settings show that the 9600 selected in the script reached the line
  // itself.
  const termios t = printer.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&t), B9600);
}

TEST_F(ScriptTest, ParameterCommandAndMechanismTestOnLPT1) {
  ScriptRun run = RunScript("tick Form1.CheckBox1\nselect Form1.dc Dark\nclick Form1.sdb\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string density = ReadFile(lpt1_);
  EXPECT_EQ(density, Clicked([](Windows& w) {
              w.Form1->findChild<QCheckBox*>("CheckBox1")->click();
              w.Form1->findChild<TComboBox*>("dc")->PickItem(2);
              Button(w.Form1.get(), "sdb")->click();
            }));
  // Requiring non-empty output keeps the comparison above from passing on two empty sends.
  EXPECT_FALSE(density.empty());

  run = RunScript("tick Form1.zxck\ntype Form1.Edit2 0\ntype Form1.Edit3 0\nclick Form1.Button2\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string mechanism = ReadFile(lpt1_);
  // The mechanism test with both edits at 0 comes to 51 bytes.
  EXPECT_EQ(mechanism.size(), 51u);
  EXPECT_EQ(mechanism, Clicked([](Windows& w) {
              w.Form1->findChild<QCheckBox*>("zxck")->click();
              w.Form1->findChild<QLineEdit*>("Edit2")->setText("0");
              w.Form1->findChild<QLineEdit*>("Edit3")->setText("0");
              Button(w.Form1.get(), "Button2")->click();
            }));
}

// A hand-built bitmap goes through the file prompt and out over TCP. It must match what the clicks
// send onto LPT1, so the bytes do not depend on the channel.
TEST_F(ScriptTest, NvLogoDownloadOfAChosenBitmapOverTcp) {
  const fs::path bitmap = dir_ / "logo.bmp";
  {
    // 8 × 2, 24-bit: one black dot at the top left, the rest white.
    std::string bmp = "BM";
    // BMP fields are little-endian, so each value is pushed low byte first.
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp.push_back(char(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
      bmp.push_back(char(v));
      bmp.push_back(char(v >> 8));
    };
    // File header: a total size of 54 header bytes plus 48 pixel bytes, a reserved zero, and pixel
    // data starting at offset 54.
    put32(54 + 48);
    put32(0);
    put32(54);
    // Info header: its own size of 40, width 8, height 2, one plane, 24 bits per pixel, no
    // compression, 48 image bytes, the two resolution fields in pixels per metre, and zero palette
    // counts.
    put32(40);
    put32(8);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(48);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // Each row is 8 × 3 = 24 bytes, already a multiple of 4, so no padding is needed. Rows are
    // stored bottom first, so row 1 at x 0 is the top-left dot, written black.
    for (int row = 0; row < 2; ++row)  // bottom row first
      for (int x = 0; x < 8; ++x)
        bmp.append(row == 1 && x == 0 ? std::string(3, '\0') : std::string(3, '\xFF'));
    std::ofstream(bitmap, std::ios::binary) << bmp;
  }
  TcpListener printer;
  const ScriptRun run = RunScript("type Form1.IPE 127.0.0.1\nselect Form1.dk Ethernet\nfile " +
                                      bitmap.string() + "\nclick nvf.BitBtn1\nclick nvf.Button2\n",
                                  {"PRINTSET_NET_PORT=" + std::to_string(printer.Port())});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Waiting for one closed connection means the child has finished its send before the bytes are
  // compared.
  ASSERT_TRUE(printer.WaitForClosed(1, 5000ms));
  const std::string clicked = Clicked([&](Windows& w) {
    RecordingDialogs answers;
    // The bitmap path is queued as the answer to the file prompt that BitBtn1 raises, matching the
    // script's file line.
    answers.fileAnswers.push_back(bitmap.string());
    Button(w.nvf.get(), "BitBtn1")->click();
    Button(w.nvf.get(), "Button2")->click();
  });
  EXPECT_FALSE(clicked.empty());
  EXPECT_EQ(HexDump(printer.AllReceived()), HexDump(clicked));
  // A successful download also shows an information box, written as a line on standard output.
  EXPECT_NE(run.out.find("information: "), std::string::npos) << run.out;
}

TEST_F(ScriptTest, BlackMarkOffsetAndLedAmount) {
  ScriptRun run = RunScript("type bmf.Edit1 10\nclick bmf.Button2\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(lpt1_), Clicked([](Windows& w) {
              Named<QLineEdit>(*w.bmf, "Edit1")->setText("10");
              Button(w.bmf.get(), "Button2")->click();
            }));
  run = RunScript("type ledf.Edit1 8.88\nclick ledf.Button4\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string led = ReadFile(lpt1_);
  EXPECT_EQ(led, Clicked([](Windows& w) {
              Named<QLineEdit>(*w.ledf, "Edit1")->setText("8.88");
              Button(w.ledf.get(), "Button4")->click();
            }));
  // The LED amount must appear in the bytes as its own text, 8.88.
  EXPECT_NE(led.find("8.88"), std::string::npos);
}

TEST_F(ScriptTest, StatusCheckPrintsItsVerdict) {
  // 0x12 is the reply that the in-process status test turns into the online verdict, returned for
  // every 3-byte query.
  SimulatedPrinter printer(3, Always('\x12'));
  const ScriptRun run =
      RunScript("select Form1.dk COM1\nselect Form1.sd 9600\nclick Form2.Button2\nprint Form2.Label2\n",
                {"PRINTSET_COM1=" + printer.SlavePath()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // rfind at position 0 checks that out begins with the Label2 line. The label's text carries the
  // #008000 colour.
  EXPECT_EQ(run.out.rfind("Form2.Label2: ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("#008000"), std::string::npos) << run.out;
  // Five copies of the 3-byte query, because the status check asks five times.
  EXPECT_EQ(HexDump(printer.Received()), "10 04 01 10 04 01 10 04 01 10 04 01 10 04 01");
}

TEST_F(ScriptTest, LinesThatCannotRunEndTheRunWithCode2AndSendNothing) {
  struct Case {
    const char* script;
    const char* reason;
  } cases[] = {
      {"click Form1.Nothing\nclick Form1.Button6\n", "script:1: unknown control 'Form1.Nothing'"},
      {"select Form1.dk COM9\nclick Form1.Button6\n", "script:1: 'Form1.dk' has no item 'COM9'"},
      {"# the H print is off until its panel is ticked\nclick Form1.ph\nclick Form1.Button6\n",
       "script:2: 'Form1.ph' is disabled"},
      {"press Form1.Button6\n", "script:1: unknown command 'press'"},
  };
  // Comment lines count in the numbering, so the ph case fails at script:2. In each case the
  // later, valid lines are not sent either, so LPT1 stays at zero bytes.
  for (const auto& c : cases) {
    const ScriptRun run = RunScript(c.script);
    EXPECT_EQ(run.exitCode, 2) << c.script;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(lpt1_), 0u) << c.script;
  }
  // With scriptFile false, no file is written and missing.txt is passed, so the script cannot be
  // read and the exit code is 2.
  const ScriptRun missing = RunScript("", {}, false);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(ScriptTest, ErrorBoxesBecomeLinesAndTheScriptGoesOn) {
  // LPT2 points at a nonexistent path in the fixture, so its send raises a File not found box.
  // That becomes an error line, the script goes on, LPT1 still receives the twelve bytes, and the
  // exit code is 1.
  const ScriptRun run =
      RunScript("select Form1.dk LPT2\nclick Form1.Button6\nselect Form1.dk LPT1\nclick Form1.Button6\n");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "error: File not found.\n");
  EXPECT_EQ(HexDump(ReadFile(lpt1_)), "1F 1B 1F 96 01 02 03 11 12 13 55 0D");
}

// A long send waits for its end before the next line; its progress shows
// only where someone watches standard error on a terminal.
TEST_F(ScriptTest, ALongSendShowsProgressOnATerminalOnly) {
  const std::string script = "select Form1.dk COM3\nclick Form1.Button2\nprint Form1.dk\n";
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "standard error on a terminal" : "standard error to a file");
    PtyPair line;
    PacedReader printer(line, 4000);
    PtyPair console;
    const ScriptRun run =
        RunScript(script, {"PRINTSET_COM3=" + line.SlavePath()}, true, terminal ? console.SlavePath() : "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Form1.dk: COM3\n");
    printer.SetRate(0);
    // Button2's send on COM3 is 23463 bytes.
    EXPECT_EQ(printer.WaitFor(23463, 10s).size(), 23463u) << "every byte before the script went on";
    const std::string err = terminal ? console.Read(2s) : run.err;
    // The progress text must appear in the terminal pass and never in the file pass.
    EXPECT_EQ(err.find("of 23463 bytes sent") != std::string::npos, terminal) << err;
  }
}

// 0: all ran, no box told of a problem; 1: one did, and the rest still ran
// (or not, with --stop-on-error); 2: a line could not run.
TEST_F(ScriptTest, ExitStatusSaysWhetherAnythingWentWrong) {
  // The dump of the print speed send. Each case compares LPT1 with it to tell whether the last
  // Button6 line ran.
  const std::string speed = "1F 1B 1F 96 01 02 03 11 12 13 55 0D";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    bool sent;  // the last line's print speed reached LPT1
  } cases[] = {
      {"clean", "click Form1.Button6\n", {}, 0, "", true},
      {"error box",
       "select Form1.dk LPT2\nclick Form1.Button6\nselect Form1.dk LPT1\nclick Form1.Button6\n",
       {},
       1,
       "error: File not found.\n",
       true},
      {"notice", "type Form1.dk\nclick Form1.ph\n", {}, 2, "", false},
      {"Connect error",
       "select Form1.dk Ethernet\ntype Form1.IPE 127.0.0.1\nclick Form1.Button6\nselect Form1.dk LPT1\nclick "
       "Form1.Button6\n",
       {},
       1,
       "information: Connect error\n",
       true},
      {"stop on error",
       "select Form1.dk LPT2\nclick Form1.Button6\nselect Form1.dk LPT1\nclick Form1.Button6\n",
       {"--stop-on-error"},
       1,
       "error: File not found.\n",
       false},
      {"success boxes are no problem",
       "click Form1.Button6\nprint Form1.dk\n",
       {},
       0,
       "Form1.dk: LPT1\n",
       true},
  };
  // Every run is given a refused port, so the Ethernet case ends in a Connect error box that
  // counts as a problem, exit code 1. With --stop-on-error the line after the error box never
  // runs, so nothing reaches LPT1. Success boxes add nothing to out, which holds only the print
  // line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // LPT1 is emptied for each case, so the sent check judges only this case's output.
    std::ofstream(lpt1_, std::ios::trunc).flush();
    const ScriptRun run = RunScript(
        c.script, {"PRINTSET_NET_PORT=" + std::to_string(TcpListener::RefusedPort())}, true, "", c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Cases that exit with code 2 are not checked on out.
    if (c.exitCode != 2) {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(HexDump(ReadFile(lpt1_)) == speed, c.sent);
  }
}

TEST_F(ScriptTest, LinesAreStrict) {
  struct Case {
    const char* name;
    std::string script;
    int exitCode;
    std::string outOrReason;
  } cases[] = {
      {"a short address", "type Form1.IPE 10.0.0\n", 2, "script:1: '10.0.0' is not an IPv4 address"},
      {"letters for an address", "type Form1.IPE abc\n", 2, "script:1: 'abc' is not an IPv4 address"},
      {"an octet over 255", "type Form1.IPE 10.0.0.256\n", 2,
       "script:1: '10.0.0.256' is not an IPv4 address"},
      {"extra words", "click bmf.Button6 please twice\n", 2,
       "script:1: extra words after 'bmf.Button6': 'please twice'"},
      {"a text longer than the edit takes", "type ledf.Edit1 1234567890\n", 2,
       "script:1: 'ledf.Edit1' takes at most 9 characters, not '1234567890'"},
      {"a comment after the words", "type ledf.Edit1 12 # amount\nprint ledf.Edit1\n", 0, "ledf.Edit1: 12\n"},
      {"tabs between words", "select\tForm1.dk\tCOM3\nprint Form1.dk\n", 0, "Form1.dk: COM3\n"},
      {"a byte-order mark and CR line ends", "\xEF\xBB\xBFselect Form1.dk COM2\rprint Form1.dk\r", 0,
       "Form1.dk: COM2\n"},
      {"CRLF line ends", "select Form1.dk COM4\r\nprint Form1.dk\r\n", 0, "Form1.dk: COM4\n"},
      {"the main window's close ends the script", "click Form1.Button7\nclick Form1.Button6\n", 0, ""},
  };
  // Every case leaves LPT1 empty: the failing lines stop before sending, and the Button7 case
  // closes the main window, which ends the script before Button6. ledf.Edit1 takes at most 9
  // characters, so the 10-digit text is refused. A # after the words starts a comment, and tabs, a
  // byte-order mark, CR and CRLF are all accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(lpt1_, std::ios::trunc).flush();
    const ScriptRun run = RunScript(c.script);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode == 2)
      EXPECT_NE(run.err.find(c.outOrReason), std::string::npos) << run.err;
    else
      EXPECT_EQ(run.out, c.outOrReason);
    EXPECT_EQ(fs::file_size(lpt1_), 0u) << "nothing is sent";
  }
  // Passing the temp directory itself as the script path fails with code 2.
  const ScriptRun directory = RunScript("", {}, true, "", {}, dir_.string());
  EXPECT_EQ(directory.exitCode, 2);
  EXPECT_NE(directory.err.find("is a directory"), std::string::npos) << directory.err;
}

// A mistyped variable must not send elsewhere; Qt's own notes stay out of
// the output unless asked for.
TEST_F(ScriptTest, TheEnvironmentIsCheckedAtStart) {
  // Each malformed or empty PRINTSET_ value stops the run with code 2 and a "printset: PRINTSET_"
  // message before Button6 sends anything. The port cases include 0 and 70000, which is beyond the
  // 65535 a TCP port can hold.
  for (const char* bad : {"PRINTSET_NET_PORT=abc", "PRINTSET_NET_PORT=0", "PRINTSET_NET_PORT=70000",
                          "PRINTSET_NET_PORT=9100x", "PRINTSET_COM3="}) {
    SCOPED_TRACE(bad);
    const ScriptRun run = RunScript("click Form1.Button6\n", {bad});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("printset: PRINTSET_"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(lpt1_), 0u);
  }
  // With XDG_RUNTIME_DIR emptied, standard error stays empty by default and is non-empty only with
  // PRINTSET_DEBUG=1.
  const ScriptRun quiet = RunScript("click Form1.Button6\n", {"XDG_RUNTIME_DIR="});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  const ScriptRun debug = RunScript("click Form1.Button6\n", {"XDG_RUNTIME_DIR=", "PRINTSET_DEBUG=1"});
  EXPECT_EQ(debug.exitCode, 0);
  EXPECT_NE(debug.err, "");
}

// A script writer can see what a window holds and whether a window opened.
TEST_F(ScriptTest, ListShowsTheControlsAndWaitShownTheWindows) {
  // Listing Form1 shows it as not shown, yet its controls still run. The listing includes hidden
  // and disabled controls, a spinner's value with its range, and the action behind each button.
  // wait-shown Form2 succeeds after Button3 is clicked.
  const ScriptRun run =
      RunScript("list Form1\ntick Form1.CheckBox7\nclick Form1.Button3\nwait-shown Form2\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {"Form1 window not shown \"Print speed set program V1.0\"\n",
                           "Form1.dk box shown enabled \"LPT1\" items: "
                           "LPT1|LPT2|COM1|COM2|COM3|COM4|COM5|COM6|COM7|COM8|Ethernet\n",
                           "Form1.Button6 button shown enabled \"Set Print Speed\" action: print-speed\n",
                           "Form1.bpb button hidden disabled \"蜂鸣提示\" action: beeper\n",
                           "Form1.UpDown1 spinner hidden disabled \"3 (0 to 10)\"\n",
                           "Form1.IPE address shown enabled \"192.168.123.100\"\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;

  // bmf is never opened here, so waiting 200 ms fails with code 2 and a message that names the
  // window and the wait.
  const ScriptRun closed = RunScript("wait-shown bmf 200\n");
  EXPECT_EQ(closed.exitCode, 2);
  EXPECT_NE(closed.err.find("script:1: 'bmf' did not open within 200 ms"), std::string::npos) << closed.err;
}

// The JSON report is what a fleet job keeps as its audit log: every line of
// it is an object, every send and every box is in it.
TEST_F(ScriptTest, TheJsonReportRecordsEverySendAndBox) {
  const ScriptRun run =
      RunScript("click Form1.Button6\nselect Form1.dk LPT2\nclick Form1.Button6\nprint Form1.dk\n", {}, true,
                "", {"--report", "json"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::vector<QJsonObject> records;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    ASSERT_TRUE(doc.isObject()) << line;
    records.push_back(doc.object());
  }
  ASSERT_EQ(records.size(), 4u) << run.out;
  auto text = [](const QJsonObject& o, const char* key) { return o.value(key).toString().toStdString(); };
  EXPECT_EQ(text(records[0], "type"), "send");
  EXPECT_EQ(records[0].value("line").toInt(), 1);
  EXPECT_EQ(text(records[0], "control"), "Form1.Button6");
  EXPECT_EQ(text(records[0], "channel"), "parallel");
  // target is the mapped file behind LPT1 and port is its name, with 12 bytes planned and 12 sent,
  // the length of the print speed send.
  EXPECT_EQ(text(records[0], "target"), lpt1_.string());
  EXPECT_EQ(records[0].value("bytes").toInt(), 12);
  EXPECT_EQ(records[0].value("sent").toInt(), 12);
  EXPECT_EQ(text(records[0], "outcome"), "sent");
  EXPECT_EQ(text(records[0], "action"), "print-speed");
  EXPECT_EQ(text(records[0], "port"), "LPT1");

  EXPECT_EQ(text(records[1], "type"), "send");
  EXPECT_EQ(records[1].value("line").toInt(), 3);
  EXPECT_EQ(text(records[1], "target"), "/nonexistent/printset-test/LPT2");
  EXPECT_EQ(text(records[1], "outcome"), "error");
  // The record names the device in the system's words; the box keeps the window's text.
  EXPECT_EQ(text(records[1], "error"),
            "cannot open /nonexistent/printset-test/LPT2 (LPT2): No such file or directory");

  EXPECT_EQ(text(records[2], "type"), "box");
  EXPECT_EQ(text(records[2], "kind"), "error");
  EXPECT_EQ(text(records[2], "text"), "File not found.");
  EXPECT_EQ(records[2].value("line").toInt(), 3);

  // The print record holds LPT2, the item still selected after the failure.
  EXPECT_EQ(text(records[3], "type"), "print");
  EXPECT_EQ(text(records[3], "text"), "LPT2");
}
