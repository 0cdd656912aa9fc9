/*
 * Declares every panel of the settings window as one constant table: each panel's section and its
 * lines of controls, with the action row each button runs and the action parameters each edit,
 * box, radio or check feeds. PanelTable builds this table on its first call and returns the same
 * vector on every later call. Box, FollowsBox and Action read one panel: its leading check box,
 * whether a control's enabled state follows that box, and the action its inputs feed. ControlName
 * gives a control's name and refuses a control that has none.
 */
#include "windows/panel_controls.h"

#include <stdexcept>

#include "actions/action.h"
#include "link/ports.h"

namespace printset {

namespace {
using K = ControlKind;
using Line = std::vector<PanelControl>;

// A panel's check box, bold at the head of its first line.
PanelControl PanelBox(const char* name, const char* caption, std::optional<ChannelPreset> preset = {}) {
  // Must be placed first on a panel's first line, because Box only looks at lines[0][0]. The
  // optional preset carries a port and rate, as the serial-rate panel's COM3 at "9600" does.
  return {.kind = K::PanelBox, .name = name, .text = caption, .preset = preset};
}

// A panel whose button sends the choice in its box. The box lists the
// parameter's items in the row's order; a text typed over them counts as
// the item `noItem`.
Panel ChoicePanel(const char* box, const char* caption, const char* action, const char* parameter,
                  const char* button, const char* buttonCaption, const char* list,
                  std::vector<const char*> items, int itemIndex, int noItem, const char* spoken) {
  // Builds one line of three controls: box, button, list. Because the list feeds `action`,
  // Panel::Action returns that action for the panel. For the density panel, noItem 2 means that
  // typed text counts as the third item, "Dark".
  return {Section::Settings,
          {{PanelBox(box, caption),
            {.kind = K::Button, .name = button, .text = buttonCaption, .action = action},
            {.kind = K::Box,
             .name = list,
             .feeds = {{action, parameter}},
             .items = std::move(items),
             .itemIndex = itemIndex,
             .spoken = spoken,
             .noItem = noItem}}}};
}

// Panels that open with a PanelBox follow that box. The print test panel and the panels after it
// open with a button or a label, so Box returns null for them and their controls stay enabled.
// Controls that feed the same action and parameter, such as RadioButton1 to RadioButton3 feeding
// print-test's width and lines, act together on that one action.
std::vector<Panel> Table() {
  return {
      // H parameter (dot-matrix printers).
      {Section::Settings,
       {{PanelBox("szt", "设置针打H参数"),
         {.kind = K::Button,
          .name = "ph",
          .text = "打印 H",
          .action = "print-h",
          .portCheck = PortCheckAt::AtSend},
         {.kind = K::Button,
          .name = "st",
          .text = "设置参数  T =",
          .action = "h-parameter",
          .portCheck = PortCheckAt::AtSend},
         {.kind = K::Box,
          .name = "cbs",
          .feeds = {{"h-parameter", "t"}},
          .items = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"},
          .itemIndex = 5,
          .maxLength = 1,
          .spoken = "parameter T"},
         // m follows its spinner but no handler reads it.
         {.kind = K::Edit,
          .name = "cs",
          .text = "5",
          .maxLength = 2,
          .look = kReadOnly | kNeverEnabled,
          .spoken = "parameter m"},
         {.kind = K::Spinner, .name = "UpDown3", .low = 0, .high = 30, .spoken = "parameter m"}},
        {{.kind = K::Label,
          .name = "Label5",
          .text = "00 H <=T<=0F H(Hexadicimal)",
          .look = kRed | kAlwaysEnabled},
         {.kind = K::Label, .name = "Label9", .text = "m=0,1", .look = kRed | kAlwaysEnabled},
         {.kind = K::Label, .name = "Label11", .text = "（十进制数据）", .look = kRed | kAlwaysEnabled}}}},
      // Default code page; its number is also the mechanism test's mode.
      {Section::Settings,
       {{PanelBox("szt0", "设置默认代码页"),
         {.kind = K::Button,
          .name = "pt",
          .text = "打印默认代码页",
          .action = "print-code-page",
          .portCheck = PortCheckAt::First},
         {.kind = K::Button,
          .name = "st0",
          .text = "设置参数 t =",
          .action = "code-page",
          .portCheck = PortCheckAt::First},
         {.kind = K::Edit,
          .name = "cst",
          .text = "0",
          .feeds = {{"code-page", "number"}, {"mechanism-test", "image-mode"}},
          .maxLength = 3,
          .spoken = "code page number t"}}}},
      // Black mark.
      {Section::ToolWindows,
       {{PanelBox("dcb", "TZD4 针打黑标设置"),
         {.kind = K::Button, .name = "db", .text = "针打黑标控制设置", .action = "black-mark-window"}}}},
      // Serial rate of the printer, sent on the COM3 line at 9600.
      {Section::Settings,
       {{PanelBox("tcb", "TZR2系列串口设置", ChannelPreset{port_list::kCom3, "9600"}),
         {.kind = K::Button, .name = "tb", .text = "TZ-R2XX\n波特率设置", .action = "serial-baud"},
         {.kind = K::Box,
          .name = "tc",
          .text = "1: 9600bps",
          .feeds = {{"serial-baud", "rate"}},
          .items = {"0:4800bps", "1:9600bps", "2:19200bps", "3:38400bps", "4:57600bps", "5:115200bps",
                    "6:2400bps"},
          .spoken = "new serial rate"}},
        {{.kind = K::Label,
          .name = "Label14",
          .text = "适用于TZ-R21II、TZ-R23II、",
          .look = kRed | kAlwaysEnabled},
         {.kind = K::Label,
          .name = "Label15",
          .text = "TZ-R25（X）、TZ-R25II",
          .look = kRed | kAlwaysEnabled}}}},
      // LED customer display, on COM1 at 2400.
      {Section::ToolWindows,
       {{PanelBox("lcb", "TZ-R23III LED显示", ChannelPreset{port_list::kCom1, "2400"}),
         {.kind = K::Button, .name = "lb", .text = "LED显示演示", .action = "led-window"}}}},
      // NV logo.
      {Section::ToolWindows,
       {{PanelBox("nvcb", "TZW6 NV Logo演示"),
         {.kind = K::Button, .name = "nvd", .text = "NV Logo下载", .action = "nv-logo-window"},
         {.kind = K::Button,
          .name = "nvp",
          .text = "NV Logo 打印",
          .action = "print-nv-logo",
          .names = ChannelNames::ShownTexts},
         {.kind = K::Button,
          .name = "bbn",
          .text = "装载 BMP 文件",
          .click = LocalClick::LoadPicture,
          .tip = "Load a picture and check that it is small enough for an NV logo",
          .look = kBlue | kBold}},
        {{.kind = K::Picture,
          .name = "Image1",
          .picture = {133, 39},
          .look = kAlwaysEnabled,
          .spoken = "loaded bitmap"}}}},
      // Beeper prompt.
      {Section::Settings,
       {{PanelBox("bpck", "TZW6 蜂鸣提示演示"),
         {.kind = K::Button, .name = "bpb", .text = "蜂鸣提示", .action = "beeper"},
         {.kind = K::Label, .name = "Label12", .text = "次数："},
         {.kind = K::Edit,
          .name = "bpe1",
          .text = "3",
          .feeds = {{"beeper", "count"}},
          .maxLength = 2,
          .look = kReadOnly,
          .spoken = "number of beeps"},
         {.kind = K::Spinner, .name = "UpDown1", .low = 0, .high = 10, .spoken = "number of beeps"},
         {.kind = K::Label, .name = "Label13", .text = "时间："},
         {.kind = K::Edit,
          .name = "bpe2",
          .text = "2",
          .feeds = {{"beeper", "time"}},
          .maxLength = 2,
          .look = kReadOnly,
          .spoken = "beep length"},
         {.kind = K::Spinner, .name = "UpDown2", .low = 0, .high = 10, .spoken = "beep length"},
         // The two forms of the command, shown only.
         {.kind = K::Box,
          .name = "ComboBox1",
          .items = {"10 15 n t(十六进制）", "1B 42 n t(十六进制）"},
          .itemIndex = 0,
          .look = kAlwaysEnabled,
          .spoken = "command form"}}}},
      ChoicePanel("CheckBox1", "TZD4针打浓度设置", "density", "density", "sdb", "设置打印浓度", "dc",
                  {"Light", "Normal", "Dark"}, 1, 2, "print density"),
      ChoicePanel("CheckBox2", "TZD4针打自动换行设置", "line-feed", "setting", "crb", "自动换行", "crc",
                  {"启用", "禁用"}, 0, 1, "automatic line feed"),
      ChoicePanel("CheckBox5", "TZD4针打蜂鸣器设置", "buzzer", "setting", "bb", "蜂鸣器功能", "bc",
                  {"启用", "禁用"}, 0, 1, "buzzer"),
      ChoicePanel("CheckBox3", "TZW6重打禁用/启用", "reprint", "setting", "cdb", "重打功能", "cdc",
                  {"启用", "禁用"}, 0, 1, "reprint"),
      ChoicePanel("CheckBox4", "TZW6仿真模式选择", "emulation", "mode", "msb", "仿真模式选择", "msc",
                  {"EPSON ESC/POS", "STAR(Line/T)"}, 0, 1, "emulation mode"),
      ChoicePanel("CheckBox6", "TZR2小字体是否有效", "small-font", "setting", "fontb", "小字体功能", "fontc",
                  {"启用小字体(9*17)", "禁用小字体(9*17)"}, 0, 1, "small font"),
      ChoicePanel("CheckBox8", "纸将尽停止打印设置", "near-end-stop", "setting", "nesb", "纸将尽停打功能",
                  "nesc", {"启用", "禁用"}, 0, 1, "near-end stop"),
      // Serial status check.
      {Section::ToolWindows,
       {{PanelBox("CheckBox7", "TZ串行接口状态检测"),
         {.kind = K::Button, .name = "Button3", .text = "串口状态检测", .action = "status-window"}}}},
      // Print test: always enabled, as are the panels after it.
      {Section::TestsAndDevices,
       {{{.kind = K::Button,
          .name = "Button1",
          .text = "打印测试(&P)",
          .action = "print-test",
          .portCheck = PortCheckAt::First},
         {.kind = K::Edit,
          .name = "Edit1",
          .text = "5",
          .feeds = {{"print-test", "lines"}},
          .spoken = "test lines"},
         {.kind = K::Radio,
          .name = "RadioButton1",
          .text = "40/33",
          .feeds = {{"print-test", "width", "lines"}},
          .look = kTicked},
         {.kind = K::Radio,
          .name = "RadioButton2",
          .text = "42/35",
          .feeds = {{"print-test", "width", "lines"}}},
         {.kind = K::Radio,
          .name = "RadioButton3",
          .text = "36/30",
          .feeds = {{"print-test", "width", "lines"}}}}}},
      // Drawer and cutter, and the way out.
      {Section::TestsAndDevices,
       {{{.kind = K::Button,
          .name = "Open",
          .text = "开钱箱(&O)",
          .action = "drawer",
          .portCheck = PortCheckAt::First},
         {.kind = K::Button,
          .name = "cut",
          .text = "切纸(&C)",
          .action = "cut",
          .portCheck = PortCheckAt::First},
         {.kind = K::Button,
          .name = "QButton",
          .text = "退出(&Q)",
          .click = LocalClick::CloseWindow,
          .tip = "Close printset"}}}},
      // Mechanism test (dot-matrix printers).
      {Section::TestsAndDevices,
       {{{.kind = K::Button,
          .name = "Button2",
          .text = "针打机芯测试",
          .action = "mechanism-test",
          .portCheck = PortCheckAt::AfterBuild},
         {.kind = K::Check, .name = "dck", .text = "倒置", .feeds = {{"mechanism-test", "upside-down"}}},
         {.kind = K::Check, .name = "Lfck", .text = "换行", .feeds = {{"mechanism-test", "line-feed"}}},
         {.kind = K::Check, .name = "zxck", .text = "自选", .feeds = {{"mechanism-test", "own-range"}}},
         {.kind = K::Check, .name = "bick", .text = "单向", .feeds = {{"mechanism-test", "unidirectional"}}},
         {.kind = K::Check, .name = "dqck", .text = "对齐", .feeds = {{"mechanism-test", "align"}}}},
        {{.kind = K::Label, .name = "Label7", .text = "开始"},
         {.kind = K::Edit,
          .name = "Edit2",
          .text = "0",
          .feeds = {{"mechanism-test", "first"}},
          .spoken = "first row"},
         {.kind = K::Label, .name = "Label8", .text = "结束"},
         {.kind = K::Edit,
          .name = "Edit3",
          .text = "400",
          .feeds = {{"mechanism-test", "last"}},
          .spoken = "last row"}}}},
      {Section::TestsAndDevices,
       {{{.kind = K::Button,
          .name = "Button5",
          .text = "Auto disconnect mode OFF",
          .action = "auto-disconnect-off",
          .look = kRed}}}},
      // Readings of any port.
      {Section::TestsAndDevices,
       {{{.kind = K::Button,
          .name = "StatusButton",
          .text = "Printer status",
          .action = "status",
          .portCheck = PortCheckAt::First},
         {.kind = K::Button,
          .name = "IdentifyButton",
          .text = "Identify printer",
          .action = "identify",
          .portCheck = PortCheckAt::First}}}},
      {Section::Unread,
       {{{.kind = K::Label, .name = "Label2", .text = "请输入要打印的内容："},
         {.kind = K::Label, .name = "Label3", .text = "", .look = kHidden},
         {.kind = K::Label, .name = "Label6", .text = " 连续打印         次"},
         {.kind = K::Label, .name = "Label10", .text = ""}},
        {{.kind = K::Picture, .name = "Image2", .picture = {222, 42}, .look = kMono},
         {.kind = K::Edit, .name = "cs0", .text = " 1"},
         {.kind = K::Check, .name = "ad", .text = "Additional Command"},
         {.kind = K::Edit, .name = "Edit4", .text = kFactoryDefaultAddress},
         {.kind = K::Edit, .name = "Edit5", .text = ""},
         {.kind = K::Edit, .name = "Edit6", .text = "Edit6"},
         {.kind = K::Edit, .name = "Edit7", .text = "Edit7"},
         {.kind = K::Button, .name = "Button4", .text = "Button4"}}}},
  };
}
}  // namespace

// Null when the panel has no lines, its first line is empty, or its first control is not a
// PanelBox, as in every TestsAndDevices and Unread panel here.
const PanelControl* Panel::Box() const {
  if (lines.empty() || lines[0].empty() || lines[0][0].kind != ControlKind::PanelBox) return nullptr;
  return &lines[0][0];
}

// False for a panel without a box, for the box itself, and for any control marked kAlwaysEnabled
// or kNeverEnabled. In the H parameter panel, for example, "ph" and "cbs" follow szt, while "cs"
// (kNeverEnabled) and Label5 (kAlwaysEnabled) do not.
bool Panel::FollowsBox(const PanelControl& control) const {
  const PanelControl* box = Box();
  return box && &control != box && !(control.look & (kAlwaysEnabled | kNeverEnabled));
}

// The first pass prefers the first control that feeds anything and returns its first feed's
// action, even when a button with a different action comes earlier. In the H parameter panel, "ph"
// runs print-h but feeds nothing, and "cbs" feeds h-parameter, so the result is "h-parameter". For
// the code-page panel, "cst" gives "code-page" ahead of its mechanism-test feed.
const char* Panel::Action() const {
  for (const auto& line : lines)
    for (const PanelControl& control : line)
      if (!control.feeds.empty()) return control.feeds[0].action;
  // Only a panel that feeds nothing gets here, such as the black-mark panel, which gives
  // "black-mark-window". A panel with neither feeds nor actions, like the Unread one, gives null.
  for (const auto& line : lines)
    for (const PanelControl& control : line)
      if (control.action) return control.action;
  return nullptr;
}

const std::vector<Panel>& PanelTable() {
  // A function-local static is initialised once, even under concurrent first calls, and lives
  // until the program ends, so callers may keep the returned reference and pointers into it.
  static const std::vector<Panel> panels = Table();
  return panels;
}

std::string ControlName(const PanelControl& control) {
  // Building a std::string from a null pointer is undefined behaviour, so a control without a name
  // is reported as a logic error instead.
  if (!control.name) throw std::logic_error("a panel control without a name");
  return control.name;
}

}  // namespace printset
