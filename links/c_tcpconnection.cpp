/*
 * A TCP connection that is either dialled out to a configured host and port or wraps an accepted
 * socket. m_connect retries m_tryConnect, which resolves the optional local and the remote host,
 * connects, and moves the socket in under socketMutex_. m_close shuts down and closes under the
 * same mutex and logs after releasing it. Sends and exact reads run against monotonic deadlines
 * and the stop_ waitable. They return the byte count, 0 on a time-out, or -1 for the rest, and log
 * failures as CTM_logging events.
 */
#include "links/c_tcpconnection.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/ctm_logging.h"
#include "platform/c_clock.h"
#include "platform/c_waitable.h"

namespace {

// A negative time-out means no deadline (-1). Otherwise the deadline is absolute: now 5000 with
// timeout 2000 gives 7000.
std::int64_t deadlineAfter(std::int64_t timeoutMs) {
  return timeoutMs < 0 ? -1 : c_clock::m_monotonicMilliseconds() + timeoutMs;
}

}  // namespace

c_tcpConnection::c_tcpConnection(std::string localHost, std::string remoteHost, int port)
    : accepted_(false), localHost_(std::move(localHost)), remoteHost_(std::move(remoteHost)), remotePort_(port) {}

c_tcpConnection::c_tcpConnection(c_socket accepted) : accepted_(true), remotePort_(0), socket_(std::move(accepted)) {
  // Left to grow, the buffers of a peer that stops reading would take megabytes of
  // answers before the send time-out ever counts.
  c_bufferSizeFailures ignored;
  // A refused buffer size is ignored for an accepted socket.
  if (socket_.m_isOpen()) socket_.m_setBufferSizes(acceptedBufferSize, acceptedBufferSize, ignored);
}

c_tcpConnection::~c_tcpConnection() { m_close(); }

// It always gives defaultWaitSeconds with no further tries.
bool c_tcpConnection::m_getRetryParameters(int& waitSeconds, int& furtherTries) {
  waitSeconds = defaultWaitSeconds;
  furtherTries = 0;
  return true;
}

bool c_tcpConnection::m_connect(int waitSeconds, int furtherTries) {
  status_ = 0;
  // Any earlier socket is closed first. An accepted connection has no host to dial, so it cannot
  // reconnect.
  m_close();
  if (accepted_) return false;
  // Defaults apply only when both are negative, and then the values are clamped. Example: (0, 2)
  // becomes a 1 s pause with 3 attempts.
  if (waitSeconds < 0 && furtherTries < 0) m_getRetryParameters(waitSeconds, furtherTries);
  if (waitSeconds < 1) waitSeconds = 1;
  if (furtherTries < 0) furtherTries = 0;
  for (int attempt = 0; attempt <= furtherTries; ++attempt) {
    if (attempt > 0) {
      const std::int64_t pauseMs = std::int64_t{waitSeconds} * 1000;
      if (stop_ != nullptr) {
        // Index 0 means stop_ became ready during the pause.
        if (c_waitForAny(&stop_, 1, pauseMs) == 0) return false;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      }
    }
    if (m_tryConnect()) return true;
    // A zero time-out only polls stop_, so a stop that fired during a failed attempt ends the
    // retries.
    if (stop_ != nullptr && c_waitForAny(&stop_, 1, 0) == 0) return false;
  }
  return false;
}

// A look-up that the stop cut short ends the try without an event.
bool c_tcpConnection::m_lookUp(const std::string& host, std::uint32_t& address) {
  c_socketFailure failure;
  switch (c_lookUpHost(host, address, stop_, failure)) {
    case c_nameLookup::found: return true;
    case c_nameLookup::stopped: return false;
    default:
      CTM_logging::m_log(1, ev::TCP_LOOKUP_FAILED, "iss", failure.error, failure.call, host);
      return false;
  }
}

bool c_tcpConnection::m_tryConnect() {
  c_socketFailure failure;
  std::uint32_t local = 0, remote = 0;
  // An empty local host leaves local at 0.
  if (!localHost_.empty() && !m_lookUp(localHost_, local)) return false;
  if (!m_lookUp(remoteHost_, remote)) return false;
  c_socket connected;
  c_bufferSizeFailures refused;
  const c_socketResult result = c_socket::m_connect(local, remote, remotePort_, socketBufferSize, connectLimitMs,
                                                    stop_, connected, failure, &refused);
  // They were set before the connect: their events come first.
  m_logBufferFailures(refused);
  if (result == c_socketResult::stopped) return false;
  if (result != c_socketResult::done) {
    // A failure of connect() itself is logged with the remote host and port; one of any other call
    // is logged generically.
    if (std::strcmp(failure.call, "connect()") == 0)
      CTM_logging::m_log(4, ev::TCP_CONNECT_FAILED, "isi", failure.error, remoteHost_, remotePort_);
    else
      m_logFailure(failure);
    return false;
  }
  {
    c_mutexGuard lock(socketMutex_);
    socket_ = std::move(connected);
  }
  CTM_logging::m_log(4, ev::TCP_CONNECTED, "si", remoteHost_, remotePort_);
  return true;
}

