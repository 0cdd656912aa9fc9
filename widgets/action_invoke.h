#pragma once
// A window's button runs its action through the one run path: the checks
// and the bytes here, the delivery on the link's worker, and the boxes the
// result asks for.
#include <QWidget>
#include <functional>
#include <string>

#include "actions/action.h"
#include "engine/run.h"

namespace printset {

class LiveLink;

// What a run tells besides its boxes: the status check's verdict, or a
// reading's summary, and the engine's whole result.
struct ActionResult {
  std::string verdict;
  RunResult run;
  bool delivered = false;
};

// Runs the row `id` with the values read(). A refusal (the channel rule,
// the builder's "too large") is shown in an information box; errors end
// the handler. hooks.prepared runs here, between the checks and the
// delivery. Rows that open a window are the window's to run.
ActionResult InvokeAction(LiveLink& link, QWidget* owner, const std::string& id,
                          const std::function<Values()>& read, const RunHooks& hooks = {});

// The value of a choice parameter for a box at `index` (-1: a typed text).
std::string ChoiceValue(const std::string& id, const std::string& parameter, int index);

// Gives a control its action's English description as tooltip and
// accessible description, and its caption as accessible name.
void DescribeControl(QWidget* control, const Action& action);

}  // namespace printset
