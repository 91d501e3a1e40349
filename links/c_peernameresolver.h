#pragma once
// c_peerNameResolver: the name look-ups of one listener, made on threads of its
// own, so that a name service that is slow to answer, or silent, holds up no
// accept: the names of its peers (reverse) and the addresses of the host names
// that the configuration gives for them (forward). One thread runs from the
// start to the stop; while requests wait, more are started, up to
// maximumLookUps look-ups side by side, and each of those ends once it has found
// no request for idleMs. Forward look-ups go before the peers' names, as few
// names are configured and every peer may need them. The accept thread asks, is woken by m_answered and
// takes the answers; each look-up also goes into the shared c_peerNames, so
// that a peer whose answer came too late for its connection is named at once
// the next time.
//
// Threads: the owner starts and stops it while no accept thread runs; the accept
// thread requests, withdraws and takes answers. mutex_ guards the requests, the
// answers and the threads. m_stop abandons the look-ups under way (their helper
// processes are killed, c_namelookup.h), so it never waits for a name server.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "core/c_syncObject.h"
#include "links/c_peernames.h"
#include "platform/c_annotatedmutex.h"

class c_peerNameResolver {
 public:
  static constexpr std::size_t maximumLookUps = 8;
  static constexpr int idleMs = 1000;

  // A peer's name (host empty) or a configured host name's address.
  struct c_query {
    std::uint32_t address = 0;
    std::string host;
    bool operator==(const c_query&) const = default;
  };
  struct c_answer {
    c_query query;
    c_nameLookup result = c_nameLookup::failed;
    std::string name;           // of a reverse query that found one
    std::uint32_t address = 0;  // of a forward query that found one
    c_socketFailure failure;    // of a forward query whose look-up did not find
  };

  explicit c_peerNameResolver(c_peerNames& names) : names_(names) {}
  ~c_peerNameResolver() { m_stop(); }
  c_peerNameResolver(const c_peerNameResolver&) = delete;
  c_peerNameResolver& operator=(const c_peerNameResolver&) = delete;

  // Starts the first thread; false when it could not be made.
  bool m_start();
  // Abandons the look-ups under way and ends the threads; requests and answers
  // not taken are dropped.
  void m_stop();

  // Asks for the answer, unless it is asked for already.
  void m_request(const c_query& query);
  // Forgets the request if its look-up has not begun.
  void m_withdraw(const c_query& query);
  // Ready (and taken by the wait) when answers have come since the last wait.
  c_waitable* m_answered() const { return answered_.m_getHandle(); }
  // The answers that have come, in order.
  std::vector<c_answer> m_takeAnswers();

 private:
  struct c_thread {
    std::thread thread;
    bool ended = false;  // its loop is over: it is joined when the next one starts
  };

  void m_run(c_thread& self);
  // One more thread (joining those that have ended), unless none can be made.
  void m_addThreadLocked() TM_REQUIRES(mutex_);

  c_peerNames& names_;
  c_event stop_;
  c_semaphore requested_{0, static_cast<int>(maximumLookUps)};
  c_semaphore answered_{0, 1};
  c_annotatedMutex mutex_;
  bool started_ TM_GUARDED_BY(mutex_) = false;
  std::list<c_thread> threads_ TM_GUARDED_BY(mutex_);  // the first one runs until the stop
  std::size_t running_ TM_GUARDED_BY(mutex_) = 0;        // threads not ended
  std::size_t busy_ TM_GUARDED_BY(mutex_) = 0;           // threads in a look-up
  std::deque<c_query> requests_ TM_GUARDED_BY(mutex_);
  std::vector<c_query> lookingUp_ TM_GUARDED_BY(mutex_);
  std::vector<c_answer> answers_ TM_GUARDED_BY(mutex_);
};
