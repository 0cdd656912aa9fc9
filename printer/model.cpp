/*
 * Applies parsed printer events to a simulated paper roll and reports what each did. Apply first
 * closes any pending text for every non-text event, dispatches by operation, then hands the boxes
 * gathered during the event to its Effect and adds the roll's newly fed dots, printed rows and
 * cuts to the maintenance totals. Those totals are read per counter number either since the last
 * reset or since the start, the latter at the resettable number plus 128. Table turns the settings
 * and counters into labelled text.
 */
#include "printer/model.h"

#include <cstdio>

namespace printset::vprinter {
namespace {
std::string Units(int units) {
  char mm[48];
  // The sign is always printed, with the length in millimetres beside it.
  std::snprintf(mm, sizeof mm, "%+d units (%.2f mm)", units, units * kMotionUnitMm);
  return mm;
}
}  // namespace

// The paper width sizes both the roll and the print line buffer, which is kLineRows tall.
Model::Model(int paperWidth, Conditions state, Identity identity)
    : width_(paperWidth),
      state_(state),
      identity_(std::move(identity)),
      paper_(paperWidth),
      line_(paperWidth, kLineRows) {}

Effect Model::Apply(const Event& e) {
  // The counters take what the command did to the roll (in page mode the
  // roll waits in page_ while the page is laid out).
  const auto roll = [this]() -> const Paper& { return std_.page.on ? page_ : paper_; };
  // Snapshots before the command; afterwards the differences are this event's share, and the roll
  // is chosen again at that point, so a change of page mode during the event can make a difference
  // negative, which then counts as zero.
  const long long moved = roll().Moved(), printed = roll().Printed();
  const long long cuts = counters_.fullCuts + counters_.partialCuts;
  Effect fx;
  // Text cut short by a command, a partial UTF-8 character or a lone lead byte, is printed before
  // the command acts.
  if (e.op != Op::Text) EndText();
  switch (e.op) {
    case Op::Command:
      if (e.command->apply) e.command->apply(*this, e, fx);
      break;
    case Op::Text:
      Text(e.bytes);
      break;
    case Op::NulRun:
      break;
    case Op::Unknown:
    case Op::UnknownCommand:
      counters_.unknownBytes += static_cast<int>(e.bytes.size());
      break;
    case Op::Truncated:
    case Op::TooLarge:
      ++counters_.truncated;
      break;
  }
  // Cleared after the move so that each Effect holds only its own event's boxes.
  fx.boxes = std::move(boxes_);
  boxes_.clear();
  maintenance_.fedDots += std::max(0LL, roll().Moved() - moved);
  maintenance_.dotRows += std::max(0LL, roll().Printed() - printed);
  maintenance_.cuts += std::max(0LL, counters_.fullCuts + counters_.partialCuts - cuts);
  return fx;
}

namespace {
// Counter n's place among the resettable ones; -1 for none.
int CounterIndex(int n) {
  for (size_t i = 0; i < kResettableCounters.size(); ++i)
    if (kResettableCounters[i] == n) return static_cast<int>(i);
  return -1;
}

// What counter i has counted since the start, in the units kept.
long long Raw(const Maintenance& m, int i) {
  switch (i) {
    case 0:
      return m.fedDots;
    case 1:
      return m.dotRows;
    case 2:
      return m.cuts;
    default:
      // Index 3 is not stored: it is the seconds since start on the steady clock.
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m.started)
          .count();
  }
}
}  // namespace

std::optional<long long> MaintenanceValue(const Maintenance& m, int n) {
  // A number not found among the resettable ones is read as cumulative, looked up at n - 128.
  const bool cumulative = CounterIndex(n) < 0;
  const int i = cumulative ? CounterIndex(n - 128) : CounterIndex(n);
  if (i < 0) return std::nullopt;
  // A since-reset value subtracts the raw total recorded at the last reset.
  const long long counted = Raw(m, i) - (cumulative ? 0 : m.resetAt[static_cast<size_t>(i)]);
  // Lines of the default line spacing (30 dots); hours.
  if (i == 0) return counted / 30;
  // Integer division truncates, e.g. 95 fed dots give 3 lines and 7199 seconds give 1 hour.
  if (i == 3) return counted / 3600;
  return counted;
}

