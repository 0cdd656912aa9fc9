#include "printer/model.h"

#include <cstdio>
#include <cstring>

#include "printer/font.h"

namespace printset::vprinter {
namespace {
// How far GS FF moves the paper to reach the next mark, before the offset.
constexpr int kMarkGap = 40;

std::string Units(int units) {
  char mm[48];
  std::snprintf(mm, sizeof mm, "%+d units (%.2f mm)", units, units * kMotionUnitMm);
  return mm;
}

std::string Flag(int v) { return v < 0 ? "not set" : v ? "on" : "off"; }

// Size mode of FS p, GS / and GS v 0: 0-3 or '0'-'3'; -1 for another.
int SizeMode(int m) {
  if (m >= 48) m -= 48;
  return m >= 0 && m <= 3 ? m : -1;
}
}  // namespace

Model::Model(int paperWidth, Conditions state, Identity identity)
    : width_(paperWidth),
      state_(state),
      identity_(std::move(identity)),
      paper_(paperWidth),
      line_(paperWidth, kLineRows) {}

Effect Model::Apply(const Event& e) {
  Effect fx;
  auto p = [&](size_t i) { return e.Param(i); };
  if (e.op != Op::Text) EndText();
  switch (e.op) {
    case Op::Standard:
      ApplyStandard(e, fx);
      break;
    case Op::Text:
      Text(e.bytes);
      break;
    case Op::NulRun:
    case Op::Soh:
    case Op::MarkPrefix:
      break;
    case Op::Unknown:
    case Op::UnknownCommand:
      counters_.unknownBytes += static_cast<int>(e.bytes.size());
      break;
    case Op::Truncated:
    case Op::TooLarge:
      ++counters_.truncated;
      break;
    case Op::LineFeed:
      PrintLine();
      break;
    case Op::CarriageReturn:
      if (settings_.autoLineFeed == 1) PrintLine();
      break;
    case Op::FormFeed:
    case Op::Cancel:
      // In page mode these print or drop the page; else they clear the display.
      if (std_.page.on) {
        fx.note =
            e.op == Op::FormFeed ? " (in page mode: the page printed)" : " (in page mode: the page dropped)";
        EndPage(e.op == Op::FormFeed, e.op == Op::Cancel);
        break;
      }
      display_.text.clear();
      break;
    case Op::Initialise:
      Initialise();
      display_ = {};
      break;
    case Op::PrintMode: {
      const int n = p(0);
      modes_.fontB = n & 0x01;
      modes_.emphasised = n & 0x08;
      modes_.doubleHeight = n & 0x10;
      modes_.doubleWidth = n & 0x20;
      modes_.underline = n & 0x80;
      std_.widthMul = modes_.doubleWidth ? 2 : 1;
      std_.heightMul = modes_.doubleHeight ? 2 : 1;
      std_.underline = modes_.underline ? 1 : 0;
      break;
    }
    case Op::Justify: {
      const int n = p(0) >= 48 ? p(0) - 48 : p(0);
      if (n >= 0 && n <= 2) modes_.justification = n;
      break;
    }
    case Op::Unidirectional:
      modes_.unidirectional = p(0) & 1;
      break;
    case Op::LineSpacing:
      modes_.lineSpacing = p(0);
      break;
    case Op::PrintFeedLines:
      PrintLine(false);
      paper_.Feed(p(0) * modes_.lineSpacing);
      break;
    case Op::DrawerPulse:
      ++counters_.drawerPulses;
      counters_.lastDrawerPin = p(0) & 1 ? 5 : 2;
      break;
    case Op::UpsideDown:
      modes_.upsideDown = p(0) & 1;
      break;
    case Op::PrintColour:
      modes_.colour = p(0) & 1 ? 2 : 1;
      break;
    case Op::CutOnePoint:
      PrintLine(false);
      paper_.Cut();
      ++counters_.partialCuts;
      fx.cut = true;
      break;
    case Op::StatusEscV:
      ++counters_.statusQueries;
      fx.reply = EscVReply(state_);
      break;
    case Op::LedLamp:
      if (p(0) == '1' || p(0) == 1) display_.unitPriceLamp = true, display_.totalLamp = false;
      if (p(0) == '2' || p(0) == 2) display_.totalLamp = true, display_.unitPriceLamp = false;
      if (p(0) == '0' || p(0) == 0) display_.totalLamp = display_.unitPriceLamp = false;
      break;
    case Op::LedAmount: {
      const bool cr = e.bytes.back() == '\r';
      display_.text = GbkToUtf8(e.bytes.substr(3, e.bytes.size() - 3 - (cr ? 1 : 0)));
      break;
    }
    case Op::BitImage: {
      const int m = p(0), n = p(1) + 256 * p(2);
      const bool tall = m == 32 || m == 33;
      // The 8-dot modes print at a third of the vertical density: each bit
      // is three dots high, as tall as a 24-dot column.
      const int per = tall ? 3 : 1, dotWidth = m == 0 || m == 32 ? 2 : 1, dotHeight = tall ? 1 : 3;
      Bitmap item(n * dotWidth, 24);
      const std::string_view data = e.bytes.substr(5);
      for (int c = 0; c < n; ++c)
        for (int k = 0; k < per; ++k) {
          const uint8_t b = static_cast<uint8_t>(data[static_cast<size_t>(c * per + k)]);
          for (int bit = 0; bit < 8; ++bit)
            if (b & (0x80 >> bit))
              item.FillRect(c * dotWidth, (k * 8 + bit) * dotHeight, dotWidth, dotHeight);
        }
      if (n > 0) AddToLine(item);
      break;
    }
    case Op::ChineseOff:
      modes_.chinese = false;
      break;
    case Op::ChineseOn:
      modes_.chinese = true;
      break;
    case Op::ChineseSpacing:
      modes_.hanziLeft = p(0);
      modes_.hanziRight = p(1);
      break;
    case Op::ChineseMode:
      modes_.hanziDoubleWidth = p(0) & 0x04;
      modes_.hanziDoubleHeight = p(0) & 0x08;
      std_.hanziWidthMul = modes_.hanziDoubleWidth ? 2 : 1;
      std_.hanziHeightMul = modes_.hanziDoubleHeight ? 2 : 1;
      modes_.hanziUnderline = p(0) & 0x80;
      break;
    case Op::NvPrint: {
      const int n = p(0), m = SizeMode(p(1));
      if (n >= 1 && n <= static_cast<int>(nv_.size()) && m >= 0) {
        PrintImage(nv_[static_cast<size_t>(n - 1)].Scaled(1 + (m & 1), 1 + (m >> 1)));
        ++counters_.nvPrints;
      }
      break;
    }
    case Op::NvDefine: {
      // A new definition replaces every stored image.
      nv_.clear();
      size_t pos = e.PrefixLength() + 1;
      auto at = [&](size_t k) { return static_cast<int>(static_cast<uint8_t>(e.bytes[k])); };
      for (int i = 0; i < p(0); ++i) {
        const int x = at(pos) + 256 * at(pos + 1), y = at(pos + 2) + 256 * at(pos + 3);
        const size_t size = static_cast<size_t>(x) * y * 8;
        nv_.push_back(Bitmap::FromColumns(e.bytes.substr(pos + 4, size), x, y));
        pos += 4 + size;
      }
      break;
    }
    case Op::Cut: {
      const int m = p(0);
      const bool full = m == 0 || m == 48 || m == 65 || m == 97 || m == 103;
      const bool partial = m == 1 || m == 49 || m == 66 || m == 98 || m == 104;
      if (!full && !partial) break;
      PrintLine(false);
      if (m >= 65) paper_.Feed(p(1));
      paper_.Cut();
      ++(full ? counters_.fullCuts : counters_.partialCuts);
      fx.cut = true;
      break;
    }
    case Op::RasterImage: {
      const int m = SizeMode(p(0));
      const int x = p(1) + 256 * p(2), y = p(3) + 256 * p(4);
      if (m < 0) break;
      PrintImage(
          Bitmap::FromRows(e.bytes.substr(e.PrefixLength() + 5), x, y).Scaled(1 + (m & 1), 1 + (m >> 1)));
      break;
    }
    case Op::DownloadDefine:
      downloaded_ = Bitmap::FromColumns(e.bytes.substr(e.PrefixLength() + 2), p(0), p(1));
      break;
    case Op::DownloadPrint: {
      const int m = SizeMode(p(0));
      if (downloaded_.Empty() || m < 0) break;
      PrintImage(downloaded_.Scaled(1 + (m & 1), 1 + (m >> 1)));
      ++counters_.downloadedPrints;
      break;
    }
    case Op::BlackMarkOffset: {
      if (p(0) + 256 * p(1) != 4) break;
      const int units = p(4) + 256 * p(5);
      const int value = p(3) == 1 ? -units : units;
      if (p(2) == 1) blackMark_.printStart = value, ++blackMark_.printStartSets;
      if (p(2) == 2) blackMark_.cutTear = value, ++blackMark_.cutTearSets;
      break;
    }
    case Op::FeedToMark:
      PrintLine(false);
      paper_.Feed(kMarkGap + std::max(blackMark_.printStart, 0));
      ++counters_.feedsToMark;
      break;
    case Op::StatusDleEot:
      ++counters_.statusQueries;
      fx.reply = DleEotReply(state_, p(0));
      break;
    case Op::Identity:
      ++counters_.identityQueries;
      fx.reply = IdentityReply(identity_, state_, p(0));
      break;
    case Op::AutoStatusBack:
    case Op::RecoveryRequest:
      break;  // the printer's: they concern the connection and the mechanism
    case Op::Beeper:
      counters_.beeps += p(0);
      break;
    case Op::Speed:
      if (p(0) == 0x55) settings_.speed = 250;
      if (p(0) == 0x33) settings_.speed = 300;
      break;
    case Op::AutoDisconnect:
      if (p(0) == 0x55 && p(1) == 0x55) settings_.autoDisconnect = 0;
      break;
    case Op::PrintH: {
      const int w = modes_.fontB ? kFontBWidth : kFontAWidth;
      Text(std::string(static_cast<size_t>(width_ / w), 'H'));
      PrintLine();
      break;
    }
    case Op::HParameter:
      settings_.hParameter = p(0);
      break;
    case Op::CodePage:
      settings_.codePage = p(0);
      break;
    case Op::BaudRate: {
      static const int kRates[] = {4800, 9600, 19200, 38400, 57600, 115200, 2400};
      if (p(0) < 7) settings_.baudRate = kRates[p(0)];
      break;
    }
    case Op::Density:
      if (p(0) == 0x33 || p(0) == 0x55 || p(0) == 0x77) settings_.density = p(0);
      break;
    case Op::AutoLineFeed:
      if (p(0) == 0x22 || p(0) == 0x11) settings_.autoLineFeed = p(0) == 0x22;
      break;
    case Op::Buzzer:
      if (p(0) == 0x08 || p(0) == 0x06) settings_.buzzer = p(0) == 0x08;
      break;
    case Op::Reprint:
      if (p(0) == 0x55 || p(0) == 0x33) settings_.reprint = p(0) == 0x55;
      break;
    case Op::Emulation:
      if (p(0) == 0x55 || p(0) == 0x33) settings_.emulation = p(0);
      break;
    case Op::SmallFont:
      if (p(0) == 0xAA || p(0) == 0x77) settings_.smallFont = p(0) == 0xAA;
      break;
    case Op::VendorOther:
      break;
  }
  return fx;
}

std::vector<std::pair<std::string, std::string>> Model::Table() const {
  std::vector<std::pair<std::string, std::string>> t;
  const Settings& s = settings_;
  auto add = [&](const char* k, std::string v) { t.emplace_back(k, std::move(v)); };
  add("state", Words(state_));
  add("print speed", s.speed < 0 ? "not set" : std::to_string(s.speed) + " mm/s");
  add("print density", s.density < 0       ? "not set"
                       : s.density == 0x33 ? "light"
                       : s.density == 0x55 ? "normal"
                                           : "dark");
  add("code page t", s.codePage < 0 ? "not set" : std::to_string(s.codePage));
  add("H parameter T", s.hParameter < 0 ? "not set" : std::to_string(s.hParameter));
  add("serial baud rate", s.baudRate < 0 ? "not set" : std::to_string(s.baudRate) + " bps");
  add("emulation", s.emulation < 0 ? "not set" : s.emulation == 0x55 ? "EPSON ESC/POS" : "STAR(Line/T)");
  add("small font 9×17", Flag(s.smallFont));
  add("buzzer", Flag(s.buzzer));
  add("reprint", Flag(s.reprint));
  add("automatic line feed", Flag(s.autoLineFeed));
  add("auto disconnect", Flag(s.autoDisconnect));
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
  add("barcodes and 2-D codes", std::to_string(counters_.barcodes));
  add("not drawn", std::to_string(counters_.notDrawn));
  add("paper", std::to_string(paper_.Height()) + " rows, " + std::to_string(paper_.Cuts().size()) + " cuts");
  add("unknown bytes", std::to_string(counters_.unknownBytes));
  add("truncated commands", std::to_string(counters_.truncated));
  return t;
}

}  // namespace printset::vprinter
