// The feature panels' rows: each button's action gets every parameter from
// a control, and each control feeds a parameter its action has. A slip
// here would leave a value unread until a user clicks.
#include "app/panel_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "actions/action.h"

using namespace printset;

TEST(PanelControls, EveryButtonsActionIsFedEachParameterByItsControls) {
  std::map<std::string, std::set<std::string>> fed;
  for (const PanelControl& row : PanelControls())
    for (const Feed& feed : row.feeds) {
      const Action* action = FindAction(feed.action);
      ASSERT_NE(action, nullptr) << feed.action;
      EXPECT_NE(action->Param(feed.parameter), nullptr) << feed.action << " " << feed.parameter;
      fed[feed.action].insert(feed.parameter);
    }
  std::set<std::string> buttons;
  for (const PanelControl& row : PanelControls()) {
    if (!row.action) continue;
    const Action* action = FindAction(row.action);
    ASSERT_NE(action, nullptr) << row.action;
    EXPECT_TRUE(buttons.insert(row.action).second) << row.action << " has two buttons";
    std::set<std::string> wanted;
    // Options only the command line gives have no control; nor has polling
    // the status, which the window's one reading does not do.
    for (const Parameter& p : action->parameters)
      if (!p.optionOnly && !(action->id == "status" && p.name == "watch")) wanted.insert(p.name);
    EXPECT_EQ(fed[row.action], wanted) << row.action;
  }
  for (const auto& [action, parameters] : fed)
    EXPECT_TRUE(buttons.count(action)) << action << " has no button";
}

// Names are what scripts use: each appears once, and a control of a panel
// names a panel box that exists.
TEST(PanelControls, NamesAreUniqueAndPanelsExist) {
  std::set<std::string> names, boxes;
  for (const PanelControl& row : PanelControls()) {
    // A button of an action is named by the action's row ("Form1.sdb").
    const std::string name = row.name ? row.name : FindAction(row.action)->control.substr(6);
    EXPECT_TRUE(names.insert(name).second) << name;
    if (row.kind == ControlKind::PanelBox) boxes.insert(row.name);
  }
  for (const PanelControl& row : PanelControls())
    if (row.panel) {
      EXPECT_TRUE(boxes.count(row.panel)) << row.panel;
    }
}
