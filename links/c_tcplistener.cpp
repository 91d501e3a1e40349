/*
 * Runs a listening socket with one accept thread that holds each accepted peer until its reverse
 * name and the addresses of the configured host names it might match are known, or its wait runs
 * out, and then passes it to the subclass's m_onAccept. m_acceptLoop waits on the socket, the stop
 * event and the resolver's answer object together. m_handOverWaiting turns resolver answers into
 * the state of waiting_, asks m_knowsEnough about each peer, and hands on ready or overdue peers
 * in arrival order. m_open must succeed before m_start. The status and its time are shared across
 * threads under statusMutex_.
 */
#include "links/c_tcplistener.h"

#include <algorithm>
#include <system_error>

#include "core/ctm_logging.h"
#include "platform/c_clock.h"
#include "platform/c_namelookup.h"

c_tcpListener::c_tcpListener(std::string name, c_peerNames& names)
    : name_(std::move(name)), names_(names), resolver_(names) {
  // status_ already starts closed; the call also stamps statusTime_ with the construction time.
  m_setStatus(statusClosed);
}

c_tcpListener::~c_tcpListener() { m_close(); }

c_nameLookup c_tcpListener::m_lookUpAddress(const std::string& host, std::uint32_t& address,
                                            c_socketFailure& failure, c_waitable* stop) {
  // An empty host leaves address 0, which m_listen binds as any local address, and counts as found
  // without a look-up.
  address = 0;
  if (host.empty()) return c_nameLookup::found;
  const c_nameLookup result = c_lookUpHost(host, address, stop, failure);
  // Only none and failed are logged; any other result that is not found, such as a stop, goes back
  // without an event.
  if (result == c_nameLookup::none || result == c_nameLookup::failed)
    CTM_logging::m_log(1, ev::LS_ADDRESS_FAILED, "isss", failure.error, failure.call, "hostname", host);
  return result;
}

bool c_tcpListener::m_open(int port, const std::string& host) {
  // A reopen first ends a running accept thread and closes the old socket, so m_start must be
  // called again afterwards.
  m_endListening();
  port_ = port;
  host_ = host;
  openFailure_ = {};
  std::uint32_t address = 0;
  // With no stop object this look-up cannot be interrupted; its failure is kept in openFailure_
  // for m_getOpenFailure.
  if (m_lookUpAddress(host, address, openFailure_, nullptr) != c_nameLookup::found) return false;
  return m_open(port, host, address);
}

bool c_tcpListener::m_open(int port, const std::string& host, std::uint32_t address) {
  m_endListening();
  port_ = port;
  host_ = host;
  // Writing through the reference makes m_getOpenFailure report the call that failed here.
  c_socketFailure& failure = openFailure_;
  failure = {};
  if (!c_socket::m_listen(address, port, backlog, socket_, failure)) {
    const std::string call = failure.call;
    // Bind and listen failures are address events that name the port; a failure of any other call
    // is a plain socket event.
    if (call == "bind()" || call == "listen()")
      CTM_logging::m_log(1, ev::LS_ADDRESS_FAILED, "issi", failure.error, call, "port", port);
    else
      CTM_logging::m_log(1, ev::LS_SOCKET_FAILED, "is", failure.error, call);
    return false;
  }
  m_setStatus(statusOpen);
  return true;
}

bool c_tcpListener::m_start() {
  // Short-circuiting means the resolver is started only for an open listener with no accept
  // thread.
  if (m_isOpen() && !acceptThread_.joinable() && resolver_.m_start()) {
    // A listener that was closed and started again would otherwise see the old stop and leave its
    // loop at once.
    stop_.m_reset();
    try {
      acceptThread_ = std::thread([this] { m_acceptLoop(); });
      CTM_logging::m_log(3, ev::LS_THREAD_STARTED, "s", name_);
      return true;
    } catch (const std::system_error&) {
      // Thread creation failed, so the resolver started above is stopped again rather than left
      // running.
      resolver_.m_stop();
    }
  }
  CTM_logging::m_log(1, ev::LS_THREAD_FAILED, "s", name_);
  return false;
}

