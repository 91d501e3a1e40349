/*
 * Writes the two kinds of standard-error lines of c_recordLoss. m_lost counts every dropped record
 * but starts a loss line only for a fresh failure, when no loss is open and the last loss line is
 * at least a minute old. m_written hands back the count, closes the open loss and clears the
 * count. m_lostText words the count for both these lines and for the owner.
 */
#include "platform/c_recordloss.h"

#include <cerrno>

#include "platform/c_clock.h"
#include "platform/c_standardstreams.h"

// True when no loss line went out yet, or the last one is at least repeatAfterMs old: with the
// last line at 10 000 ms, a loss at 70 000 ms may speak, one at 69 999 ms may not.
bool c_recordLoss::m_mayRepeat() const {
  return !lastLossLineMs_ || c_clock::m_monotonicMilliseconds() - *lastLossLineMs_ >= repeatAfterMs;
}

c_recordLoss::c_said c_recordLoss::m_lost(std::uint64_t records, const std::string& reason, bool fresh) {
  lost_ += records;
  if (lossSaid_ || !fresh || !m_mayRepeat()) return c_said::nothing;
  lossSaid_ = true;
  lastLossLineMs_ = c_clock::m_monotonicMilliseconds();
  c_standardStreams::m_writeKept(std::string(program_invocation_short_name) + ": " + place_ +
                                 " cannot be written: " + reason + "; its records are dropped until it can\n");
  return c_said::losing;
}

c_recordLoss::c_said c_recordLoss::m_written(std::uint64_t& lost) {
  lost = lost_;
  // Records lost within the minute while no loss was open stay counted in lost_ and are told by a
  // later write once the minute has passed.
  if (m_isClear() || (!lossSaid_ && !m_mayRepeat())) return c_said::nothing;
  // Losses that no loss line said are told now, and this line counts as one.
  if (!lossSaid_) lastLossLineMs_ = c_clock::m_monotonicMilliseconds();
  lossSaid_ = false;
  lost_ = 0;
  c_standardStreams::m_writeKept(std::string(program_invocation_short_name) + ": " + place_ + " is written again; " +
                                 m_lostText(lost) + "\n");
  return c_said::writtenAgain;
}

std::string c_recordLoss::m_lostText(std::uint64_t lost) {
  if (lost == 0) return "no records were lost";
  return lost == 1 ? "1 record was lost meanwhile" : std::to_string(lost) + " records were lost meanwhile";
}
