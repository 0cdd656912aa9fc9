/*
 * Runs an action that is bound to a control, and keeps that binding on the control itself.
 * InvokeAction looks up the action row and resolves the channel choice from the link, and it may
 * stop early with a single message. Otherwise it reads the control values and prepares a plan. It
 * then either records the plan without sending or hands it to the link's Deliver, and shows the
 * run's notices, status, identity and counters as messages. Bind writes the binding as Qt dynamic
 * properties, with tooltip and accessible texts, and BindingOf rebuilds the binding from those
 * properties. ChoiceValue turns a list index into a parameter item's value.
 */
#include "widgets/action_invoke.h"

#include <QAbstractButton>
#include <stdexcept>

#include "core/dialogs.h"
#include "link/status_text.h"
#include "widgets/live_link.h"

namespace printset {

namespace {
// Throws std::logic_error for an unknown id, so a bad binding fails at once instead of with a null
// action.
const Action& Row(const std::string& id) {
  const Action* action = FindAction(id);
  if (!action) throw std::logic_error("no action " + id);
  return *action;
}
// Rows that send what they set; readings and windows are no profile's lines.
bool Sends(const Action& action) {
  return action.delivery == Delivery::Send || action.delivery == Delivery::NvLogoDownload ||
         action.delivery == Delivery::Copies;
}
std::string Joined(const std::vector<std::string>& lines) {
  // Joins the lines with newlines, none leading or trailing; an empty list gives an empty string.
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}
}  // namespace

ActionResult InvokeAction(LiveLink& link, QWidget* owner, const Binding& binding,
                          const std::function<Values()>& read, const RunHooks& hooks) {
  const Action& action = Row(binding.action);
  const ChannelChoice choice = link.Choice(
      binding.names == ChannelNames::ShownTexts ? NameSource::ShownText : NameSource::SelectedEntry);
  ActionResult result;
  // Recording without sending needs no port: nothing opens one.
  const bool recordOnly = Sends(action) && link.Recorder() && link.Recorder()->WithoutSending();
  auto portMissing = [&](PortCheckAt when) {
    // A missing port counts only at the check stage the binding names, and never when only
    // recording.
    return !recordOnly && binding.portCheck == when && choice.portText.empty();
  };
  // The early exits run in order, each showing one message and returning a default result whose
  // delivered stays false: channel refusal, missing port before reading, Prepare's notice, then
  // missing port after building.
  if (const auto refused = ChannelRefusal(action, choice)) {
    dialogs().ShowMessage(refused->window);
    return result;
  }
  if (portMissing(PortCheckAt::First)) {
    dialogs().ShowMessage(link.noticeText);
    return result;
  }
  // Read only after the first two checks, so a click refused there never reads the controls.
  const Values values = read();
  Prepared prepared = Prepare(action, values, choice);
  if (!prepared.plan) {
    dialogs().ShowMessage(prepared.notice.window);
    return result;
  }
  if (portMissing(PortCheckAt::AfterBuild)) {
    dialogs().ShowMessage(link.noticeText);
    return result;
  }
  if (recordOnly) {
    link.Recorder()->Record(action, values, prepared.plan->bytes);
    return result;
  }
  // For AtSend, the delivery itself performs the port check.
  if (binding.portCheck == PortCheckAt::AtSend) prepared.plan->options.portCheck = PortCheck::First;
  if (hooks.prepared) hooks.prepared(*prepared.plan);
  result.run = link.Deliver(owner, *prepared.plan, hooks);
  result.delivered = true;
  // Only a command that went out whole is one to repeat on other printers.
  if (Sends(action) && link.Recorder() && result.run.outcome == RunOutcome::Sent)
    link.Recorder()->Record(action, values, prepared.plan->bytes);
  // One message per notice. When the port check refused the run, each of them shows
  // link.noticeText instead of its own text.
  for (const Notice& notice : result.run.notices)
    dialogs().ShowMessage(result.run.outcome == RunOutcome::PortCheckRefused ? link.noticeText
                                                                             : notice.window);
  if (result.run.verdict) result.verdict = result.run.verdict->text;
  // A status reading replaces any verdict text with its summary.
  if (result.run.status) {
    dialogs().ShowMessage(Joined(StatusLines(*result.run.status)));
    result.verdict = StatusSummary(*result.run.status);
  }
  if (result.run.identity) dialogs().ShowMessage(Joined(IdentityLines(*result.run.identity)));
  if (result.run.counters) dialogs().ShowMessage(Joined(CounterLines(*result.run.counters)));
  return result;
}

std::string ChoiceValue(const std::string& id, const std::string& parameter, int index, int noItem) {
  const Parameter* p = Row(id).Param(parameter);
  if (!p) throw std::logic_error("no parameter " + parameter + " of " + id);
  const int count = static_cast<int>(p->items.size());
  // An index out of range falls back to noItem's item, and to an empty string when that is out of
  // range too; for example, index -1 with noItem 0 gives the first item's value.
  if (index >= 0 && index < count) return p->items[index].value;
  return noItem >= 0 && noItem < count ? p->items[noItem].value : std::string();
}

void Bind(QWidget* control, const Binding& binding) {
  const QString description = QString::fromStdString(Row(binding.action).description);
  control->setToolTip(description);
  control->setAccessibleDescription(description);
  QString name;
  if (auto* button = qobject_cast<QAbstractButton*>(control)) name = button->text();
  // Mnemonic ampersands are removed and whitespace is collapsed; controls other than buttons get
  // an empty accessible name.
  name.remove('&');
  control->setAccessibleName(name.simplified());
  // These three properties are what BindingOf reads back.
  control->setProperty("actionId", QString::fromStdString(binding.action));
  control->setProperty("portCheck", static_cast<int>(binding.portCheck));
  control->setProperty("shownTexts", binding.names == ChannelNames::ShownTexts);
}

std::optional<Binding> BindingOf(const QWidget* control) {
  const QVariant id = control->property("actionId");
  // No actionId property means the control was never bound.
  if (!id.isValid()) return std::nullopt;
  Binding binding;
  binding.action = id.toString().toStdString();
  // Bind stored this as an int, and it is cast back here; a control without the property reads 0.
  binding.portCheck = static_cast<PortCheckAt>(control->property("portCheck").toInt());
  binding.names =
      control->property("shownTexts").toBool() ? ChannelNames::ShownTexts : ChannelNames::SelectedEntries;
  return binding;
}

}  // namespace printset
