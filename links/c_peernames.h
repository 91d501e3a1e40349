#pragma once
// c_peerNames: the host names of the peers that connect to the TM's listeners,
// and the addresses of the host names that the configuration gives for them,
// kept for a while. A definite answer (a name or an address, or none) is kept
// for the time to live, so that a controller coming back after a restart is
// named and matched at once, with no look-up; a look-up that got no answer (a
// silent name server) is kept for a shorter while, so that a peer connecting
// again and again does not wait for the name service each time. A stopped
// look-up is not kept. The listeners make their look-ups on threads of their own
// (c_peerNameResolver) and read this memory on their accept threads, so that a
// name service that is slow to answer holds up no connection.
//
// Threads: any; the mutex guards the entries, and no look-up runs under it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/c_annotatedmutex.h"
#include "platform/c_namelookup.h"

class c_waitable;

class c_peerNames {
 public:
  using c_lookUp = std::function<c_nameLookup(std::uint32_t address, std::string& name, c_waitable* stop)>;
  using c_hostLookUp = std::function<c_nameLookup(const std::string& host, std::uint32_t& address, c_waitable* stop,
                                                  c_socketFailure& failure)>;
  static constexpr std::int64_t defaultTimeToLiveMs = 10 * 60 * 1000;
  static constexpr std::int64_t defaultUnansweredTimeToLiveMs = 30 * 1000;
  // Peers from many addresses (a scan, a misconfigured network) must not grow
  // the store without end: past this many entries the stale ones go, and if
  // none is stale, all of them.
  static constexpr std::size_t maximumEntries = 4096;

  // By default the system's look-ups, each bounded (c_namelookup.h).
  explicit c_peerNames(c_lookUp lookUp = c_lookUpName, std::int64_t timeToLiveMs = defaultTimeToLiveMs,
                       std::int64_t unansweredTimeToLiveMs = defaultUnansweredTimeToLiveMs,
                       c_hostLookUp hostLookUp = c_lookUpHost);

  // The peer's name, looked up unless an answer is remembered: found; none (also
  // while a look-up without answer is remembered); failed; stopped.
  c_nameLookup m_find(std::uint32_t address, std::string& name, c_waitable* stop = nullptr);
  // Without a look-up: true when an answer is remembered, with `named` telling
  // whether it is a name (then in `name`).
  bool m_recall(std::uint32_t address, bool& named, std::string& name);

  // The address of a configured host name, the same way: found; none (the name
  // does not resolve, or a look-up without answer is remembered); failed;
  // stopped. The failure is that of a look-up made now. Only an address is kept
  // for the time to live: a name that does not resolve is kept as briefly as
  // one without answer.
  c_nameLookup m_findHost(const std::string& host, std::uint32_t& address, c_socketFailure& failure,
                          c_waitable* stop = nullptr);
  bool m_recallHost(const std::string& host, bool& resolved, std::uint32_t& address);

  // The names the listeners of the process share.
  static c_peerNames& m_process();

 private:
  // Answers by key, each until its time (monotonic ms); nullopt: none, or no answer.
  template <class Key, class Value>
  class c_answers {
   public:
    bool m_recall(const Key& key, std::int64_t now, std::optional<Value>& value) const;
    void m_remember(const Key& key, std::optional<Value> value, std::int64_t now, std::int64_t untilMs);

   private:
    struct c_entry {
      std::optional<Value> value;
      std::int64_t untilMs = 0;
    };
    std::unordered_map<Key, c_entry> entries_;
  };

  // How long a look-up's result is kept; 0 for one that is not.
  std::int64_t m_keepFor(c_nameLookup result) const;

  c_lookUp lookUp_;
  c_hostLookUp hostLookUp_;
  std::int64_t timeToLiveMs_;
  std::int64_t unansweredTimeToLiveMs_;
  c_annotatedMutex mutex_;
  c_answers<std::uint32_t, std::string> names_ TM_GUARDED_BY(mutex_);
  c_answers<std::string, std::uint32_t> addresses_ TM_GUARDED_BY(mutex_);
};
