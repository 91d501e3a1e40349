/*
 * Remembers the results of reverse look-ups (address to name) and forward look-ups (host to
 * address) in two expiring maps guarded by one mutex. m_find and m_findHost first consult the
 * memory through m_recall or m_recallHost. On a miss they call the injected look-up without the
 * lock, then store the result for as long as m_keepFor gives. Two callers missing the same key may
 * both look it up; the later store overwrites the earlier one.
 */
#include "links/c_peernames.h"

#include <utility>

#include "platform/c_clock.h"

template <class Key, class Value>
bool c_peerNames::c_answers<Key, Value>::m_recall(const Key& key, std::int64_t now, std::optional<Value>& value) const {
  auto known = entries_.find(key);
  // An entry holds while now < untilMs. Example: stored at 1000 with a keep of 30000, it is
  // recalled up to 30999.
  if (known == entries_.end() || now >= known->second.untilMs) return false;
  value = known->second.value;
  return true;
}

template <class Key, class Value>
void c_peerNames::c_answers<Key, Value>::m_remember(const Key& key, std::optional<Value> value, std::int64_t now,
                                                    std::int64_t untilMs) {
  // At capacity the expired entries go first; if none has expired, all go. Example: 4096 live
  // entries are cleared, and the new one leaves one. This runs even when the key is already
  // stored.
  if (entries_.size() >= maximumEntries) {
    std::erase_if(entries_, [now](const auto& entry) { return entry.second.untilMs <= now; });
    if (entries_.size() >= maximumEntries) entries_.clear();
  }
  entries_[key] = c_entry{std::move(value), untilMs};
}

c_peerNames::c_peerNames(c_lookUp lookUp, std::int64_t timeToLiveMs, std::int64_t unansweredTimeToLiveMs,
                         c_hostLookUp hostLookUp)
    : lookUp_(std::move(lookUp)),
      hostLookUp_(std::move(hostLookUp)),
      timeToLiveMs_(timeToLiveMs),
      unansweredTimeToLiveMs_(unansweredTimeToLiveMs) {}

std::int64_t c_peerNames::m_keepFor(c_nameLookup result) const {
  switch (result) {
    case c_nameLookup::found:
    // A definite "no name" is kept as long as a name. Stopped and any other result give 0, and so
    // are not stored.
    case c_nameLookup::none: return timeToLiveMs_;
    case c_nameLookup::failed: return unansweredTimeToLiveMs_;
    default: return 0;
  }
}

c_nameLookup c_peerNames::m_find(std::uint32_t address, std::string& name, c_waitable* stop) {
  bool named = false;
  // A remembered failed look-up is stored as nullopt, so recalling it yields none, not failed.
  if (m_recall(address, named, name)) return named ? c_nameLookup::found : c_nameLookup::none;
  std::string found;
  const c_nameLookup result = lookUp_(address, found, stop);
  // The clock is read after the look-up, so the keep time counts from the answer.
  if (const std::int64_t keepMs = m_keepFor(result); keepMs > 0) {
    const std::int64_t now = c_clock::m_monotonicMilliseconds();
    c_mutexGuard lock(mutex_);
    names_.m_remember(address, result == c_nameLookup::found ? std::optional(found) : std::nullopt, now, now + keepMs);
  }
  if (result == c_nameLookup::found) name = found;
  return result;
}

bool c_peerNames::m_recall(std::uint32_t address, bool& named, std::string& name) {
  const std::int64_t now = c_clock::m_monotonicMilliseconds();
  std::optional<std::string> known;
  {
    c_mutexGuard lock(mutex_);
    if (!names_.m_recall(address, now, known)) return false;
  }
  named = known.has_value();
  if (named) name = *known;
  return true;
}

c_nameLookup c_peerNames::m_findHost(const std::string& host, std::uint32_t& address, c_socketFailure& failure,
                                     c_waitable* stop) {
  bool resolved = false;
  // On a recalled answer, failure is left as the caller passed it.
  if (m_recallHost(host, resolved, address)) return resolved ? c_nameLookup::found : c_nameLookup::none;
  std::uint32_t found = 0;
  const c_nameLookup result = hostLookUp_(host, found, stop, failure);
  // A configured name that does not resolve may be mended soon: it is asked for again as one without answer is.
  const std::int64_t keepMs = m_keepFor(result == c_nameLookup::none ? c_nameLookup::failed : result);
  if (keepMs > 0) {
    const std::int64_t now = c_clock::m_monotonicMilliseconds();
    c_mutexGuard lock(mutex_);
    addresses_.m_remember(host, result == c_nameLookup::found ? std::optional(found) : std::nullopt, now,
                          now + keepMs);
  }
  if (result == c_nameLookup::found) address = found;
  return result;
}

bool c_peerNames::m_recallHost(const std::string& host, bool& resolved, std::uint32_t& address) {
  const std::int64_t now = c_clock::m_monotonicMilliseconds();
  std::optional<std::uint32_t> known;
  {
    c_mutexGuard lock(mutex_);
    if (!addresses_.m_recall(host, now, known)) return false;
  }
  resolved = known.has_value();
  if (resolved) address = *known;
  return true;
}

c_peerNames& c_peerNames::m_process() {
  // A function-local static, built on first use with the default system look-ups; C++ makes its
  // construction happen once, even across threads.
  static c_peerNames names;
  return names;
}
