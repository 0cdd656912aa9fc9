#pragma once
// A window's button runs its action: the channel rule, the values its
// controls hold, the builder and the send, in the order the button always
// had (a port check before or after the values are read).
#include <QWidget>
#include <functional>
#include <string>

#include "actions/action.h"
#include "link/printer_link.h"

namespace printset {

class LiveLink;

// What a run tells besides its boxes: the status check's verdict.
struct ActionResult {
  std::string verdict;
};

// Runs the row `id` with the values read(). A refusal of the builder
// (ENotice) is shown in an information box; errors end the handler. Rows
// that open a window are the window's to run.
ActionResult InvokeAction(LiveLink& link, QWidget* owner, const std::string& id,
                          const std::function<Values()>& read);

// The NV logo download's send: a longer wait after it and, on Ethernet, a
// moment for the printer to settle and the success box.
void SendNvLogoDownload(LiveLink& link, QWidget* owner, const ByteString& bytes, const ChannelChoice& choice);

// The value of a choice parameter for a box at `index` (-1: a typed text).
std::string ChoiceValue(const std::string& id, const std::string& parameter, int index);

// Gives a control its action's English description as tooltip and
// accessible description, and its caption as accessible name.
void DescribeControl(QWidget* control, const Action& action);

}  // namespace printset