bool c_tcpListener::m_close() {
  CTM_logging::m_log(1, ev::LS_CLOSED, "s", name_);
  m_endListening();
  return true;
}

void c_tcpListener::m_endListening() {
  m_setStatus(statusClosed);
  // The stop alone cannot wake a thread blocked on the socket; the shutdown does, and the join
  // waits until the thread has closed its waiting peers.
  if (acceptThread_.joinable()) {
    stop_.m_set();
    c_socketFailure failure;
    socket_.m_shutdown(failure);
    acceptThread_.join();
  }
  // The resolver stops only after the join, because the accept thread sends it requests and
  // withdrawals; the socket closes last so its descriptor never disappears under a waiting thread.
  resolver_.m_stop();
  m_closeSocket(socket_);
}

const std::string& c_tcpListener::m_describe() {
  describe_ = "((port=" + std::to_string(port_) + "))";
  return describe_;
}

bool c_tcpListener::m_setStatus(int status) {
  c_mutexGuard lock(statusMutex_);
  status_ = status;
  statusTime_ = c_clock::m_utcSeconds();
  return true;
}

int c_tcpListener::m_getStatus() const {
  c_mutexGuard lock(statusMutex_);
  return status_;
}

void c_tcpListener::m_getStatus(int& status, std::int64_t& utcSeconds) const {
  c_mutexGuard lock(statusMutex_);
  status = status_;
  utcSeconds = statusTime_;
}

void c_tcpListener::m_acceptLoop() {
  CTM_logging::m_registerThread(name_, "LS");
  // The configured addresses are read once per thread start. addressWaitMs_ is the longest look-up
  // limit of any configured name, and never less than nameWaitMs: with limits of 3000 and 8000 ms
  // it becomes 8000.
  configured_.clear();
  m_configuredAddresses(configured_);
  dotted_.clear();
  std::uint32_t ignored = 0;
  for (const std::string& address : configured_) dotted_.push_back(c_parseDottedAddress(address, ignored));
  configuredNames_ = static_cast<std::size_t>(std::count(dotted_.begin(), dotted_.end(), false));
  addressWaitMs_ = nameWaitMs;
  for (std::size_t i = 0; i < configured_.size(); ++i)
    if (!dotted_[i]) addressWaitMs_ = std::max(addressWaitMs_, c_lookUpLimitMs(configured_[i]));
  // Index 0 is the stop and index 1 the resolver's answers, so a wait result of 0 means stop.
  c_waitable* const wakeUps[] = {stop_.m_getHandle(), resolver_.m_answered()};
  std::int64_t restUntilMs = 0;  // after a failed accept
  while (!stop_.m_isSet()) {
    m_setStatus(statusAccepting);
    m_handOverWaiting();
    const std::int64_t now = c_clock::m_monotonicMilliseconds();
    const auto earliest = std::min_element(waiting_.begin(), waiting_.end(), [](const auto& one, const auto& other) {
      return one.deadlineMs < other.deadlineMs;
    });
    // The earliest deadline of a waiting peer bounds the wait; -1 means no peer waits and there is
    // no limit.
    std::int64_t deadlineMs = earliest == waiting_.end() ? -1 : earliest->deadlineMs;
    if (now < restUntilMs) {
      // Accepting nothing for now: only the stop, an answer or a deadline wakes the thread.
      deadlineMs = deadlineMs < 0 ? restUntilMs : std::min(deadlineMs, restUntilMs);
      // Example: at now 1000, resting until 1100, with a peer due at 1050, the thread sleeps 50 ms
      // and then hands that peer on.
      const std::int64_t timeoutMs = deadlineMs < 0 ? -1 : std::max<std::int64_t>(deadlineMs - now, 0);
      if (c_waitForAny(wakeUps, 2, timeoutMs) == 0) break;
      continue;
    }
    c_socketFailure failure;
    std::size_t woken = 0;
    const c_socketResult ready = socket_.m_waitReadable(deadlineMs, wakeUps, 2, woken, failure);
    if (ready == c_socketResult::stopped) {
      // Woken by the answer object rather than the stop, the loop goes round so m_handOverWaiting
      // takes the new answers.
      if (woken == 0) break;
      continue;
    }
    c_socket accepted;
    std::uint32_t peerAddress = 0;
    // When the wait timed out or failed, its result stands in for the accept; a time-out simply
    // loops so overdue peers are handed on.
    const c_socketResult result =
        ready == c_socketResult::done ? socket_.m_accept(accepted, peerAddress, failure) : ready;
    if (result == c_socketResult::done) {
      m_admit(std::move(accepted), peerAddress);
    } else if (result != c_socketResult::timedOut) {
      // Out of descriptors, say: rest a little instead of spinning, then serve again.
      CTM_logging::m_log(1, ev::LS_SOCKET_FAILED, "is", failure.error, failure.call);
      restUntilMs = c_clock::m_monotonicMilliseconds() + acceptRetryMs;
    }
  }
  // Peers still waiting for their names are not handed on to a listener that stops.
  for (c_waitingPeer& peer : waiting_) m_closeSocket(peer.socket);
  waiting_.clear();
  CTM_logging::m_unregisterThread();
}

