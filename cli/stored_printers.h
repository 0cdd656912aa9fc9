#pragma once
// What history and forget share: the fleet store opened without making
// one, the printers a word names in it, and the words for a printer and a
// time as people read them.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "engine/report.h"
#include "store/fleet_store.h"

namespace printset {

// PRINTER and --state, as both commands take them.
Parameter PrinterParameter(const char* description);
Parameter StateParameter();

// A failure, told on standard error and as an error record with --report
// json: 1, the exit status.
int StoreCommandFailed(const std::string& command, const std::string& text, bool json, std::ostream& out,
                       std::ostream& err);

// The store --state names, or none with the failure told: no file yet
// (nothing is made), or one that cannot be used. To read only, a store
// the user cannot write is read as it stands.
std::unique_ptr<FleetStore> StoreOrTell(const std::string& command, const std::string& state,
                                        StoreAccess access, bool json, std::ostream& out, std::ostream& err);

// --state's file, or the default store where it was not given.
std::string StorePath(const std::string& state);

// The printers `word` names: by their name in the inventory, their
// serial, or their target as written or in any other form that reaches
// it ("127.0.0.1" for "127.0.0.1:9100", "com3" for "COM3"). Several where
// one name was given to more than one printer.
std::vector<StoredPrinter> PrintersNamed(const std::vector<StoredPrinter>& printers, const std::string& word);

// "no printer front in the fleet store FILE", 1, told.
int UnknownPrinter(const std::string& command, const std::string& word, const FleetStore& store, bool json,
                   std::ostream& out, std::ostream& err);

// "name", "serial" (null where known by its target) and "target".
void SetStoredPrinter(JsonObject& record, const StoredPrinter& printer);

// "front 127.0.0.1:9100 (serial S-77)", "till COM3 (known by its target)".
std::string PrinterText(const StoredPrinter& printer);

// "2026-12-13" as that local day's midnight, or an ISO time
// "2026-12-13T21:40", "…:12", "…:12.345", with "Z" or "+01:00" for its
// zone (local time without). None for anything else or a date that does
// not exist.
std::optional<StoreClock::time_point> ParseSince(const std::string& text);

// "2026-12-13 21:40:12", local time.
std::string LocalTimeText(StoreClock::time_point at);

}  // namespace printset
