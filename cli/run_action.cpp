// Runs one action of the command line over the printer link, without any
// window: the same rows, builders and link as a click.
#include <QJsonArray>
#include <QJsonObject>
#include <ostream>

#include "actions/picture_files.h"
#include "cli/command_line.h"
#include "cli/json_lines.h"
#include "cli/preview_command.h"
#include "cli/status_command.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "demos/status.h"
#include "link/comport.h"
#include "link/devices.h"
#include "link/printer_link.h"
#include "link/transfer.h"
#include "link/vovarid.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/picture_reader.h"

namespace printset {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::Parallel:
      return "parallel";
    case Channel::Serial:
      return "serial";
    case Channel::Network:
      return "network";
    case Channel::None:
      break;
  }
  return "none";
}

class Reporter {
 public:
  Reporter(const ActionCommand& c, std::ostream& out) : c_(c), out_(out) {}

  void Box(const char* kind, const std::string& text) {
    if (c_.json)
      WriteJsonLine(out_, {{"type", "box"}, {"kind", kind}, {"text", Q(text)}, {"action", Q(c_.action->id)}});
    else
      out_ << kind << ": " << text << std::endl;
  }
  void Sent(const ChannelChoice& choice, uint64_t bytes, uint64_t sent, const char* outcome) {
    if (c_.json) {
      QJsonObject o{{"type", "send"},
                    {"action", Q(c_.action->id)},
                    {"port", Q(c_.port)},
                    {"channel", ChannelName(choice.channel())},
                    {"bytes", static_cast<qint64>(bytes)},
                    {"sent", static_cast<qint64>(sent)},
                    {"outcome", outcome}};
      if (choice.channel() == Channel::Serial) o["rate"] = Q(c_.baud);
      if (choice.channel() == Channel::Network) o["address"] = Q(c_.ip);
      WriteJsonLine(out_, o);
    } else {
      out_ << c_.action->id << ": " << sent << " of " << bytes << " bytes " << outcome << " over " << c_.port
           << std::endl;
    }
  }
  void DryRun(const std::vector<ByteString>& sends) {
    if (c_.json) {
      QJsonArray hex;
      for (const ByteString& s : sends) hex.append(Q(HexDump(s)));
      WriteJsonLine(out_, {{"type", "dry run"}, {"action", Q(c_.action->id)}, {"sends", hex}});
      return;
    }
    for (const ByteString& s : sends) out_ << HexDump(s) << std::endl;
  }
  void Status(const StatusVerdict& verdict, const std::string& digits) {
    if (c_.json)
      WriteJsonLine(
          out_,
          {{"type", "status"}, {"action", Q(c_.action->id)}, {"text", verdict.text}, {"replies", Q(digits)}});
    else
      out_ << "status: " << verdict.text << std::endl;
  }

 private:
  const ActionCommand& c_;
  std::ostream& out_;
};

// The bytes of each send the action makes.
std::vector<ByteString> Sends(const ActionCommand& c, const ByteString& bytes) {
  const Action& a = *c.action;
  if (a.delivery == Delivery::Copies) {
    std::vector<ByteString> copies;
    for (int i = 1; i <= c.values.Int("copies"); ++i) copies.push_back(TestPageCopy(i, bytes));
    return copies;
  }
  return std::vector<ByteString>(static_cast<size_t>(a.sends), bytes);
}

int Execute(const ActionCommand& c, Reporter& report) {
  const Action& a = *c.action;
  const ChannelChoice choice = ChoiceOf(c);
  if (!c.dryRun) {
    if (a.channel == ChannelRule::SerialOrNetwork &&
        (choice.channel() == Channel::Parallel || choice.channel() == Channel::None)) {
      report.Box("information", kNeedsSerialOrNetwork);
      return 1;
    }
    if (a.channel == ChannelRule::SerialOnly && choice.channel() != Channel::Serial) {
      report.Box("information", kSelectSerialPort);
      return 1;
    }
  }
  ByteString bytes;
  try {
    bytes = a.build(c.values);
  } catch (const ENotice& refused) {
    report.Box("information", refused.what());
    return 1;
  }
  const std::vector<ByteString> sends = Sends(c, bytes);
  if (c.dryRun) {
    report.DryRun(sends);
    return 0;
  }

  const DeviceMap devices = DeviceMap::FromEnvironment();
  VOVarID net(devices);
  TComPort cp(devices);
  PrinterLink link(devices, net, cp);
  uint64_t total = 0;
  for (const ByteString& s : sends) total += s.size();
  Transfer transfer(total);

  if (a.delivery == Delivery::StatusExchange) {
    const StatusFamily family = StatusFamilyOfIndex(a.Code(c.values, "model"));
    const std::string digits = ReplyDigits(link.ExchangeStatus(choice, bytes, transfer), family.mask);
    const StatusVerdict verdict = JudgeReply(digits, family.offlinePattern);
    report.Status(verdict, digits);
    return verdict.verdict == Verdict::Online ? 0 : 1;
  }

  SendOutcome outcome = SendOutcome::NothingSent;
  if (a.delivery == Delivery::Copies) {
    outcome = link.SendCopies(
        choice, static_cast<int>(sends.size()), [&](int i) { return sends[static_cast<size_t>(i - 1)]; },
        [](int) {}, transfer);
  } else {
    SendOptions options;
    if (a.delivery == Delivery::NvLogoDownload) options.afterSendWait = timeouts::kNvDownloadAfterSend;
    for (const ByteString& s : sends) {
      outcome = link.SendToPrinter(s, choice, options, transfer);
      if (outcome == SendOutcome::ConnectFailed) break;
    }
    // The printer gets a moment to settle before success is reported.
    if (a.delivery == Delivery::NvLogoDownload && outcome == SendOutcome::SentNetwork) {
      transfer.Sleep(timeouts::kNvDownloadSettle);
      report.Sent(choice, total, transfer.Sent(), "sent");
      report.Box("information", kDownloadDone);
      return 0;
    }
  }
  if (outcome == SendOutcome::ConnectFailed) {
    report.Sent(choice, total, transfer.Sent(), "connect failed");
    report.Box("information", kConnectError);
    return 1;
  }
  report.Sent(choice, total, transfer.Sent(), "sent");
  return 0;
}
}  // namespace

int RunActionCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // Pictures of every format the machine reads, not just bitmaps.
  SetPictureFileReader(&LoadPictureFile);
  if (words.at(0) == kPreviewCommand) return RunPreviewCommand(words, out, err);
  if (words.at(0) == "actions") {
    if (words.size() > 1) {
      err << "printset: actions takes no values\n";
      return 2;
    }
    out << ActionsText();
    return 0;
  }
  std::string error;
  const auto command = ParseActionCommand(words, error);
  if (!command) {
    err << "printset: " << error << std::endl;
    // A job that asked for the report finds the reason there too.
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "--report" && words[i + 1] == "json")
        WriteJsonLine(out, {{"type", "bad command line"}, {"reason", Q(error)}});
    return 2;
  }
  if (command->help) {
    out << ActionHelp(*command->action);
    return 0;
  }
  if (command->action->delivery == Delivery::OpenWindow) {
    err << "printset: " << command->action->id << " opens a window; start printset --service" << std::endl;
    return 2;
  }
  Reporter report(*command, out);
  try {
    if (IsReading(*command->action) && !command->dryRun) return RunReading(*command, out);
    return Execute(*command, report);
  } catch (const std::exception& e) {
    report.Box("error", ErrorBoxText(e.what()));
    return 1;
  }
}

}  // namespace printset
