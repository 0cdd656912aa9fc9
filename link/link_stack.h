#pragma once
// The printer link with everything it sends through: the port map, the
// network library and the serial port. Each front end makes one: the
// windows, a command-line run, each printer of a fleet. The link holds the
// others by reference, so the stack neither copies nor moves.
#include <memory>

#include "link/comport.h"
#include "link/devices.h"
#include "link/printer_link.h"
#include "link/vovarid.h"

namespace printset {

class LinkStack {
 public:
  // Ethernet goes through `net`; the network library (VOVarID) when none
  // is given.
  explicit LinkStack(DeviceMap devices, std::unique_ptr<NetLibrary> net = nullptr);
  LinkStack(const LinkStack&) = delete;
  LinkStack& operator=(const LinkStack&) = delete;

  // A port set here is the one the next connection opens.
  DeviceMap& Devices() { return devices_; }
  const DeviceMap& Devices() const { return devices_; }
  NetLibrary& Net() { return *net_; }
  TComPort& ComPort() { return cp_; }
  PrinterLink& Link() { return link_; }

 private:
  // In the order they lean on each other: each refers to those above it.
  DeviceMap devices_;
  std::unique_ptr<NetLibrary> net_;
  TComPort cp_;
  PrinterLink link_;
};

}  // namespace printset
