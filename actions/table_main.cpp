// The main window's buttons: the print speed, the feature panels, the print
// and mechanism tests, and the panels that open a window.
#include "actions/table.h"
#include "commands/actions.h"
#include "commands/parameters.h"
#include "commands/speed.h"

namespace printset {

// Item codes are Switch enumerators, so builders cast the code back to Switch.
Parameter OnOffParameter(const char* name, const char* description, const char* defaultValue) {
  Parameter p{name, ParamKind::Choice, description};
  p.items = {{"on", static_cast<int>(Switch::On)}, {"off", static_cast<int>(Switch::Off)}};
  p.defaultValue = defaultValue;
  return p;
}

// The unit defaults to empty, so Allowed shows just "min to max".
Parameter IntegerParameter(const char* name, const char* description, int min, int max,
                           const char* defaultValue, const char* unit) {
  Parameter p{name, ParamKind::Integer, description};
  p.min = min;
  p.max = max;
  p.defaultValue = defaultValue;
  p.unit = unit;
  return p;
}

// Returns the row so it can be used in place; Kept::Working leaves writesNv false.
Action& Sets(Action& row, const char* setting, Kept kept) {
  row.setting = setting;
  row.writesNv = kept == Kept::Nv;
  return row;
}

namespace {
// A default of "off" lets the command line leave an unset flag out, and Flag reads it as false.
Parameter Flag(const char* name, const char* description) {
  Parameter p{name, ParamKind::Flag, description};
  p.defaultValue = "off";
  return p;
}

// The row gets no build function; its delivery only opens a window.
Action OpenWindow(const char* id, const char* description) {
  Action a{id, description};
  a.delivery = Delivery::OpenWindow;
  return a;
}
}  // namespace

// The rows are listed in the order AllActions and `printset actions` show them.
std::vector<Action> MainWindowActions() {
  std::vector<Action> rows;

  Parameter speed{"speed", ParamKind::Choice, "print speed"};
  speed.items = {{"250", static_cast<int>(PrintSpeed::Mm250)}, {"300", static_cast<int>(PrintSpeed::Mm300)}};
  speed.defaultValue = "250";
  speed.unit = "mm/s";
  rows.push_back({"print-speed", "Set the printer's print speed", {speed}});
  // The lambda captures a copy of the row, made before build is set, so Code searches that copy's
  // parameters. A reference to rows.back() would dangle once a later push_back reallocates the
  // vector.
  rows.back().build = [a = rows.back()](const Values& v) {
    return PrintSpeedCommand(static_cast<PrintSpeed>(a.Code(v, "speed")));
  };
  // Called after build is set; it only fills setting and writesNv.
  Sets(rows.back(), "print-speed", Kept::Nv);

  rows.push_back({"auto-disconnect-off", "Switch the printer's auto-disconnect mode off"});
  rows.back().build = [](const Values&) { return AutoDisconnectOffCommand(); };
  Sets(rows.back(), "auto-disconnect", Kept::Nv);

  rows.push_back({"print-h", "Print the dot-matrix H parameter and feed six lines"});
  rows.back().build = [](const Values&) { return PrintHCommand(); };

  Parameter t{"t", ParamKind::Choice, "the dot-matrix parameter T, one hexadecimal digit"};
  int digitValue = 0;
  // The digits get codes 0 to 15 in order, so "A" sends 10. Item compares case-blind, so "a" is
  // taken too.
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"})
    t.items.push_back({digit, digitValue++});
  t.defaultValue = "5";
  rows.push_back({"h-parameter", "Set the dot-matrix parameter T", {t}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return HParameterCommand(static_cast<uint8_t>(a.Code(v, "t")));
  };
  Sets(rows.back(), "h-parameter", Kept::Nv);

  rows.push_back({"code-page",
                  "Set the printer's default code page",
                  {IntegerParameter("number", "code page number", 0, 255, "0")}});
  // The range 0 to 255 fits in uint8_t without loss.
  rows.back().build = [](const Values& v) { return CodePageCommand(static_cast<uint8_t>(v.Int("number"))); };
  Sets(rows.back(), "code-page", Kept::Nv);

  rows.push_back({"print-code-page", "Print the upper half of the current code page, then cut"});
  rows.back().build = [](const Values&) { return CodePagePrintCommand(); };

  Parameter rate{"rate", ParamKind::Choice, "the printer's new serial rate"};
  // The codes are positions, not rates: "38400" sends 3, and "2400" comes last with code 6.
  rate.items = {{"4800", 0},  {"9600", 1},   {"19200", 2}, {"38400", 3},
                {"57600", 4}, {"115200", 5}, {"2400", 6}};
  rate.defaultValue = "9600";
  rate.unit = "bits per second";
  rows.push_back(
      {"serial-baud", "Set the serial rate of a TZ-R2 printer (sent at the current rate)", {rate}});
  // Refused on a parallel port or when no port is open.
  rows.back().channel = ChannelRule::SerialOrNetwork;
  rows.back().build = [a = rows.back()](const Values& v) {
    return SerialBaudCommand(static_cast<uint8_t>(a.Code(v, "rate")));
  };
  Sets(rows.back(), "serial-baud", Kept::Nv);

  Parameter density{"density", ParamKind::Choice, "print density"};
  density.items = {{"light", static_cast<int>(Density::Light)},
                   {"normal", static_cast<int>(Density::Normal)},
                   {"dark", static_cast<int>(Density::Dark)}};
  density.defaultValue = "normal";
  rows.push_back({"density", "Set the dot-matrix print density", {density}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return DensityCommand(static_cast<Density>(a.Code(v, "density")));
  };
  Sets(rows.back(), "density", Kept::Nv);

  // The three switch rows share one shape, and each row's setting is named by its id.
  struct Switched {
    const char* id;
    const char* description;
    ByteString (*command)(Switch);
  } switched[] = {
      {"line-feed", "Switch the dot-matrix automatic line feed on or off", AutoLineFeedCommand},
      {"buzzer", "Switch the dot-matrix buzzer on or off", BuzzerCommand},
      {"reprint", "Switch reprinting on or off", ReprintCommand},
  };
  for (const Switched& s : switched) {
    rows.push_back({s.id, s.description, {OnOffParameter("setting", "on or off", "on")}});
    // Each row captures its own command pointer along with its own copy of the row.
    rows.back().build = [a = rows.back(), command = s.command](const Values& v) {
      return command(static_cast<Switch>(a.Code(v, "setting")));
    };
    Sets(rows.back(), s.id, Kept::Nv);
  }

  Parameter mode{"mode", ParamKind::Choice, "the command set the printer obeys"};
  mode.items = {{"escpos", static_cast<int>(Emulation::EscPos)}, {"star", static_cast<int>(Emulation::Star)}};
  mode.defaultValue = "escpos";
  rows.push_back({"emulation", "Choose the printer's emulation mode", {mode}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return EmulationCommand(static_cast<Emulation>(a.Code(v, "mode")));
  };
  Sets(rows.back(), "emulation", Kept::Nv);

  rows.push_back({"small-font",
                  "Switch the 9 x 17 small font on or off",
                  {OnOffParameter("setting", "on or off", "on")}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return SmallFontCommand(static_cast<Switch>(a.Code(v, "setting")));
  };
  Sets(rows.back(), "small-font", Kept::Nv);

  // ESC c 4: the printer keeps it until it is switched off.
  rows.push_back({"near-end-stop",
                  "Switch the stop at the paper near-end sensor on or off",
                  {OnOffParameter("setting", "on or off", "on")}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return NearEndStopCommand(static_cast<Switch>(a.Code(v, "setting")));
  };
  // Working memory, so this setting does not count as a non-volatile write.
  Sets(rows.back(), "near-end-stop", Kept::Working);

  rows.push_back({"beeper",
                  "Let the printer beep",
                  {IntegerParameter("count", "number of beeps", 0, 10, "3"),
                   IntegerParameter("time", "length of each beep", 0, 10, "2")}});
  // Sets is not called, so setting stays empty and the row stands for its bytes alone.
  rows.back().build = [](const Values& v) { return BeeperPromptCommand(v.Int("count"), v.Int("time")); };

  Parameter width{"width", ParamKind::Choice, "characters a line"};
  // The codes equal the character counts, so Code gives 40, 42 or 36 directly.
  width.items = {{"40", 40}, {"42", 42}, {"36", 36}};
  width.defaultValue = "40";
  rows.push_back({"print-test",
                  "Print test lines of H",
                  {IntegerParameter("lines", "number of test lines", 0, 10000, "5"), width}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return PrintTestCommand(v.Int("lines"), a.Code(v, "width"));
  };

  rows.push_back({"drawer", "Open the cash drawer"});
  rows.back().build = [](const Values&) { return CashDrawerCommand(); };

  rows.push_back({"cut", "Feed and cut the paper partly"});
  rows.back().build = [](const Values&) { return CutCommand(); };

  // The command line's own: no window has a button for it.
  rows.push_back({"panel-buttons",
                  "Let the printer's panel buttons work or lock them",
                  {OnOffParameter("setting", "on or off", "on")}});
  rows.back().build = [a = rows.back()](const Values& v) {
    return PanelButtonsCommand(static_cast<Switch>(a.Code(v, "setting")));
  };
  Sets(rows.back(), "panel-buttons", Kept::Working);

  rows.push_back({"mechanism-test",
                  "Run the dot-matrix mechanism test: one growing bit-image row per number",
                  {IntegerParameter("first", "first row of an own range", 0, 1000, "0"),
                   IntegerParameter("last", "last row of an own range", 0, 1000, "400"),
                   IntegerParameter("image-mode", "bit-image mode m", 0, 255, "0"),
                   Flag("own-range", "rows first to last instead of 0 to 200"),
                   Flag("upside-down", "print upside down"), Flag("unidirectional", "print in one direction"),
                   Flag("align", "centre the rows"), Flag("line-feed", "end every row with a line feed")}});
  // First, last and image-mode go to MechanismTestOptions as the texts held; MechanismTestCommand
  // receives them unconverted.
  rows.back().build = [](const Values& v) {
    MechanismTestOptions o;
    o.upsideDown = v.Flag("upside-down");
    o.unidirectional = v.Flag("unidirectional");
    o.align = v.Flag("align");
    o.ownRange = v.Flag("own-range");
    o.lineFeed = v.Flag("line-feed");
    o.first = v.Text("first");
    o.last = v.Text("last");
    o.mode = v.Text("image-mode");
    return MechanismTestCommand(o);
  };

  // No parameters and no setting, so every run sends the same bytes.
  rows.push_back({"print-nv-logo", "Print the stored NV logo in normal size"});
  rows.back().build = [](const Values&) { return NvLogoPrintCommand(); };

  // The four window rows have no parameters and send nothing.
  rows.push_back(OpenWindow("black-mark-window", "Open the black-mark offset window"));
  rows.push_back(OpenWindow("led-window", "Open the LED customer display window (COM port at 2400)"));
  rows.push_back(OpenWindow("nv-logo-window", "Open the NV logo window"));
  rows.push_back(OpenWindow("status-window", "Open the serial status check window"));
  return rows;
}

}  // namespace printset
