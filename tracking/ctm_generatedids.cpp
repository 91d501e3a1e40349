#include "tracking/ctm_generatedids.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/ctm_config.h"
#include "core/ctm_logging.h"
#include "platform/c_datetime.h"
#include "tracking/ctm_bit_trace.h"

namespace {

constexpr int sequenceAfterFailedScan = 50000;
// Characters of the TM id that generated ids carry, and where they carry them.
constexpr std::size_t tmIdSliceStart = 2;
constexpr std::size_t generatedSliceStart = 1;
constexpr std::size_t sliceLength = 2;
constexpr std::size_t dayPosition = 3;
constexpr std::size_t prefixLength = 6;
constexpr std::size_t idLength = 11;

std::string_view slice(std::string_view text, std::size_t start, std::size_t length) {
  return start < text.size() ? text.substr(start, length) : std::string_view();
}

constexpr std::int64_t secondsPerDay = 86400;

std::int64_t dayNumberOf(std::int64_t utcSeconds) {
  return utcSeconds / secondsPerDay - (utcSeconds % secondsPerDay < 0 ? 1 : 0);
}

// The number the digits spell, or -1 when there are none or others.
int numberIn(std::string_view digits) {
  if (digits.empty()) return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

int dayOfYear(std::int64_t dayNumber) {
  const c_dateTime date = c_dateTime::m_fromSeconds(dayNumber * secondsPerDay);
  int day = date.m_day();
  for (int month = 1; month < date.m_month(); ++month) day += c_dateTime::m_daysInMonth(date.m_year(), month);
  return day;
}

// The sequence number of an id of the prefix, or -1.
int numberOf(std::string_view id, std::string_view prefix) {
  if (id.size() != idLength || id.substr(0, prefixLength) != prefix) return -1;
  return numberIn(id.substr(prefixLength));
}

}  // namespace

CTM_generatedIds::CTM_generatedIds(std::string tmId, c_segmentIds segmentIds)
    : tmId_(std::move(tmId)),
      tmIdSlice_(slice(tmId_, tmIdSliceStart, sliceLength)),
      segmentIds_(std::move(segmentIds)),
      taken_(std::make_unique<c_numbers>()) {}

bool CTM_generatedIds::m_dayStartOf(std::string_view id, std::int64_t utcSeconds, std::int64_t& dayStart) {
  if (id.size() != idLength || id[0] != 'W' || numberIn(id.substr(prefixLength)) < 0) return false;
  const int day = numberIn(id.substr(dayPosition, prefixLength - dayPosition));
  // The day of that number nearest to now: a bag lives hours, and a
  // neighbour's clock may have passed midnight before this one.
  const int year = c_dateTime::m_fromSeconds(utcSeconds).m_year();
  bool found = false;
  for (int candidateYear = year - 1; candidateYear <= year + 1; ++candidateYear) {
    const std::int64_t yearStart = c_dateTime::m_fromFields(candidateYear, 1, 1, 0, 0, 0).m_seconds();
    const std::int64_t nextYearStart = c_dateTime::m_fromFields(candidateYear + 1, 1, 1, 0, 0, 0).m_seconds();
    const std::int64_t start = yearStart + (day - 1) * secondsPerDay;
    if (day < 1 || start >= nextYearStart) continue;
    if (!found || std::abs(start - utcSeconds) < std::abs(dayStart - utcSeconds)) dayStart = start;
    found = true;
  }
  return found;
}

bool CTM_generatedIds::m_isGeneratedHere(const std::string& id) const {
  return tmIdSlice_.size() == sliceLength && slice(id, generatedSliceStart, sliceLength) == tmIdSlice_;
}

void CTM_generatedIds::m_enterDay(std::int64_t utcSeconds) {
  const std::int64_t day = dayNumberOf(utcSeconds);
  if (day_ != noDay && day <= day_) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", dayOfYear(day));
  prefix_ = "W" + tmIdSlice_ + digits;
  if (day_ == noDay) {
    int highest = -1;
    bool scanned = true;
    for (const std::string& lsId : segmentIds_()) {
      int last = -1;
      if (!CTM_BIT_trace::findLastTraceNumber(tmId_, lsId, prefix_, last, day * secondsPerDay)) scanned = false;
      if (last > highest) highest = last;
    }
    filesBelow_ = scanned ? highest + 1 : numberCount;
    next_ = scanned ? highest + 1 : sequenceAfterFailedScan;
  } else {
    // No scan saw this day's files: a clock set back may have let an earlier
    // run of the TM reach the day already.
    filesBelow_ = numberCount;
    next_ = 0;
  }
  day_ = day;
  exhausted_ = false;
  taken_->reset();
  noKeepingAside_.clear();
}

// The own folder is looked at for every number: the bag's trace must not go on
// with another bag's history.
bool CTM_generatedIds::m_isFreeOfTraces(const std::string& id, const std::string& lsId, bool lookEverywhere) {
  const std::string home = CTM_config::m_getHomePath();
  const std::int64_t dayStart = day_ * secondsPerDay;
  std::int64_t lastWritten = 0;
  if (lookEverywhere) {
    for (const std::string& other : segmentIds_()) {
      if (other == lsId) continue;
      const std::string path = CTM_BIT_trace::m_pathOf(home, tmId_, other, id);
      if (CTM_BIT_trace::m_ageOf(path, dayStart, lastWritten) == CTM_BIT_trace::c_age::ofTheDay) return false;
    }
  }
  const std::string own = CTM_BIT_trace::m_pathOf(home, tmId_, lsId, id);
  switch (CTM_BIT_trace::m_ageOf(own, dayStart, lastWritten)) {
    case CTM_BIT_trace::c_age::none: return true;
    case CTM_BIT_trace::c_age::ofTheDay: return false;
    case CTM_BIT_trace::c_age::ofAnEarlierYear: {
      // What keeps one file from being renamed keeps its neighbours too: a
      // folder of last year's files would cost a rename and an event each.
      std::string folder = own.substr(0, own.rfind('/'));
      if (noKeepingAside_.count(folder) != 0) return false;
      if (CTM_BIT_trace::m_keepAside(own, lastWritten, ev::TRACE_KEEP_ASIDE_FAILED)) return true;
      noKeepingAside_.insert(std::move(folder));
      return false;
    }
  }
  return false;
}

bool CTM_generatedIds::m_generate(std::int64_t utcSeconds, const std::string& lsId, const c_isHeld& isHeld,
                                  std::string& id) {
  c_mutexGuard guard(mutex_);
  m_enterDay(utcSeconds);
  const int dayInYear = dayOfYear(day_);
  if (!exhausted_) {
    int next = next_;
    bool wrapped = false;
    for (int tried = 0; tried < numberCount; ++tried, ++next) {
      // Five digits: a longer id would break every peer's pattern.
      if (next >= numberCount) {
        next = 0;
        wrapped = true;
      }
      if (taken_->test(static_cast<std::size_t>(next))) continue;
      char digits[16];
      std::snprintf(digits, sizeof digits, "%05d", next);
      std::string candidate = prefix_ + digits;
      if ((isHeld && isHeld(candidate)) || !m_isFreeOfTraces(candidate, lsId, next < filesBelow_)) continue;
      if (wrapped) CTM_logging::m_log(2, ev::GENERATED_ID_WRAPPED, "si", lsId, dayInYear);
      taken_->set(static_cast<std::size_t>(next));
      next_ = next + 1;
      id = std::move(candidate);
      return true;
    }
    // Numbers come free again only on the next day.
    exhausted_ = true;
  }
  CTM_logging::m_log(1, ev::GENERATED_IDS_EXHAUSTED, "si", lsId, dayInYear);
  return false;
}

void CTM_generatedIds::m_noteTaken(std::int64_t utcSeconds, const std::string& id) {
  if (id.empty() || id[0] != 'W' || !m_isGeneratedHere(id)) return;
  c_mutexGuard guard(mutex_);
  m_enterDay(utcSeconds);
  const int number = numberOf(id, prefix_);
  if (number >= 0) taken_->set(static_cast<std::size_t>(number));
}
