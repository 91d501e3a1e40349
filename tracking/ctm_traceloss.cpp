#include "tracking/ctm_traceloss.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/ctm_logging.h"
#include "platform/c_annotatedmutex.h"
#include "platform/c_recordloss.h"

class CTM_traceLoss::c_folder {
 public:
  explicit c_folder(std::string path) : path_(std::move(path)), loss_("the trace folder " + path_) {}

  // Applies the change to the folder's account and tells what it said: the
  // records lost meanwhile when it said writing goes on.
  template <typename Change>
  void m_change(const std::string& reason, Change change) {
    std::uint64_t lost = 0;
    c_recordLoss::c_said said = c_recordLoss::c_said::nothing;
    {
      c_mutexGuard guard(mutex_);
      said = change(loss_, lost);
      unclear_.store(!loss_.m_isClear(), std::memory_order_relaxed);
    }
    if (said == c_recordLoss::c_said::losing) CTM_logging::m_log(1, ev::TRACE_RECORDS_LOST, "ss", path_, reason);
    if (said == c_recordLoss::c_said::writtenAgain)
      CTM_logging::m_log(2, ev::TRACE_WRITTEN_AGAIN, "si", path_, lost);
  }
  // Something to say at the next record written; a stale answer only delays that
  // line to the record after.
  bool m_isUnclear() const { return unclear_.load(std::memory_order_relaxed); }

 private:
  const std::string path_;
  c_annotatedMutex mutex_;
  c_recordLoss loss_ TM_GUARDED_BY(mutex_);
  std::atomic<bool> unclear_{false};
};

namespace {

class TraceFolders {
 public:
  CTM_traceLoss::c_folder* m_folderOf(const std::string& path) {
    c_mutexGuard guard(mutex_);
    std::unique_ptr<CTM_traceLoss::c_folder>& folder = folders_[path];
    if (!folder) folder = std::make_unique<CTM_traceLoss::c_folder>(path);
    return folder.get();
  }

 private:
  c_annotatedMutex mutex_;
  std::map<std::string, std::unique_ptr<CTM_traceLoss::c_folder>> folders_ TM_GUARDED_BY(mutex_);
};

// Never destroyed: a trace may be written while the process exits.
TraceFolders& folders() {
  static TraceFolders* const known = new TraceFolders;
  return *known;
}

}  // namespace

CTM_traceLoss::c_folder* CTM_traceLoss::m_folderOf(const std::string& path) {
  return path.empty() ? nullptr : folders().m_folderOf(path);
}

void CTM_traceLoss::m_fileNotMade(c_folder* folder, const std::string& reason) {
  if (folder == nullptr) return;
  folder->m_change(reason, [&](c_recordLoss& loss, std::uint64_t&) { return loss.m_lost(0, reason, true); });
}

void CTM_traceLoss::m_lost(c_folder* folder, const std::string& reason, bool fresh) {
  if (folder == nullptr) return;
  folder->m_change(reason, [&](c_recordLoss& loss, std::uint64_t&) { return loss.m_lost(1, reason, fresh); });
}

void CTM_traceLoss::m_written(c_folder* folder) {
  if (folder == nullptr || !folder->m_isUnclear()) return;
  folder->m_change({}, [](c_recordLoss& loss, std::uint64_t& lost) { return loss.m_written(lost); });
}
