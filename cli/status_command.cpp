#include "cli/status_command.h"

#include <pthread.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonObject>
#include <atomic>
#include <ostream>
#include <thread>

#include "cli/json_lines.h"
#include "link/comport.h"
#include "link/devices.h"
#include "link/status_text.h"
#include "link/transfer.h"
#include "link/vovarid.h"

namespace printset {

namespace {
using namespace std::chrono_literals;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QJsonValue Optional(const std::optional<uint8_t>& id) {
  return id ? QJsonValue(static_cast<int>(*id)) : QJsonValue(QJsonValue::Null);
}
QJsonValue Optional(const std::optional<std::string>& text) {
  return text ? QJsonValue(Q(*text)) : QJsonValue(QJsonValue::Null);
}

// The answered replies, in the order asked.
std::string RawHex(const PrinterStatus& status) {
  ByteString raw;
  for (const auto& reply : status.replies)
    if (reply) raw += static_cast<char>(*reply);
  return HexDump(raw);
}

// A refused connection, a missing device or a port's error: no answer.
PrinterStatus ReadOrNone(PrinterLink& link, const ChannelChoice& choice, Transfer& transfer,
                         std::string& error) {
  error.clear();
  try {
    return link.ReadStatus(choice, transfer);
  } catch (const ESendCancelled&) {
    throw;
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

void WriteStatus(const ActionCommand& c, const PrinterStatus& status, const std::string& error,
                 std::ostream& out) {
  if (c.json) {
    QJsonObject conditions;
    for (const ConditionBits& bits : kConditionBits) conditions[bits.name] = status.Has(bits.condition);
    QJsonArray replies;
    for (const auto& reply : status.replies) replies.append(Optional(reply));
    QJsonObject o{
        {"type", "status"},         {"action", Q(c.action->id)},
        {"port", Q(c.port)},        {"answered", status.Answered()},
        {"ready", status.Ready()},  {"online", status.Answered() && !status.Has(Condition::Offline)},
        {"conditions", conditions}, {"replies", replies},
        {"raw", Q(RawHex(status))}, {"summary", Q(StatusSummary(status))}};
    if (!error.empty()) o["error"] = Q(error);
    WriteJsonLine(out, o);
    return;
  }
  if (!error.empty()) out << "error: " << error << '\n';
  if (c.values.Flag("watch")) {
    out << StatusSummary(status) << std::endl;
    return;
  }
  for (const std::string& line : StatusLines(status)) out << line << '\n';
  out.flush();
}

int Code(const PrinterStatus& status) { return status.Ready() ? 0 : 1; }

// The signal thread ends, by its signal or by ours.
void End(std::atomic<bool>& over, const Transfer& transfer, std::thread& stopper) {
  over = true;
  if (!transfer.Cancelled()) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
}

// Reads every second and tells each change until SIGINT or SIGTERM.
int Watch(const ActionCommand& c, PrinterLink& link, const ChannelChoice& choice, std::ostream& out) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  Transfer transfer;
  std::atomic<bool> over{false};
  // The signal ends the wait or the reading at once.
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    if (!over) transfer.Cancel();
  });
  int code = 1;
  std::optional<std::string> last;
  try {
    for (;;) {
      std::string error;
      const PrinterStatus status = ReadOrNone(link, choice, transfer, error);
      code = Code(status);
      const std::string now = StatusSummary(status) + error;
      if (now != last) WriteStatus(c, status, error, out);
      last = now;
      transfer.Sleep(1s);
    }
  } catch (const ESendCancelled&) {
  } catch (...) {
    End(over, transfer, stopper);
    throw;
  }
  End(over, transfer, stopper);
  return code;
}
}  // namespace

ChannelChoice ChoiceOf(const ActionCommand& c) {
  ChannelChoice choice;
  const auto& ports = PortNames();
  for (size_t i = 0; i < ports.size(); ++i)
    if (ports[i] == c.port) choice.portIndex = static_cast<int>(i);
  choice.portText = c.port;
  choice.portName = c.port;
  choice.rateText = c.baud;
  choice.address = c.ip;
  return choice;
}

bool IsReading(const Action& action) {
  return action.delivery == Delivery::ReadStatus || action.delivery == Delivery::ReadIdentity;
}

int RunReading(const ActionCommand& c, std::ostream& out) {
  const DeviceMap devices = DeviceMap::FromEnvironment();
  VOVarID net(devices);
  TComPort cp(devices);
  PrinterLink link(devices, net, cp);
  const ChannelChoice choice = ChoiceOf(c);
  if (c.action->delivery == Delivery::ReadStatus) {
    if (c.values.Flag("watch")) return Watch(c, link, choice, out);
    Transfer transfer;
    std::string error;
    const PrinterStatus status = ReadOrNone(link, choice, transfer, error);
    WriteStatus(c, status, error, out);
    return Code(status);
  }
  Transfer transfer;
  const PrinterIdentity id = link.ReadIdentity(choice, transfer);
  if (c.json) {
    WriteJsonLine(out, {{"type", "identity"},
                        {"action", Q(c.action->id)},
                        {"port", Q(c.port)},
                        {"answered", AnyAnswer(id)},
                        {"model-id", Optional(id.modelId)},
                        {"type-id", Optional(id.typeId)},
                        {"firmware-id", Optional(id.firmwareId)},
                        {"firmware", Optional(id.firmware)},
                        {"maker", Optional(id.maker)},
                        {"model-name", Optional(id.model)},
                        {"serial", Optional(id.serial)},
                        {"fonts", Optional(id.fonts)}});
  } else {
    for (const std::string& line : IdentityLines(id)) out << line << '\n';
    out.flush();
  }
  return AnyAnswer(id) ? 0 : 1;
}

}  // namespace printset
