#include "tracking/ctm_traceloss.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

#include "core/ctm_config.h"
#include "core/ctm_logging.h"
#include "platform/c_recordloss.h"

namespace {

class TraceFolders {
 public:
  using c_said = c_recordLoss::c_said;

  // Applies the change to the folder's account; what it said, and the records
  // lost meanwhile when it said writing goes on.
  template <typename Change>
  c_said m_change(const std::string& folder, bool create, std::uint64_t& lost, Change change) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = accounts_.find(folder);
    if (found == accounts_.end()) {
      if (!create) return c_said::nothing;
      if (accounts_.size() >= limit) m_forgetClear();
      found = accounts_.emplace(folder, c_recordLoss("the trace folder " + folder)).first;
    }
    const bool wasClear = found->second.m_isClear();
    const c_said said = change(found->second, lost);
    const bool isClear = found->second.m_isClear();
    if (wasClear != isClear) unclear_.fetch_add(isClear ? -1 : 1);
    return said;
  }
  bool m_anyUnclear() const { return unclear_.load() != 0; }

 private:
  // Keeps what a clear account knows (when it last said a loss) until there are
  // more folders than a plant has segments.
  void m_forgetClear() {
    for (auto account = accounts_.begin(); account != accounts_.end();)
      account = account->second.m_isClear() ? accounts_.erase(account) : std::next(account);
  }

  static constexpr std::size_t limit = 4096;
  std::mutex mutex_;
  std::map<std::string, c_recordLoss> accounts_;  // guarded by mutex_
  std::atomic<int> unclear_{0};                   // accounts that are not clear
};

TraceFolders& folders() {
  static TraceFolders* const known = new TraceFolders;
  return *known;
}

// The segment's folder; empty without an installation.
std::string segmentFolder(const std::string& tmId, const std::string& lsId) {
  const std::string home = CTM_config::m_getHomePath();
  return home.empty() ? home : home + "/run/log/" + tmId + '/' + lsId;
}

void tell(const std::string& folder, c_recordLoss::c_said said, const std::string& reason, std::uint64_t lost) {
  if (said == c_recordLoss::c_said::losing) CTM_logging::m_log(1, ev::TRACE_RECORDS_LOST, "ss", folder, reason);
  if (said == c_recordLoss::c_said::writtenAgain) CTM_logging::m_log(2, ev::TRACE_WRITTEN_AGAIN, "si", folder, lost);
}

void lose(const std::string& tmId, const std::string& lsId, std::uint64_t records, const std::string& reason,
          bool fresh) {
  const std::string folder = segmentFolder(tmId, lsId);
  if (folder.empty()) return;
  std::uint64_t lost = 0;
  const auto said = folders().m_change(folder, true, lost, [&](c_recordLoss& account, std::uint64_t&) {
    return account.m_lost(records, reason, fresh);
  });
  tell(folder, said, reason, lost);
}

}  // namespace

void CTM_traceLoss::m_fileNotMade(const std::string& tmId, const std::string& lsId, const std::string& reason) {
  lose(tmId, lsId, 0, reason, true);
}

void CTM_traceLoss::m_lost(const std::string& tmId, const std::string& lsId, const std::string& reason,
                           bool fresh) {
  lose(tmId, lsId, 1, reason, fresh);
}

void CTM_traceLoss::m_written(const std::string& tmId, const std::string& lsId) {
  if (!folders().m_anyUnclear()) return;
  const std::string folder = segmentFolder(tmId, lsId);
  std::uint64_t lost = 0;
  const auto said = folders().m_change(folder, false, lost, [](c_recordLoss& account, std::uint64_t& lostMeanwhile) {
    return account.m_written(lostMeanwhile);
  });
  tell(folder, said, {}, lost);
}
