#pragma once
// The main window's feature panels as data: one description per panel with
// its box, its controls in the order scripts list them and the lines they
// sit on. FeaturePanels makes, enables, wires and lays out the controls
// from it, hidden and in the service view alike.
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "widgets/action_invoke.h"

namespace printset {

enum class ControlKind { PanelBox, Button, Box, Edit, Spinner, Label, Check, Radio, Picture };

// How a control looks or starts beyond its caption; or-ed.
enum ControlLook : unsigned {
  kBold = 1u << 0,
  kRed = 1u << 1,
  kBlue = 1u << 2,
  kReadOnly = 1u << 3,      // a spinner's buddy: only the spinner sets it
  kNeverEnabled = 1u << 4,  // shown only
  kHidden = 1u << 5,
  kTicked = 1u << 6,
  kMono = 1u << 7,           // a picture of one bit a dot
  kAlwaysEnabled = 1u << 8,  // sits in a panel but does not wait for its box
};

// A channel a panel selects in the main window when it is ticked: the
// device it drives is attached there.
struct ChannelPreset {
  int port;          // position in the port list
  const char* rate;  // entry of the rate list
};

// A parameter of an action that a control's value gives. Radio buttons
// feeding one parameter are its items in their order; with none ticked the
// parameter `zeroWhenNone` reads 0.
struct Feed {
  const char* action;
  const char* parameter;
  const char* zeroWhenNone = nullptr;
};

// What a button without an action does.
enum class LocalClick { None, LoadPicture, CloseWindow };

struct PanelControl {
  ControlKind kind;
  // The objectName, by which scripts reach it as Form1.<name>.
  const char* name = nullptr;
  const char* text = nullptr;    // caption or starting text
  const char* action = nullptr;  // what the button runs
  LocalClick click = LocalClick::None;
  // What a button without an action does, in English, for its tooltip.
  const char* tip = nullptr;
  // The parameters it holds. A box feeding a choice lists its items in the
  // row's order.
  std::vector<Feed> feeds = {};
  std::vector<const char*> items = {};
  int itemIndex = -1;
  int maxLength = 0;
  int low = 0, high = 0;  // a spinner's range; its buddy is the control before
  QSize picture = {};     // the blank picture an image starts with
  unsigned look = 0;
  const char* spoken = nullptr;              // what an input holds, for a screen reader
  std::optional<ChannelPreset> preset = {};  // of a panel's box
  int noItem = -1;                           // the item a box's typed text counts as
  // A button's binding: when it checks its port, where it reads the channel.
  PortCheckAt portCheck = PortCheckAt::Never;
  ChannelNames names = ChannelNames::SelectedEntries;
};

// Where the service view shows a panel, in the view's order.
enum class Section {
  Settings,
  TestsAndDevices,
  ToolWindows,
  Unread,  // controls no handler reads, kept because scripts may name them; never shown
};

// One feature panel. When its first control is a box, ticking the box
// enables the panel's other controls (all but those marked kAlwaysEnabled
// or kNeverEnabled) and selects the preset channel; a panel without a box
// is always enabled.
struct Panel {
  Section section;
  // The controls line by line as they sit; read on through the lines, the
  // order scripts list them in.
  std::vector<std::vector<PanelControl>> lines;

  const PanelControl* Box() const;
  bool FollowsBox(const PanelControl& control) const;
  // The action the panel serves: the first one its controls feed, else
  // the first its buttons run; its description is the panel's tooltip.
  const char* Action() const;
};

// Every panel, in the order scripts list their controls.
const std::vector<Panel>& PanelTable();

// Calls f(panel, control) for every control, in the order scripts list them.
template <class F>
void ForEachPanelControl(F f) {
  for (const Panel& panel : PanelTable())
    for (const auto& line : panel.lines)
      for (const PanelControl& control : line) f(panel, control);
}

// The objectName of a control.
std::string ControlName(const PanelControl& control);

}  // namespace printset
