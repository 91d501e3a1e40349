#include "platform/c_standardstreams.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/c_annotatedmutex.h"
#include "platform/c_stopsignals.h"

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

// What the holder of the turn alone reads or changes.
struct TurnState {
  // Standard output and error are one file (2>&1, a journal's socket): the state
  // of a text on either is the one stream's, kept as standard error's.
  bool oneFile = false;
  // A text of m_write is out only in part on the stream: nothing goes in between.
  bool partWritten[3] = {};
  // The last byte written on the stream was no line end (a text that was cut):
  // a kept line starts on a line of its own.
  bool lineOpen[3] = {};
  // The first kept line is out in part: its rest follows on the same line.
  bool keptLineBegun = false;
};

TurnState& turnState() {
  static TurnState state;
  return state;
}

// Where the state of a text on the stream is kept (see TurnState::oneFile).
int stateOf(int stream) {
  return turnState().oneFile && stream == c_standardStreams::output ? c_standardStreams::error : stream;
}

// Writes a piece as writePieceNow does, noting whether the stream's line is open.
ssize_t writePiece(int stream, std::string_view text) {
  const ssize_t written = writePieceNow(stream, text);
  if (written > 0) turnState().lineOpen[stateOf(stream)] = text[static_cast<std::size_t>(written) - 1] != '\n';
  return written;
}

// Lines on standard error that are never dropped for another text. Never
// destroyed: a line may be kept while the program exits.
struct KeptLines {
  c_annotatedMutex mutex;  // taken after the turn
  std::deque<std::string> lines TM_GUARDED_BY(mutex);
  std::uint64_t added TM_GUARDED_BY(mutex) = 0;  // lines kept so far
  std::atomic<bool> any{false};                  // lines is not empty; changed under mutex
};

KeptLines& kept() {
  static KeptLines* const lines = new KeptLines;
  return *lines;
}

// Writes the kept lines, oldest first, as far as standard error takes them now;
// a line taken in part keeps its rest in front. `seen` is the count of lines kept
// so far, as this holder of the turn found it. True when none is left.
bool writeKept(std::uint64_t& seen) {
  KeptLines& keptLines = kept();
  TurnState& state = turnState();
  for (;;) {
    std::string* line = nullptr;  // the front: only the holder of the turn takes it away
    {
      c_mutexGuard guard(keptLines.mutex);
      seen = keptLines.added;
      if (keptLines.lines.empty()) {
        keptLines.any = false;
        return true;
      }
      line = &keptLines.lines.front();
    }
    if (state.partWritten[c_standardStreams::error]) return false;
    ssize_t written = 1;
    if (state.lineOpen[c_standardStreams::error] && !state.keptLineBegun)
      written = writePiece(c_standardStreams::error, "\n");
    if (written > 0) written = writePiece(c_standardStreams::error, *line);
    if (written == 0) return false;
    c_mutexGuard guard(keptLines.mutex);
    if (written < 0) {
      // Standard error takes nothing any more (its reader has gone): they would wait for ever.
      keptLines.lines.clear();
      keptLines.any = false;
      state.keptLineBegun = false;
      return true;
    }
    line->erase(0, static_cast<std::size_t>(written));
    state.keptLineBegun = !line->empty();
    if (state.keptLineBegun) return false;
    keptLines.lines.pop_front();
  }
}

// Gives the turn back. A line kept while it was held, by a writer that found the
// turn taken, is then written by this holder (taking the turn again when it is
// free), so that no kept line waits for a later writer.
void giveBackTurn(std::unique_lock<std::mutex>& lock, std::uint64_t seen) {
  for (;;) {
    lock.unlock();
    {
      KeptLines& keptLines = kept();
      c_mutexGuard guard(keptLines.mutex);
      if (keptLines.added == seen || keptLines.lines.empty()) return;
    }
    if (!lock.try_lock()) return;  // its holder looks again as it gives it back
    writeKept(seen);
  }
}

}  // namespace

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
  {
    std::lock_guard<std::mutex> lock(turn());
    struct stat out {}, err {};
    turnState().oneFile = ::fstat(output, &out) == 0 && ::fstat(error, &err) == 0 && out.st_dev == err.st_dev &&
                          out.st_ino == err.st_ino;
  }
  // The turn, made above, is destroyed after the handler has run; the kept lines never are.
  static const bool lastTryAtExit = std::atexit([] { m_writeKeptNow(); }) == 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ::sigaction(SIGPIPE, &ignore, nullptr) == 0 && lastTryAtExit && secured;
}

bool c_standardStreams::m_write(c_stream stream, std::string_view text) {
  TurnState& state = turnState();
  while (!text.empty()) {
    const bool waited = c_stopSignals::m_waitWritable(stream);
    ssize_t written = 0;
    {
      std::unique_lock<std::mutex> lock(turn());
      std::uint64_t seen = 0;
      // A kept line goes ahead of a text on its stream, never into one.
      const int at = stateOf(stream);
      const bool keptFirst = !writeKept(seen) && at == error && !state.partWritten[at];
      if (!waited) {
        written = -1;
      } else if (!keptFirst) {
        written = writePiece(stream, text);
      }
      // A piece the stream did not take leaves the text as it was.
      if (written != 0) {
        state.partWritten[at] = written > 0 && static_cast<std::size_t>(written) < text.size();
        // The text is out, or given up: kept lines that waited for its end follow it.
        if (!state.partWritten[at]) writeKept(seen);
      }
      giveBackTurn(lock, seen);
    }
    if (written < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool c_standardStreams::m_writeNow(c_stream stream, std::string_view text) {
  std::unique_lock<std::mutex> lock(turn(), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  TurnState& state = turnState();
  std::uint64_t seen = 0;
  bool written = (writeKept(seen) || stateOf(stream) != error) && !state.partWritten[stateOf(stream)];
  while (written && !text.empty()) {
    const ssize_t piece = writePiece(stream, text);
    written = piece > 0;
    if (written) text.remove_prefix(static_cast<std::size_t>(piece));
  }
  giveBackTurn(lock, seen);
  return written;
}

void c_standardStreams::m_writeKept(std::string line) {
  {
    KeptLines& keptLines = kept();
    c_mutexGuard guard(keptLines.mutex);
    if (keptLines.lines.size() >= keptLimit) return;
    keptLines.lines.push_back(std::move(line));
    ++keptLines.added;
    keptLines.any = true;
  }
  m_writeKeptNow();
}

void c_standardStreams::m_writeKeptNow() {
  if (!kept().any.load()) return;
  std::unique_lock<std::mutex> lock(turn(), std::try_to_lock);
  if (!lock.owns_lock()) return;  // its holder writes them as it gives it back
  std::uint64_t seen = 0;
  writeKept(seen);
  giveBackTurn(lock, seen);
}

std::unique_lock<std::mutex> c_standardStreams::m_takeTurnForTest() { return std::unique_lock<std::mutex>(turn()); }
