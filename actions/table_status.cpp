// The readings of any port: the printer's real-time status, its identity
// and its maintenance counters; and the reset of those counters.
#include <array>

#include "actions/table.h"
#include "core/realtime_queries.h"

namespace printset {

namespace {
// Every query of its kind, in the order the link asks them.
template <class Query, class Numbers>
ByteString Queries(Query query, const Numbers& numbers) {
  ByteString bytes;
  for (int n : numbers) bytes += query(n);
  return bytes;
}
}  // namespace

std::vector<Action> StatusActions() {
  std::vector<Action> rows;
  Parameter watch{"watch", ParamKind::Flag,
                  "ask every second and print a line at each change until interrupted"};
  watch.defaultValue = "off";
  Action status{
      "status",
      "Ask the printer on any port whether it is ready to print, with every condition of its status",
      {watch}};
  status.build = [](const Values&) { return Queries(StatusQuery, std::array{1, 2, 3, 4}); };
  status.delivery = Delivery::ReadStatus;
  rows.push_back(std::move(status));

  Action identify{
      "identify",
      "Ask the printer on any port which printer it is: model, type, firmware, maker and serial number"};
  identify.build = [](const Values&) { return Queries(IdentityQuery, kIdentityQueries); };
  identify.delivery = Delivery::ReadIdentity;
  rows.push_back(std::move(identify));

  Action counters{
      "counters",
      "Ask the printer on any port for its maintenance counters: fed lines, head energizing, cuts "
      "and operating hours, each since its reset and in all"};
  counters.build = [](const Values&) {
    ByteString bytes;
    for (const MaintenanceCounter& c : kMaintenanceCounters)
      bytes += CounterQuery(c.resettable) + CounterQuery(c.cumulative);
    return bytes;
  };
  counters.delivery = Delivery::ReadCounters;
  rows.push_back(std::move(counters));

  // The codes are places in kMaintenanceCounters; "all" is past them.
  Parameter which{"counter", ParamKind::Choice, "the resettable counter to reset, or all four"};
  which.items = {{"fed-lines", 0}, {"head-energizing", 1}, {"cuts", 2}, {"operating-hours", 3}, {"all", 4}};
  which.defaultValue = "all";
  Action reset{"counters-reset",
               "Reset the printer's resettable maintenance counters to 0 (GS g 0); the cumulative ones stay",
               {which}};
  reset.build = [](const Values& v) {
    const int code = FindAction("counters-reset")->Code(v, "counter");
    ByteString bytes;
    for (size_t i = 0; i < kMaintenanceCounters.size(); ++i)
      if (code == static_cast<int>(i) || code == static_cast<int>(kMaintenanceCounters.size()))
        bytes += CounterReset(kMaintenanceCounters[i].resettable);
    return bytes;
  };
  // Printers keep the counters in NV memory. A reset sets no value a later
  // one would replace: it stands for its bytes alone.
  reset.writesNv = true;
  rows.push_back(std::move(reset));
  return rows;
}

}  // namespace printset
