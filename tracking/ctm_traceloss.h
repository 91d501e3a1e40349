#pragma once
// CTM_traceLoss: the trace records that a segment's trace folder
// ($TM_HOME/run/log/<TM>/<LS>) loses while the TM runs (a full disk, a file that
// cannot be made), said as an event store's losses are (c_recordLoss): a line on
// standard error when the folder starts losing them and one when it is written
// again, with the number lost meanwhile; each also as an event in the TM's base
// event log. The records of a bag tracked without a trace file, as its file
// could not be made, count as lost in its segment's folder too.
// Safe to call from any thread: one mutex guards the folders' accounts, and the
// events are logged after it is given back.

#include <string>

class CTM_traceLoss {
 public:
  // No trace file could be made in the segment's folder, for the reason.
  static void m_fileNotMade(const std::string& tmId, const std::string& lsId, const std::string& reason);
  // A record was lost: for the reason, or (fresh false) to an earlier failure
  // to make its file, which says nothing new.
  static void m_lost(const std::string& tmId, const std::string& lsId, const std::string& reason, bool fresh);
  // A record of the segment was written. Costs nothing while no folder has lost any.
  static void m_written(const std::string& tmId, const std::string& lsId);
};
