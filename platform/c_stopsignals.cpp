#include "platform/c_stopsignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

constexpr int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A SIGHUP that the starter ignores (nohup), or a SIGINT (a background job of a
// script, so that Ctrl-C on the script leaves it alone), stays ignored: blocked,
// it would be kept pending and taken as a stop. SIGTERM always stops. Set before
// any thread starts.
constexpr int ignorableSignals[] = {SIGINT, SIGHUP};
std::atomic<unsigned> ignoredAtStart{0};  // a bit for each signal number

bool isStopSignal(int signal) { return (ignoredAtStart.load(std::memory_order_relaxed) & (1u << signal)) == 0; }

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : stopSignals)
    if (isStopSignal(signal)) sigaddset(&set, signal);
  return set;
}

bool stopPending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (const int signal : stopSignals)
    if (isStopSignal(signal) && sigismember(&pending, signal) == 1) return true;
  return false;
}

}  // namespace

bool c_stopSignals::m_block() {
  unsigned ignored = 0;
  for (const int signal : ignorableSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) ignored |= 1u << signal;
  }
  ignoredAtStart = ignored;
  struct sigaction childDefault {};
  childDefault.sa_handler = SIG_DFL;
  sigemptyset(&childDefault.sa_mask);
  const sigset_t set = stopSet();
  return ::sigaction(SIGCHLD, &childDefault, nullptr) == 0 && ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

int c_stopSignals::m_wait() {
  const sigset_t set = stopSet();
  int signal = 0;
  while (::sigwait(&set, &signal) != 0) {
  }
  return signal;
}

bool c_stopSignals::m_waitWritable(int descriptor) {
  const sigset_t set = stopSet();
  // Readable while one of them is pending; polling it does not take the signal.
  const int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  pollfd waits[2] = {{descriptor, POLLOUT, 0}, {signals, POLLIN, 0}};
  bool writable = false;
  for (;;) {
    // Without that descriptor (none left) the pending signals are looked at now and then.
    const int ready = ::poll(waits, 2, signals >= 0 ? -1 : 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && waits[0].revents != 0) {
      writable = true;
      break;
    }
    if (stopPending()) break;
  }
  if (signals >= 0) ::close(signals);
  return writable;
}

const char* c_stopSignals::m_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

c_stopSignalWatch::c_stopSignalWatch() {
  try {
    thread_ = std::thread([this] { m_watch(); });
  } catch (const std::system_error&) {
  }
}

c_stopSignalWatch::~c_stopSignalWatch() {
  end_.m_set();
  if (thread_.joinable()) thread_.join();
}

void c_stopSignalWatch::m_watch() {
  const sigset_t set = stopSet();
  // Readable while one of them is pending; without it (no descriptor left) the
  // pending signals are looked at now and then.
  int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  c_waitable* const ends[] = {&end_};
  while (!stopPending()) {
    int woken = c_waitFailed;
    if (signals >= 0) woken = c_waitForAnyOrDescriptor(ends, 1, signals, c_descriptorReadable, -1);
    if (woken == c_waitFailed && signals >= 0) {
      ::close(signals);
      signals = -1;
    }
    if (signals < 0) woken = c_waitForAny(ends, 1, 50);
    if (woken == 0) break;
  }
  if (stopPending()) stopped_.m_set();
  if (signals >= 0) ::close(signals);
}
