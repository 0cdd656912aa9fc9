#pragma once
// Points the main window's channel at a listener of the test's own: only
// ever an address of this machine, on a port the test opened.
#include "app/application.h"
#include "link/ports.h"
#include "tests/support/named.h"
#include "widgets/combobox.h"
#include "widgets/ipedit.h"

inline void UseLoopback(printset::Windows& w, int port) {
  Named<printset::TIPEdit>(*w.Form1, "IPE")->SetIPString("127.0.0.1");
  w.devices.SetNetPort(port);
  Named<printset::TComboBox>(*w.Form1, "dk")->PickItem(printset::PortPosition("Ethernet"));
}
