#include "platform/c_standardstreams.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/c_stopsignals.h"

bool c_standardStreams::m_secure() {
  bool secured = true;
  // In order: the lower ones are open, so /dev/null takes the number that is closed.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (null == descriptor) continue;
    if (null >= 0) ::close(null);
    secured = false;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ::sigaction(SIGPIPE, &ignore, nullptr) == 0 && secured;
}

namespace {

// The writers' turn, one at a time within the process: the two streams are often
// one pipe, and a pipe with room for one piece takes only one of two threads that
// both found it ready.
std::mutex& turn() {
  static std::mutex mutex;
  return mutex;
}

// What a write gave: its length, 0 when the stream takes nothing now, -1 when it failed.
ssize_t outcome(ssize_t written) {
  if (written > 0) return written;
  return written == 0 || errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

// A pipe or terminal opened anew, as a description of this process's own that
// never waits (the stream's flags are shared with the processes that share it); -1
// where that cannot be done (no /proc, no descriptor left, a pipe without reader).
int ownNonBlocking(int stream) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", stream);
  int own = -1;
  while ((own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  return own;
}

// Writes a piece without ever waiting: what the stream takes of it now (see
// outcome). A socket is written without waiting, a pipe or terminal through a
// description of its own; a file or another device takes a write at once.
// Failing that, a pipe that is ready for a write has room for PIPE_BUF bytes, so
// a piece written then does not wait either. The caller has the turn.
ssize_t writePieceNow(int stream, std::string_view text) {
  const std::size_t size = std::min<std::size_t>(text.size(), PIPE_BUF);
  struct stat status {};
  if (::fstat(stream, &status) != 0) return -1;
  ssize_t written = -1;
  if (S_ISSOCK(status.st_mode)) {
    while ((written = ::send(stream, text.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return outcome(written);
  }
  // Other devices are not opened anew: for some an open or a close does more.
  if (S_ISFIFO(status.st_mode) || ::isatty(stream) == 1) {
    const int own = ownNonBlocking(stream);
    if (own >= 0) {
      while ((written = ::write(own, text.data(), size)) < 0 && errno == EINTR) {
      }
      const int error = errno;
      ::close(own);
      errno = error;
      return outcome(written);
    }
    pollfd ready{stream, POLLOUT, 0};
    if (::poll(&ready, 1, 0) != 1) return 0;
    if ((ready.revents & POLLOUT) == 0) return -1;
  }
  while ((written = ::write(stream, text.data(), size)) < 0 && errno == EINTR) {
  }
  return outcome(written);
}

}  // namespace

bool c_standardStreams::m_write(c_stream stream, std::string_view text) {
  while (!text.empty()) {
    if (!c_stopSignals::m_waitWritable(stream)) return false;
    ssize_t written = 0;
    {
      std::lock_guard<std::mutex> lock(turn());
      written = writePieceNow(stream, text);
    }
    if (written < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool c_standardStreams::m_writeNow(c_stream stream, std::string_view text) {
  std::unique_lock<std::mutex> lock(turn(), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  while (!text.empty()) {
    const ssize_t written = writePieceNow(stream, text);
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::unique_lock<std::mutex> c_standardStreams::m_takeTurnForTest() { return std::unique_lock<std::mutex>(turn()); }
