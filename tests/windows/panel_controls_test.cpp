// The feature panels' description: each button's action gets every
// parameter from a control, each control feeds a parameter its action has,
// and a value waits for the same box as the button that sends it. A slip
// here would leave a value unread, or out of reach, until a user clicks.
#include "windows/panel_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "actions/action.h"

using namespace printset;

TEST(PanelControls, EveryButtonsActionIsFedEachParameterByItsControls) {
  std::map<std::string, std::set<std::string>> fed;
  ForEachPanelControl([&](const Panel&, const PanelControl& control) {
    for (const Feed& feed : control.feeds) {
      const Action* action = FindAction(feed.action);
      ASSERT_NE(action, nullptr) << feed.action;
      EXPECT_NE(action->Param(feed.parameter), nullptr) << feed.action << " " << feed.parameter;
      fed[feed.action].insert(feed.parameter);
    }
  });
  std::set<std::string> buttons;
  ForEachPanelControl([&](const Panel&, const PanelControl& control) {
    if (!control.action) return;
    const Action* action = FindAction(control.action);
    ASSERT_NE(action, nullptr) << control.action;
    EXPECT_TRUE(buttons.insert(control.action).second) << control.action << " has two buttons";
    std::set<std::string> wanted;
    // Options only the command line gives have no control; nor has polling
    // the status, which the window's one reading does not do.
    for (const Parameter& p : action->parameters)
      if (!p.optionOnly && !(action->id == "status" && p.name == "watch")) wanted.insert(p.name);
    EXPECT_EQ(fed[control.action], wanted) << control.action;
  });
  for (const auto& [action, parameters] : fed)
    EXPECT_TRUE(buttons.count(action)) << action << " has no button";
}

// Names are what scripts use: each appears once. A box heads its panel and
// only there, a spinner steps the edit before it, and what no handler reads
// runs and feeds nothing.
TEST(PanelControls, NamesAreUniqueAndPanelsAreWhole) {
  std::set<std::string> names;
  const PanelControl* previous = nullptr;
  ForEachPanelControl([&](const Panel& panel, const PanelControl& control) {
    const std::string name = ControlName(control);
    EXPECT_TRUE(names.insert(name).second) << name;
    if (control.kind == ControlKind::PanelBox) {
      EXPECT_EQ(&control, panel.Box()) << name;
    }
    if (control.kind == ControlKind::Spinner) {
      ASSERT_NE(previous, nullptr);
      EXPECT_EQ(previous->kind, ControlKind::Edit) << name;
      EXPECT_LT(control.low, control.high) << name;
    }
    if (control.preset) {
      EXPECT_EQ(&control, panel.Box()) << name << ": only a box selects a channel";
    }
    if (panel.section == Section::Unread) {
      EXPECT_TRUE(control.action == nullptr && control.feeds.empty() && control.click == LocalClick::None)
          << name;
    }
    previous = &control;
  });
  for (const Panel& panel : PanelTable()) {
    ASSERT_FALSE(panel.lines.empty() || panel.lines[0].empty());
    if (panel.section != Section::Unread) {
      EXPECT_NE(panel.Action(), nullptr) << ControlName(panel.lines[0][0]);
    }
  }
}

// A value and the button that sends it are enabled together: in one panel,
// both waiting for its box or neither.
TEST(PanelControls, AValueWaitsForTheSameBoxAsItsButton) {
  std::map<std::string, std::pair<const Panel*, bool>> buttons;
  ForEachPanelControl([&](const Panel& panel, const PanelControl& control) {
    if (control.action) buttons[control.action] = {&panel, panel.FollowsBox(control)};
  });
  ForEachPanelControl([&](const Panel& panel, const PanelControl& control) {
    // A value that more than one action reads belongs with the first.
    if (control.feeds.empty()) return;
    const auto button = buttons.find(control.feeds[0].action);
    ASSERT_NE(button, buttons.end()) << ControlName(control);
    EXPECT_EQ(button->second.first, &panel) << ControlName(control);
    EXPECT_EQ(button->second.second, panel.FollowsBox(control)) << ControlName(control);
  });
}
