// The readings of any port: the printer's real-time status and its identity.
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
  return rows;
}

}  // namespace printset
