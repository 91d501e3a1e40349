#pragma once
// The start's check of the places where a TM writes what it records: the
// event-log store of each kind of record, and the trace folders of the TM and of
// each of its logical segments. The event log and the trace files drop what they
// cannot write without a word, so the start says beforehand which place cannot
// take it, and why; the TM runs on, and a place that mends is written again.
// Writes nothing and leaves nothing behind.

#include <string>
#include <vector>

class CTM_tm;

// A store or a trace folder, and what the check found of it.
struct CTM_recordPlace {
  std::string path;  // "the log <name>" for a log that has no store
  // Of a store: the kinds of records it holds, of "events", "telegrams" and
  // "statistics", in that order. Of a trace folder: the id of its TM or segment.
  std::vector<std::string> owners;
  std::string reason;  // why it fails the check; empty where it passes
};

struct CTM_recordPlaces {
  std::vector<CTM_recordPlace> stores;      // those that take records
  std::vector<CTM_recordPlace> unwritable;  // stores that take none
  std::vector<CTM_recordPlace> noRollover;  // stores that take records but whose folder takes no ".old" file
  std::vector<CTM_recordPlace> traceFolders;  // those in which no trace file can be made
};

// The places of the TM of the installation at `home` (TM_HOME). A segment's
// trace folder is looked at only when the TM's own one passes, as it lies below.
CTM_recordPlaces CTM_checkRecordPlaces(const std::string& home, const CTM_tm& tm);
