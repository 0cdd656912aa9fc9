#include "widgets/action_invoke.h"

#include <QAbstractButton>
#include <stdexcept>

#include "core/dialogs.h"
#include "demos/status.h"
#include "link/status_text.h"
#include "nvlogo/nvcommands.h"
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
                          const std::function<Values()>& read) {
  const Action& action = Row(id);
  if (action.delivery == Delivery::OpenWindow) throw std::logic_error(id + " opens a window");
  const NameSource names =
      action.names == ChannelNames::ShownTexts ? NameSource::ShownText : NameSource::SelectedEntry;
  if (action.channel == ChannelRule::CheckFirst && !link.PortCheck()) return {};
  if (action.channel == ChannelRule::SerialOrNetwork) {
    // The command sets the printer's serial rate: a parallel port, or no
    // port at all, cannot be where that printer is.
    const Channel channel = link.Choice(names).channel();
    if (channel == Channel::None || channel == Channel::Parallel) {
      dialogs().ShowMessage(kNeedsSerialOrNetwork);
      return {};
    }
  }
  if (action.channel == ChannelRule::SerialOnly && link.Choice(names).channel() != Channel::Serial) {
    dialogs().ShowMessage(kSelectSerialPort);
    return {};
  }
  ByteString bytes;
  try {
    bytes = action.build(read());
  } catch (const ENotice& refused) {
    dialogs().ShowMessage(refused.what());
    return {};
  }
  // Built in full first: a value that does not convert is told before the
  // port check.
  if (action.channel == ChannelRule::CheckAfterBuild && !link.PortCheck()) return {};
  SendOptions options;
  if (action.channel == ChannelRule::CheckAtSend) options.portCheck = PortCheck::First;
  const ChannelChoice choice = link.Choice(names);
  switch (action.delivery) {
    case Delivery::Send:
    case Delivery::OpenWindow:
      for (int i = 0; i < action.sends; ++i) link.Send(owner, bytes, names, options);
      return {};
    case Delivery::NvLogoDownload:
      SendNvLogoDownload(link, owner, bytes, choice);
      return {};
    case Delivery::Copies: {
      const int copies = read().Int("copies");
      const uint64_t total = TestPageCopiesSize(copies, bytes.size());
      const SendOutcome outcome =
          link.Run<SendOutcome>(owner, total, {choice, {}}, [&](PrinterLink& l, Transfer& t) {
            return l.SendCopies(
                choice, copies, [&](int i) { return TestPageCopy(i, bytes); }, [](int) {}, t);
          });
      link.ShowOutcome(outcome);
      return {};
    }
    case Delivery::StatusExchange: {
      const StatusFamily family = StatusFamilyOfIndex(action.Code(read(), "model"));
      const ByteString replies = link.Run<ByteString>(
          owner, bytes.size() * 5, {choice, {}},
          [&](PrinterLink& l, Transfer& t) { return l.ExchangeStatus(choice, bytes, t); });
      return {JudgeReply(ReplyDigits(replies, family.mask), family.offlinePattern).text};
    }
    case Delivery::ReadStatus: {
      const PrinterStatus status =
          link.Run<PrinterStatus>(owner, bytes.size(), {choice, {}},
                                  [&](PrinterLink& l, Transfer& t) { return l.ReadStatus(choice, t); });
      dialogs().ShowMessage(Joined(StatusLines(status)));
      return {StatusSummary(status)};
    }
    case Delivery::ReadIdentity: {
      const PrinterIdentity identity =
          link.Run<PrinterIdentity>(owner, bytes.size(), {choice, {}},
                                    [&](PrinterLink& l, Transfer& t) { return l.ReadIdentity(choice, t); });
      dialogs().ShowMessage(Joined(IdentityLines(identity)));
      return {};
    }
  }
  return {};
}

void SendNvLogoDownload(LiveLink& link, QWidget* owner, const ByteString& bytes,
                        const ChannelChoice& choice) {
  // The printer gets a moment to settle before success is reported.
  const SendOutcome outcome =
      link.Run<SendOutcome>(owner, bytes.size(), {choice, {}}, [&](PrinterLink& l, Transfer& t) {
        const SendOutcome sent =
            l.SendToPrinter(bytes, choice, {.afterSendWait = timeouts::kNvDownloadAfterSend}, t);
        if (sent == SendOutcome::SentNetwork) t.Sleep(timeouts::kNvDownloadSettle);
        return sent;
      });
  link.ShowOutcome(outcome);
  if (outcome == SendOutcome::SentNetwork) dialogs().ShowMessage(kDownloadDone);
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
