#pragma once
// c_stopSignals: the signals that ask a running program to stop (SIGTERM,
// SIGINT, and SIGHUP for a closed terminal or a lost remote session), taken by
// one waiting thread instead of a handler. Blocked before any other thread
// starts, they are blocked in every thread started later, so no thread is
// interrupted by them; a signal that comes while the program stops stays pending
// and is dropped at its end, so it cannot cut the stop short. A SIGHUP or SIGINT
// that the program's starter ignores (nohup, a background job of a script)
// stays ignored and stops nothing.
//
//   c_stopSignals::m_block();   // first thing, before any thread starts
//   ... start ...
//   int signal = c_stopSignals::m_wait();

#include <thread>

#include "platform/c_eventwaitable.h"

class c_stopSignals {
 public:
  // Blocks them in the calling thread (and so in every thread it starts); false
  // when that fails. Also sets SIGCHLD to its default, which a starter that
  // ignores it passes on: ignored, the program's children are reaped by the
  // system, and a wait for one child would wait for all of them and then fail.
  static bool m_block();
  // Waits until one of them comes; its number.
  static int m_wait();
  // Waits until the descriptor takes a write (or has failed, so that the write
  // tells why): true; or until one of them is pending: false, and the signal
  // stays pending for m_wait. So a program whose output nobody reads still stops.
  static bool m_waitWritable(int descriptor);
  // The signal's name ("SIGTERM"), or its number as text.
  static const char* m_name(int signal);
};

// A stop object for the waits of a start and of later inits (their name
// look-ups): set once one of the stop signals is pending, which stays pending for
// c_stopSignals::m_wait, or once m_setStopped says that wait took one. A thread
// of its own watches for them from construction until destruction; a process
// that cannot start it has look-ups that run to their limits.
class c_stopSignalWatch {
 public:
  c_stopSignalWatch();
  ~c_stopSignalWatch();
  c_stopSignalWatch(const c_stopSignalWatch&) = delete;
  c_stopSignalWatch& operator=(const c_stopSignalWatch&) = delete;

  c_waitable* m_stop() { return &stopped_; }
  // The signal was taken by c_stopSignals::m_wait before the watch saw it pending.
  void m_setStopped() { stopped_.m_set(); }
  bool m_isStopped() { return stopped_.m_isSet(); }

 private:
  void m_watch();

  c_eventWaitable stopped_;
  c_eventWaitable end_;
  std::thread thread_;
};
