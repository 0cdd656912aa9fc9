#pragma once
// The main window's feature panels as data: one row per control, in the
// order scripts list them. FeaturePanels walks the rows once to make the
// controls, and again to enable and to wire them.
#include <QRect>
#include <optional>
#include <vector>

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
  kMono = 1u << 7,    // a picture of one bit a dot
  kUnused = 1u << 8,  // no handler reads it; kept because scripts may name it
};

// A channel a panel selects in the main window when it is ticked: the
// device it drives is attached there.
struct ChannelPreset {
  int port;          // position in the port list
  const char* rate;  // entry of the rate list
};

// A parameter of an action that a control's value gives. Radio buttons
// feeding one parameter are its items in row order; with none ticked the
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
  // The objectName, by which scripts reach it as Form1.<name>. A button of
  // an action takes its name and caption from the action's row.
  const char* name = nullptr;
  const char* text = nullptr;  // caption or starting text
  QRect place = {};
  const char* panel = nullptr;   // the panel box that enables it
  const char* action = nullptr;  // what the button runs
  LocalClick click = LocalClick::None;
  // The parameters it holds; a box without items of its own lists the
  // first one's choices.
  std::vector<Feed> feeds = {};
  std::vector<const char*> items = {};
  int itemIndex = -1;
  int maxLength = 0;
  int low = 0, high = 0;  // a spinner's range; its buddy is the row before
  unsigned look = 0;
  const char* spoken = nullptr;  // what an input holds, for a screen reader
  std::optional<ChannelPreset> preset = {};
};

const std::vector<PanelControl>& PanelControls();

}  // namespace printset
