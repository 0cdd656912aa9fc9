/*
 * Builds the stack's parts in declaration order; without a given net, a VOVarID is built over the
 * stack's own device map.
 */
#include "link/link_stack.h"

#include <utility>

namespace printset {

LinkStack::LinkStack(DeviceMap devices, std::unique_ptr<NetLibrary> net)
    : devices_(std::move(devices)),
      net_(net ? std::move(net) : std::make_unique<VOVarID>(devices_)),
      cp_(devices_),
      link_(devices_, *net_, cp_) {}

}  // namespace printset