bool ResetMaintenance(Maintenance& m, int n) {
  const int i = CounterIndex(n);
  if (i < 0) return false;
  // Only the resettable numbers reset, not their +128 forms; any other number returns false.
  m.resetAt[static_cast<size_t>(i)] = Raw(m, i);
  return true;
}

const char* MaintenanceName(int n) {
  // Either form of the number gives the same name; an unknown number gives nullptr.
  const int i = CounterIndex(n) >= 0 ? CounterIndex(n) : CounterIndex(n - 128);
  static constexpr const char* kNames[] = {"fed lines", "head energizing", "cuts", "operating hours"};
  return i < 0 ? nullptr : kNames[i];
}

std::vector<std::pair<std::string, std::string>> Model::Table() const {
  std::vector<std::pair<std::string, std::string>> t;
  const Settings& s = settings_;
  auto add = [&](const char* k, std::string v) { t.emplace_back(k, std::move(v)); };
  add("state", Words(state_));
  for (const SettingRow& row : SettingRows()) {
    // A negative value means the setting was never set.
    const int v = s.*row.member;
    add(row.key, v < 0 ? "not set" : row.Words(v));
  }
  // Lists each logo as width × height, marks ones with no dots as blank, and shows "empty" when
  // none are stored.
  std::string nv = nv_.empty() ? "empty" : "";
  for (const Bitmap& b : nv_)
    nv += (nv.empty() ? "" : ", ") + std::to_string(b.Width()) + " × " + std::to_string(b.Height()) +
          (b.Count() == 0 ? " (blank)" : "");
  add("NV logo", nv);
  add("downloaded image", downloaded_.Empty() ? "none"
                                              : std::to_string(downloaded_.Width()) + " × " +
                                                    std::to_string(downloaded_.Height()));
  add("black mark print start", Units(blackMark_.printStart));
  add("black mark cut/tear", Units(blackMark_.cutTear));
  add("cuts",
      std::to_string(counters_.fullCuts) + " full, " + std::to_string(counters_.partialCuts) + " partial");
  add("drawer pulses",
      std::to_string(counters_.drawerPulses) +
          (counters_.drawerPulses ? " (pin " + std::to_string(counters_.lastDrawerPin) + ")" : ""));
  add("beeps", std::to_string(counters_.beeps));
  add("status queries", std::to_string(counters_.statusQueries));
  add("identity queries", std::to_string(counters_.identityQueries));
  add("Chinese mode", modes_.chinese ? "on" : "off");
  add("character code page",
      std::to_string(std_.codePage) +
          (std_.internationalSet ? ", set " + std::to_string(std_.internationalSet) : "") +
          (std_.utf8 ? " (text in UTF-8)" : ""));
  add("character size", std::to_string(std_.widthMul) + " × " + std::to_string(std_.heightMul));
  add("page mode", std_.page.on ? "on" : "off");
  add("panel buttons", counters_.panelButtonsOff ? "off" : "on");
  add("stop at paper near end", counters_.nearEndStop ? "on" : "off");
  add("barcodes and 2-D codes", std::to_string(counters_.barcodes));
  add("not drawn", std::to_string(counters_.notDrawn));
  add("characters printed as boxes", std::to_string(counters_.boxes));
  add("paper", std::to_string(paper_.Height()) + " rows, " + std::to_string(paper_.Cuts().size()) + " cuts");
  add("unknown bytes", std::to_string(counters_.unknownBytes));
  add("truncated commands", std::to_string(counters_.truncated));
  return t;
}

}  // namespace printset::vprinter