void c_tcpListener::m_admit(c_socket accepted, std::uint32_t peerAddress) {
  // waiting_ is in arrival order, so index 0 is the peer that has waited longest; it goes on with
  // what is known before the new one is added.
  if (waiting_.size() >= maximumWaiting) m_handOverWaitingPeer(0);
  c_waitingPeer& peer = waiting_.emplace_back();
  peer.socket = std::move(accepted);
  peer.address = peerAddress;
  peer.dotted = c_dottedAddress(peerAddress);
  peer.acceptedMs = c_clock::m_monotonicMilliseconds();
  // This also sets the new peer's deadline through m_knowsEnough, and hands it on at once if its
  // answers are already remembered.
  m_handOverWaiting();
}

void c_tcpListener::m_handOverWaiting() {
  for (const c_peerNameResolver::c_answer& answer : resolver_.m_takeAnswers()) {
    const c_peerNameResolver::c_query& query = answer.query;
    // A forward answer needs no bookkeeping here, as m_knowsEnough reads addresses through
    // names_.m_recallHost.
    if (!query.host.empty()) {
      // The events of a configured name that could not be looked up come from here, once per look-up.
      if (answer.result != c_nameLookup::found && *answer.failure.call != '\0')
        CTM_logging::m_log(1, ev::LS_ADDRESS_FAILED, "isss", answer.failure.error, answer.failure.call, "hostname",
                           query.host);
      continue;
    }
    // Every peer from the same address takes the one reverse answer, so several connections from
    // one host share a single look-up.
    for (c_waitingPeer& peer : waiting_)
      if (peer.address == query.address) {
        peer.answered = true;
        peer.name = answer.result == c_nameLookup::found ? answer.name : std::string();
      }
  }
  const std::int64_t now = c_clock::m_monotonicMilliseconds();
  // i is not advanced after a hand-over, because the erase moves the next peer into index i.
  for (std::size_t i = 0; i < waiting_.size();) {
    if (!m_knowsEnough(waiting_[i]) && now < waiting_[i].deadlineMs)
      ++i;
    else
      m_handOverWaitingPeer(i);
  }
}

