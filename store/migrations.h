#pragma once
// The store's schema, version by version: kMigrations[i] brings a store of
// version i to version i + 1. A new version is one more step at the end,
// never a change to a step a store may already have taken.
#include <iterator>

namespace printset {

// Each step brings the schema from the version before it to its own; a
// store is brought up step by step, all in one transaction.
inline constexpr const char* kMigrations[] = {
    // 1: printers by key, and every line they got.
    "CREATE TABLE printers("
    "  id INTEGER PRIMARY KEY,"
    "  kind TEXT NOT NULL CHECK (kind IN ('serial', 'target')),"
    "  key TEXT NOT NULL,"
    "  name TEXT NOT NULL DEFAULT '',"
    "  target TEXT NOT NULL DEFAULT '',"
    "  UNIQUE (kind, key));"
    "CREATE TABLE lines("
    "  id INTEGER PRIMARY KEY,"
    "  printer INTEGER NOT NULL REFERENCES printers(id),"
    "  at INTEGER NOT NULL,"  // milliseconds since 1970, UTC
    "  name TEXT NOT NULL,"
    "  target TEXT NOT NULL,"
    "  digest TEXT NOT NULL,"
    "  action TEXT NOT NULL,"
    "  profile TEXT NOT NULL,"
    "  line INTEGER NOT NULL,"
    "  outcome TEXT NOT NULL CHECK (outcome IN ('confirmed', 'sent', 'partial')),"
    "  nv INTEGER NOT NULL CHECK (nv IN (0, 1)));"
    "CREATE INDEX lines_by_digest ON lines(printer, digest);"
    "CREATE INDEX lines_by_time ON lines(printer, at);",
    // 2: what a line sets, so that a later line of the setting replaces
    // it (the lines before have none); when each printer's identity was
    // last read; and which serial answered last at each target.
    "ALTER TABLE lines ADD COLUMN setting TEXT;"
    "CREATE INDEX lines_by_setting ON lines(printer, setting);"
    "ALTER TABLE printers ADD COLUMN seen INTEGER;"
    "CREATE TABLE sightings("
    "  target TEXT PRIMARY KEY,"
    "  printer INTEGER NOT NULL REFERENCES printers(id),"
    "  at INTEGER NOT NULL);",
};

}  // namespace printset
