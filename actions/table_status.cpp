// The readings of any port: the printer's real-time status and its identity.
#include "actions/table.h"

namespace printset {

namespace {
// DLE EOT 1 … 4 and GS I 1, 2, 3, 65 … 69, in the order they are asked.
ByteString Queries(char first, char second, std::initializer_list<int> ns) {
  ByteString bytes;
  for (int n : ns) bytes += ByteString{first, second, static_cast<char>(n)};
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
  status.build = [](const Values&) { return Queries(0x10, 0x04, {1, 2, 3, 4}); };
  status.delivery = Delivery::ReadStatus;
  rows.push_back(std::move(status));

  Action identify{
      "identify",
      "Ask the printer on any port which printer it is: model, type, firmware, maker and serial number"};
  identify.build = [](const Values&) { return Queries(0x1D, 'I', {1, 2, 3, 65, 66, 67, 68, 69}); };
  identify.delivery = Delivery::ReadIdentity;
  rows.push_back(std::move(identify));
  return rows;
}

}  // namespace printset