bool c_tcpListener::m_knowsEnough(c_waitingPeer& peer) {
  bool named = false;
  std::string name;
  // A remembered name answers the peer without any request to the resolver.
  if (!peer.answered && names_.m_recall(peer.address, named, name)) {
    peer.answered = true;
    peer.name = named ? name : std::string();
  }
  if (!peer.answered) resolver_.m_request({peer.address, {}});
  bool addressesKnown = true;
  // The configured names up to the first unit that the peer is for certain: their
  // look-ups go on beside that of the peer's name.
  for (std::size_t i = 0; i < configured_.size() && configuredNames_ > 0; ++i) {
    const std::string& address = configured_[i];
    // Addresses after the first one the peer surely is are never matched, so their look-ups are
    // not needed.
    if ((peer.answered && !peer.name.empty() && peer.name == address) || peer.dotted == address) break;
    if (dotted_[i]) continue;
    bool resolved = false;
    std::uint32_t resolvedAddress = 0;
    if (!names_.m_recallHost(address, resolved, resolvedAddress)) {
      resolver_.m_request({0, address});
      addressesKnown = false;
    } else if (resolved && resolvedAddress == peer.address) {
      break;
    }
  }
  // The deadline is recomputed on each call from the time of acceptance. Accepted at 5000 with a
  // name still pending whose limit is 8000, it is 13000; once every address is known it drops to
  // 6000, and a peer already past that is handed on.
  peer.deadlineMs = peer.acceptedMs + (addressesKnown ? nameWaitMs : addressWaitMs_);
  return peer.answered && addressesKnown;
}

void c_tcpListener::m_handOverWaitingPeer(std::size_t index) {
  // The peer is moved out before the erase, which would otherwise destroy its socket.
  c_waitingPeer peer = std::move(waiting_[index]);
  waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
  const auto sameAddress = [&peer](const c_waitingPeer& other) { return other.address == peer.address; };
  // No one waits for that name any more: a look-up not yet begun is not made.
  if (!peer.answered && std::none_of(waiting_.begin(), waiting_.end(), sameAddress))
    resolver_.m_withdraw({peer.address, {}});
  m_handOver(std::move(peer.socket), peer.address, peer.name);
}

void c_tcpListener::m_handOver(c_socket accepted, std::uint32_t peerAddress, const std::string& name) {
  c_peer peer;
  peer.address = peerAddress;
  peer.dotted = c_dottedAddress(peerAddress);
  peer.name = name;
  // The descriptor is read before m_onAccept, which may take the socket, so the closing event can
  // still name it.
  const int descriptor = accepted.m_descriptor();
  if (!peer.name.empty())
    CTM_logging::m_log(3, ev::LS_ACCEPTED_NAMED, "is", descriptor, peer.name);
  else
    CTM_logging::m_log(3, ev::LS_ACCEPTED_UNNAMED, "iiiii", descriptor, (peerAddress >> 24) & 255,
                       (peerAddress >> 16) & 255, (peerAddress >> 8) & 255, peerAddress & 255);
  if (m_onAccept(accepted, peer)) return;
  CTM_logging::m_log(2, ev::LS_PEER_CLOSED, "is", descriptor, peer.dotted);
  m_closeSocket(accepted);
}

void c_tcpListener::m_closeSocket(c_socket& socket) {
  c_socketFailure failure;
  // Closing a socket that was never opened or was already taken is skipped without an event.
  if (socket.m_isOpen() && !socket.m_close(failure))
    CTM_logging::m_log(1, ev::LS_SOCKET_FAILED, "is", failure.error, "socket_close()");
}

bool c_tcpListener::m_peerMatches(const c_peer& peer, const std::string& address) const {
  if (!peer.name.empty() && peer.name == address) return true;
  if (peer.dotted == address) return true;
  std::uint32_t configured = 0;
  // A dotted address that did not equal peer.dotted cannot match anything else; configured is then
  // reused as the output of m_recallHost.
  if (c_parseDottedAddress(address, configured)) return false;
  bool resolved = false;
  return names_.m_recallHost(address, resolved, configured) && resolved && configured == peer.address;
}
