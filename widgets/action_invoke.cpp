#include "widgets/action_invoke.h"

#include <QAbstractButton>
#include <stdexcept>

#include "core/dialogs.h"
#include "link/status_text.h"
#include "widgets/live_link.h"

namespace printset {

namespace {
const Action& Row(const std::string& id) {
  const Action* action = FindAction(id);
  if (!action) throw std::logic_error("no action " + id);
  return *action;
}
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}
}  // namespace

ActionResult InvokeAction(LiveLink& link, QWidget* owner, const std::string& id,
                          const std::function<Values()>& read, const RunHooks& hooks) {
  const Action& action = Row(id);
  const NameSource names =
      action.names == ChannelNames::ShownTexts ? NameSource::ShownText : NameSource::SelectedEntry;
  const Prepared prepared = Prepare(action, read(), link.Choice(names));
  ActionResult result;
  if (!prepared.plan) {
    dialogs().ShowMessage(prepared.outcome == RunOutcome::PortCheckRefused ? link.noticeText
                                                                           : prepared.notice.window);
    return result;
  }
  if (hooks.prepared) hooks.prepared(*prepared.plan);
  result.run = link.Deliver(owner, *prepared.plan, hooks);
  result.delivered = true;
  for (const Notice& notice : result.run.notices)
    dialogs().ShowMessage(result.run.outcome == RunOutcome::PortCheckRefused ? link.noticeText
                                                                             : notice.window);
  if (result.run.verdict) result.verdict = result.run.verdict->text;
  if (result.run.status) {
    dialogs().ShowMessage(Joined(StatusLines(*result.run.status)));
    result.verdict = StatusSummary(*result.run.status);
  }
  if (result.run.identity) dialogs().ShowMessage(Joined(IdentityLines(*result.run.identity)));
  return result;
}

std::string ChoiceValue(const std::string& id, const std::string& parameter, int index) {
  const Parameter* p = Row(id).Param(parameter);
  if (!p) throw std::logic_error("no parameter " + parameter + " of " + id);
  return p->ValueOfIndex(index);
}

void DescribeControl(QWidget* control, const Action& action) {
  const QString description = QString::fromStdString(action.description);
  control->setToolTip(description);
  control->setAccessibleDescription(description);
  QString name = QString::fromStdString(action.caption);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) name = button->text();
  name.remove('&');
  control->setAccessibleName(name.simplified());
  control->setProperty("actionId", QString::fromStdString(action.id));
}

}  // namespace printset