bool c_tcpConnection::m_close() {
  c_socketFailure shutdownFailure, closeFailure;
  bool shutDown = true, closed = true;
  {
    c_mutexGuard lock(socketMutex_);
    // An already closed socket returns true without logging TCP_CLOSED.
    if (!socket_.m_isOpen()) return true;
    shutDown = socket_.m_shutdown(shutdownFailure);
    closed = socket_.m_close(closeFailure);
  }
  if (!shutDown) m_logFailure(shutdownFailure);
  if (!closed) m_logFailure(closeFailure);
  CTM_logging::m_log(4, ev::TCP_CLOSED, "si", remoteHost_, remotePort_);
  return true;
}

// Shuts the socket down without closing it; the descriptor stays open until m_close.
void c_tcpConnection::m_shutdownSocket() {
  c_socketFailure failure;
  c_mutexGuard lock(socketMutex_);
  socket_.m_shutdown(failure);
}

void c_tcpConnection::m_setBufferSizes(int sendSize, int receiveSize) {
  c_bufferSizeFailures refused;
  socket_.m_setBufferSizes(sendSize, receiveSize, refused);
  m_logBufferFailures(refused);
}

void c_tcpConnection::m_logBufferFailures(const c_bufferSizeFailures& failures) {
  // An empty call string marks a side whose size was accepted.
  for (const c_socketFailure* failure : {&failures.send, &failures.receive})
    if (*failure->call != '\0')
      CTM_logging::m_log(1, ev::TCP_LOOKUP_FAILED, "iss", failure->error, "setsockopt()", failure->call);
}

int c_tcpConnection::m_send(const std::string& text) {
  // The send buffer held the text and its terminating zero byte.
  if (text.size() >= sendBufferSize) {
    CTM_logging::m_log(1, ev::TCP_SEND_TOO_LONG, "ii", text.size(), sendBufferSize - 1);
    return -1;
  }
  if (!socket_.m_isOpen()) return -1;
  c_socketFailure failure;
  std::size_t sent = 0;
  // sendTimeout_ is in seconds; a negative one sends without a deadline.
  const std::int64_t deadline = deadlineAfter(sendTimeout_ < 0 ? -1 : std::int64_t{sendTimeout_} * 1000);
  switch (socket_.m_sendAll(text, deadline, stop_, sent, failure)) {
    // The count in sent is not used; done means the whole text went.
    case c_socketResult::done: return static_cast<int>(text.size());
    case c_socketResult::timedOut:
      CTM_logging::m_log(1, ev::TCP_CALL_FAILED, "is", ETIMEDOUT, "poll()");
      return 0;
    case c_socketResult::stopped: return -1;
    default: m_logFailure(failure); return -1;
  }
}

// A negative count is refused. A negative timeoutSeconds reads without a deadline.
int c_tcpConnection::m_recvExact(std::string& out, int count, int timeoutSeconds) {
  if (count < 0) return -1;
  return m_readExact(out, static_cast<std::size_t>(count),
                     deadlineAfter(timeoutSeconds < 0 ? -1 : std::int64_t{timeoutSeconds} * 1000));
}

int c_tcpConnection::m_readExact(std::string& out, std::size_t count, std::int64_t deadlineMs) {
  // A count equal to receiveBufferSize is allowed; anything larger is refused.
  if (count > receiveBufferSize) {
    CTM_logging::m_log(1, ev::TCP_RECEIVE_TOO_LONG, "ii", count, receiveBufferSize);
    return -1;
  }
  if (!socket_.m_isOpen()) return -1;
  c_socketFailure failure;
  std::size_t received = 0;
  switch (socket_.m_receiveExact(receiveBuffer_.data(), count, deadlineMs, stop_, received, failure)) {
    // out is assigned only when all count bytes arrived; otherwise it is left unchanged.
    case c_socketResult::done: out.assign(receiveBuffer_.data(), count); return static_cast<int>(count);
    case c_socketResult::timedOut: CTM_logging::m_logNoArgs(1, ev::TCP_RECEIVE_TIMEOUT); return 0;
    case c_socketResult::closed: CTM_logging::m_logNoArgs(1, ev::TCP_PEER_CLOSED); return -1;
    case c_socketResult::stopped: return -1;
    case c_socketResult::failed: m_logFailure(failure); return -1;
  }
  // Reached only for a result that the switch does not name.
  return -1;
}

bool c_tcpConnection::m_waitReadable() {
  c_socketFailure failure;
  // Waits with no deadline, until the socket is readable or stop_ is set.
  return socket_.m_waitReadable(-1, stop_, failure) == c_socketResult::done;
}

const std::string& c_tcpConnection::m_describe() {
  // Rebuilt on each call; the returned reference reads the member, so the next call changes what
  // it shows.
  describe_ = "((localHostOrIP=" + localHost_ + ")(remoteHostOrIP=" + remoteHost_ +
              ")(remotePort=" + std::to_string(remotePort_) + ")(status=" + std::to_string(status_) + "))";
  return describe_;
}

void c_tcpConnection::m_logFailure(const c_socketFailure& failure) const {
  CTM_logging::m_log(1, ev::TCP_CALL_FAILED, "is", failure.error, failure.call);
}
