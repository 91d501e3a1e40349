/*
 * Checks, without writing anything, the places where a TM's records go. For each of the three
 * record kinds it finds the event log of the TM's source for that kind and files that log's store
 * as unwritable, or as taking records, and also under noRollover when it cannot roll over; kinds
 * that share one store are merged into one place. It then checks the TM's trace folder and, only
 * when that passes, each segment's folder below it.
 */
#include "tm/ctm_startchecks.h"

#include <cerrno>

#include "platform/c_diskspace.h"
#include "platform/c_errortext.h"
#include "platform/c_eventlog.h"
#include "platform/c_eventstore.h"
#include "platform/c_filesystem.h"
#include "topology/ctm_ls.h"
#include "topology/ctm_tm.h"

namespace {

// The kinds of records of a TM, each in the log of one of its sources.
struct RecordKind {
  const char* name;
  const char* source;
};
// The order here is the order of a merged place's owners, so one store of all three kinds reads
// "events, telegrams and statistics".
constexpr RecordKind recordKinds[] = {{"events", "CORE"}, {"telegrams", "TCTM"}, {"statistics", "STATISTICAL"}};

// Adds the owner to the place at the path, or the place.
void addOwner(std::vector<CTM_recordPlace>& places, const std::string& path, const std::string& owner,
              const std::string& reason) {
  for (CTM_recordPlace& place : places)
    if (place.path == path) {
      place.owners.push_back(owner);
      return;
    }
  // A new place keeps the reason of the first kind that found it; later kinds that share the path
  // add only their owner.
  places.push_back({path, {owner}, reason});
}

// Why no trace file can be made in the folder; empty when one can.
std::string traceFolderFailure(const std::string& folder) {
  int error = 0;
  if (!c_fileSystem::m_canCreateIn(folder, error)) return c_systemErrorText(error);
  // Room is checked only once a file can be created, and no room is reported as the system text of
  // ENOSPC.
  return c_diskHasRoom(folder) ? std::string() : c_systemErrorText(ENOSPC);
}

}  // namespace

CTM_recordPlaces CTM_checkRecordPlaces(const std::string& home, const CTM_tm& tm) {
  CTM_recordPlaces places;
  const std::string& tmId = tm.m_getId();
  for (const RecordKind& kind : recordKinds) {
    // For a TM "T1" the source of events is "T1_CORE".
    const std::string log = c_eventLog::m_logOfSource(tmId + "_" + kind.source);
    std::string path;
    if (!c_eventLog::m_storePath(log, path)) {
      addOwner(places.unwritable, "the log " + log, kind.name,
               "it has no store, as neither XDG_STATE_HOME nor HOME names a folder");
    } else if (const std::string why = c_eventStore::m_whyNotWritable(path); !why.empty()) {
      addOwner(places.unwritable, path, kind.name, why);
    } else {
      addOwner(places.stores, path, kind.name, {});
      // A writable store can land in both stores and noRollover.
      if (const std::string noOld = c_eventStore::m_whyNoRollover(path); !noOld.empty())
        addOwner(places.noRollover, path, kind.name, noOld);
    }
  }
  const std::string tmFolder = home + "/run/log/" + tmId;
  if (const std::string why = traceFolderFailure(tmFolder); !why.empty()) {
    places.traceFolders.push_back({tmFolder, {tmId}, why});
    return places;
  }
  // The loop ends at the first null child.
  for (std::size_t i = 0; const CTM_ls* segment = tm.m_getChild(i); ++i) {
    const std::string folder = tmFolder + "/" + segment->m_getId();
    if (const std::string why = traceFolderFailure(folder); !why.empty())
      places.traceFolders.push_back({folder, {segment->m_getId()}, why});
  }
  return places;
}
