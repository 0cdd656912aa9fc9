#pragma once
// A window's button runs its action through the one run path: the checks
// and the bytes here, the delivery on the link's worker, and the boxes the
// result asks for. How a control runs its row is the window's binding.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "actions/action.h"
#include "engine/run.h"

namespace printset {

class LiveLink;

// When a window checks that a port is chosen: each button has always done
// it at its own moment, and a script's "do" does as the button does.
enum class PortCheckAt {
  Never,
  First,       // before the values are read
  AfterBuild,  // once the command is built: a value that does not convert is told first
  AtSend,      // the link's check as it sends
};

// Where the window reads the channel from: the main window's own buttons
// read the selected entries, the other windows the texts shown.
enum class ChannelNames { SelectedEntries, ShownTexts };

// A window control's binding to the row it runs.
struct Binding {
  std::string action;
  PortCheckAt portCheck = PortCheckAt::Never;
  ChannelNames names = ChannelNames::ShownTexts;
};

// Binds a control: the row's English description as its tooltip and
// accessible description, its caption as accessible name, and the binding
// kept with it, where scripts and the service view find it.
void Bind(QWidget* control, const Binding& binding);
// The binding of a control, if it runs a row.
std::optional<Binding> BindingOf(const QWidget* control);

// What a run tells besides its boxes: the status check's verdict, or a
// reading's summary, and the engine's whole result.
struct ActionResult {
  std::string verdict;
  RunResult run;
  bool delivered = false;
};

// Runs the bound row with the values read(), with the checks in the
// button's order: the channel rule, the port check first, the values, the
// builder, the port check after building. A refusal (the channel rule, the
// builder's "too large") is shown in an information box; errors end the
// handler. hooks.prepared runs here, between the checks and the delivery.
// A row that sends goes to the link's recorder, if any, once it went out
// whole; recording without sending, it goes there in place of the send,
// with no port check. Rows that open a window are the window's to run.
ActionResult InvokeAction(LiveLink& link, QWidget* owner, const Binding& binding,
                          const std::function<Values()>& read, const RunHooks& hooks = {});

// The value of a choice parameter for a box at `index`: the item there, or
// for a typed text (-1) and beyond the items the item `noItem` stands for.
std::string ChoiceValue(const std::string& id, const std::string& parameter, int index, int noItem = -1);

}  // namespace printset
