#pragma once
// CTM_traceLoss: the trace records that a segment's trace folder
// ($TM_HOME/run/log/<TM>/<LS>) loses while the TM runs (a full disk, a file that
// cannot be made), said as an event store's losses are (c_recordLoss): a line on
// standard error when the folder starts losing them and one when it is written
// again, with the number lost meanwhile; each also as an event in the TM's base
// event log. The records of a bag tracked without a trace file, as its file
// could not be made, count as lost in its segment's folder too.
// Safe to call from any thread: each folder's account has a mutex of its own,
// and the events are logged after it is given back. A record written to a folder
// that has nothing to say takes no lock.

#include <string>

class CTM_traceLoss {
 public:
  class c_folder;

  // The account of a trace folder, the same for every trace of the folder and
  // kept for the life of the process (a plant has a bounded number of segments);
  // null for an empty path (no installation).
  static c_folder* m_folderOf(const std::string& path);
  // No trace file could be made in the folder, for the reason.
  static void m_fileNotMade(c_folder* folder, const std::string& reason);
  // A record was lost: for the reason, or (fresh false) to an earlier failure
  // to make its file, which says nothing new.
  static void m_lost(c_folder* folder, const std::string& reason, bool fresh);
  // A record was written to the folder. An atomic load while the folder has lost none.
  static void m_written(c_folder* folder);
};
