/*
 * Implements c_socket over the POSIX socket calls. Every descriptor is non-blocking: a call that
 * would block tries the system call, and on EAGAIN it waits in waitForDescriptor, which polls the
 * descriptor together with the stop objects up to an absolute monotonic deadline, and then tries
 * again. fail and failed record errno and the call's name in a c_socketFailure. A new socket is
 * built in a local candidate, which closes it on any early return, and goes to `out` only after
 * its setup succeeded. The dotted address text is parsed and formed here too.
 */
#include "platform/c_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/c_clock.h"
#include "platform/c_waitable.h"

namespace {

sockaddr_in socketAddress(std::uint32_t address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(static_cast<std::uint16_t>(port));
  result.sin_addr.s_addr = htonl(address);
  return result;
}

// The default argument reads errno at the call, so it must come before any other call that might
// change errno. fail returns false for bool results, and failed returns c_socketResult::failed.
bool fail(c_socketFailure& failure, const char* call, int error = errno) {
  failure.error = error;
  failure.call = call;
  return false;
}

c_socketResult failed(c_socketFailure& failure, const char* call, int error = errno) {
  fail(failure, call, error);
  return c_socketResult::failed;
}

bool setNonBlocking(int descriptor) {
  // Keeps the descriptor's other status flags and adds O_NONBLOCK.
  const int flags = fcntl(descriptor, F_GETFL, 0);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setNoDelay(int descriptor) {
  const int on = 1;
  // TCP_NODELAY turns off Nagle's algorithm, so small messages go out at once and are not held
  // back to be combined.
  return setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

// Milliseconds left until the deadline (never below 0), or -1 for no deadline.
std::int64_t remainingMs(std::int64_t deadlineMs) {
  // Past deadlines give 0, so the poll returns at once: a deadline of 1000 at 1200 gives 0, and at
  // 400 gives 600.
  if (deadlineMs < 0) return -1;
  const std::int64_t left = deadlineMs - c_clock::m_monotonicMilliseconds();
  return left > 0 ? left : 0;
}

// Waits until the descriptor shows one of the events, one of the objects is ready
// (stopped, with its index in `ready`) or the deadline passes.
c_socketResult waitForDescriptor(int descriptor, short events, std::int64_t deadlineMs, c_waitable* const* objects,
                                 std::size_t count, std::size_t& ready, c_socketFailure& failure) {
  for (;;) {
    // errno is cleared first, so that a failure that sets no errno is reported as EBADF and not as
    // an old error.
    errno = 0;
    // The result is an object's index (0 or more), c_waitDescriptorReady or c_waitFailed; any
    // other value is taken as a time-out.
    const int result = c_waitForAnyOrDescriptor(objects, count, descriptor, events, remainingMs(deadlineMs));
    if (result >= 0) {
      ready = static_cast<std::size_t>(result);
      return c_socketResult::stopped;
    }
    if (result == c_waitDescriptorReady) return c_socketResult::done;
    if (result == c_waitFailed) return failed(failure, "poll()", errno != 0 ? errno : EBADF);
    // Timed out: a test clock may have been moved meanwhile, so look again.
    if (remainingMs(deadlineMs) == 0) return c_socketResult::timedOut;
  }
}

c_socketResult waitForDescriptor(int descriptor, short events, std::int64_t deadlineMs, c_waitable* stop,
                                 c_socketFailure& failure) {
  std::size_t ready = 0;
  // Without a stop object the count is 0, so the pointer to the null pointer is never read.
  return waitForDescriptor(descriptor, events, deadlineMs, &stop, stop != nullptr ? 1 : 0, ready, failure);
}

}  // namespace

c_socket::~c_socket() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

c_socket& c_socket::operator=(c_socket&& other) noexcept {
  // Moving a socket onto itself does nothing. Otherwise the descriptor held now is closed before
  // the other's is taken, which leaves the other with -1.
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = other.m_release();
  }
  return *this;
}

int c_socket::m_release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

c_socketResult c_socket::m_connect(std::uint32_t localAddress, std::uint32_t remoteAddress, int port, int bufferSize,
                                   std::int64_t timeoutMs, c_waitable* stop, c_socket& out, c_socketFailure& failure,
                                   c_bufferSizeFailures* bufferFailures) {
  // `out` is closed first, so any result other than done leaves it empty.
  out = c_socket();
  c_socket candidate(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!candidate.m_isOpen()) return failed(failure, "socket()");
  // Port 0 lets the system choose the local port.
  const sockaddr_in local = socketAddress(localAddress, 0);
  if (::bind(candidate.descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return failed(failure, "bind()");
  // Larger buffers only help; a system that refuses them still connects.
  c_bufferSizeFailures refused;
  // Set before connect, because TCP agrees on window scaling during the handshake.
  candidate.m_setBufferSizes(bufferSize, bufferSize, refused);
  if (bufferFailures != nullptr) *bufferFailures = refused;
  if (!setNonBlocking(candidate.descriptor_)) return failed(failure, "fcntl()");
  if (!setNoDelay(candidate.descriptor_)) return failed(failure, "setsockopt()");

  const sockaddr_in remote = socketAddress(remoteAddress, port);
  // A non-blocking connect usually returns EINPROGRESS; one that completes at once skips the wait.
  if (::connect(candidate.descriptor_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    if (errno != EINPROGRESS) return failed(failure, "connect()");
    // A negative timeoutMs means no deadline. Otherwise, timeoutMs 5000 at monotonic 100 000 gives
    // a deadline of 105 000.
    const std::int64_t deadline = timeoutMs < 0 ? -1 : c_clock::m_monotonicMilliseconds() + timeoutMs;
    const c_socketResult waited = waitForDescriptor(candidate.descriptor_, POLLOUT, deadline, stop, failure);
    if (waited == c_socketResult::timedOut) {
      // A time-out is recorded as connect() with ETIMEDOUT, so the caller has a failure to report.
      fail(failure, "connect()", ETIMEDOUT);
      return waited;
    }
    // stopped and failed pass through; failed already holds the poll() failure.
    if (waited != c_socketResult::done) return waited;
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the outcome of the pending connect, such as
    // ECONNREFUSED.
    if (::getsockopt(candidate.descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
      return failed(failure, "getsockopt()");
    if (error != 0) return failed(failure, "connect()", error);
  }
  out = std::move(candidate);
  return c_socketResult::done;
}

bool c_socket::m_listen(std::uint32_t address, int port, int backlog, c_socket& out, c_socketFailure& failure) {
  out = c_socket();
  c_socket candidate(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!candidate.m_isOpen()) return fail(failure, "socket()");
  const int on = 1;
  // SO_REUSEADDR only counts when set before bind.
  if (::setsockopt(candidate.descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return fail(failure, "setsockopt()");
  const sockaddr_in local = socketAddress(address, port);
  if (::bind(candidate.descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail(failure, "bind()");
  if (::listen(candidate.descriptor_, backlog) != 0) return fail(failure, "listen()");
  // Non-blocking, so m_accept returns at once when nothing is pending.
  if (!setNonBlocking(candidate.descriptor_)) return fail(failure, "fcntl()");
  out = std::move(candidate);
  return true;
}

c_socketResult c_socket::m_accept(c_socket& out, std::uint32_t& peerAddress, c_socketFailure& failure) {
  out = c_socket();
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  // accept4 gives the new descriptor CLOEXEC and O_NONBLOCK as it makes it, with no separate
  // fcntl.
  c_socket accepted(::accept4(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!accepted.m_isOpen()) {
    // No connection to take now: none is pending, a signal interrupted the call, or a connection
    // was aborted before it was taken. Each counts as timedOut, so the caller waits again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
      return c_socketResult::timedOut;
    return failed(failure, "accept()");
  }
  if (!setNoDelay(accepted.descriptor_)) return failed(failure, "setsockopt()");
  peerAddress = ntohl(peer.sin_addr.s_addr);
  out = std::move(accepted);
  return c_socketResult::done;
}

int c_socket::m_localPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // 0 when getsockname fails, such as on a closed socket.
  if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool c_socket::m_setBufferSizes(int sendSize, int receiveSize, c_bufferSizeFailures& failures) {
  // Both failures are cleared first, so an option that was set or left alone has an empty call.
  failures = c_bufferSizeFailures();
  bool set = true;
  // Both options are tried even when the first fails; fail returns false, so `set` keeps any
  // failure.
  if (sendSize > 0 && ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize) != 0)
    set = fail(failures.send, "SO_SNDBUF");
  if (receiveSize > 0 && ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &receiveSize, sizeof receiveSize) != 0)
    set = fail(failures.receive, "SO_RCVBUF");
  return set;
}

c_socketResult c_socket::m_sendAll(std::string_view data, std::int64_t deadlineMs, c_waitable* stop, std::size_t& sent,
                                   c_socketFailure& failure) {
  // `sent` grows as bytes go out, so after a time-out, a stop or a failure it tells how much of
  // data left.
  sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(descriptor_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // A peer that has gone gives closed, with the failure filled in for the log.
      if (errno == EPIPE || errno == ECONNRESET) {
        fail(failure, "send()");
        return c_socketResult::closed;
      }
      return failed(failure, "send()");
    }
    // The send buffer is full: the call waits until it can write, then sends the rest.
    const c_socketResult waited = waitForDescriptor(descriptor_, POLLOUT, deadlineMs, stop, failure);
    if (waited != c_socketResult::done) return waited;
  }
  return c_socketResult::done;
}

c_socketResult c_socket::m_receiveExact(char* buffer, std::size_t count, std::int64_t deadlineMs, c_waitable* stop,
                                        std::size_t& received, c_socketFailure& failure) {
  received = 0;
  while (received < count) {
    const ssize_t n = ::recv(descriptor_, buffer + received, count - received, 0);
    if (n > 0) {
      received += static_cast<std::size_t>(n);
      continue;
    }
    // An orderly close by the peer gives closed even after some bytes came; `received` says how
    // many.
    if (n == 0) return c_socketResult::closed;
    if (errno == EINTR) continue;
    // A reset by the peer is a failed receive, not an orderly close.
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failed(failure, "recv()");
    // Nothing to read yet: the call waits for input, then reads on.
    const c_socketResult waited = waitForDescriptor(descriptor_, POLLIN, deadlineMs, stop, failure);
    if (waited != c_socketResult::done) return waited;
  }
  return c_socketResult::done;
}

c_socketResult c_socket::m_waitReadable(std::int64_t deadlineMs, c_waitable* stop, c_socketFailure& failure) {
  // A closed socket fails at once with EBADF and is not polled.
  if (descriptor_ < 0) return failed(failure, "poll()", EBADF);
  return waitForDescriptor(descriptor_, POLLIN, deadlineMs, stop, failure);
}

c_socketResult c_socket::m_waitReadable(std::int64_t deadlineMs, c_waitable* const* objects, std::size_t count,
                                        std::size_t& ready, c_socketFailure& failure) {
  if (descriptor_ < 0) return failed(failure, "poll()", EBADF);
  return waitForDescriptor(descriptor_, POLLIN, deadlineMs, objects, count, ready, failure);
}

bool c_socket::m_shutdown(c_socketFailure& failure) {
  if (descriptor_ < 0) return true;
  // A socket that never connected, or whose peer already went, is not connected any more.
  if (::shutdown(descriptor_, SHUT_RDWR) != 0 && errno != ENOTCONN) return fail(failure, "shutdown()");
  return true;
}

bool c_socket::m_close(c_socketFailure& failure) {
  // Released first, so descriptor_ is -1 even when close reports an error.
  const int descriptor = m_release();
  if (descriptor < 0) return true;
  // After close() the descriptor is gone even when it reports an error: never retry.
  if (::close(descriptor) != 0) return fail(failure, "close()");
  return true;
}

bool c_parseDottedAddress(std::string_view text, std::uint32_t& address) {
  std::uint32_t value = 0;
  std::size_t position = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (position >= text.size() || text[position] != '.') return false;
      ++position;
    }
    const std::size_t start = position;
    unsigned number = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9' && position - start < 3)
      number = number * 10 + static_cast<unsigned>(text[position++] - '0');
    if (position == start || number > 255) return false;
    // Each part shifts the earlier ones up 8 bits: 10, 0, 0, 1 gives 0x0A, 0x0A00, 0x0A0000,
    // 0x0A000001.
    value = value << 8 | number;
  }
  if (position != text.size()) return false;
  address = value;
  return true;
}

std::string c_dottedAddress(std::uint32_t address) {
  return std::to_string(address >> 24 & 255) + "." + std::to_string(address >> 16 & 255) + "." +
         std::to_string(address >> 8 & 255) + "." + std::to_string(address & 255);
}
