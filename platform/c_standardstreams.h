#pragma once
// c_standardStreams: standard input, output and error of a program that runs
// unattended, however its starter left them. A closed one must not lend its
// number to the next file the program opens (its lock file, an event store),
// which would then take in what the program prints; a pipe whose reader has
// gone must not end the program; and one that nobody reads must not keep a stop
// signal from stopping it. The program's main thread.
//
//   c_standardStreams::m_secure();   // first thing, before anything is opened
//   c_stopSignals::m_block();
//   ...
//   c_standardStreams::m_write(c_standardStreams::output, line);

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class c_standardStreams {
 public:
  enum c_stream : int { output = 1, error = 2 };

  // Opens /dev/null on each of the three that is closed, and makes a write to a
  // pipe or socket whose reader has gone fail instead of ending the program (in
  // every thread). Notes whether output and error are one file (2>&1, a
  // journal's socket), whose texts then never go into each other, and gives the
  // kept lines (m_writeKept) a last try, never waiting, as the program exits.
  // False when something cannot be done.
  static bool m_secure();
  // Writes the text, waiting while the stream takes nothing, until all of it is
  // written, a write fails, or a stop signal (c_stopSignals, blocked) is pending
  // while the stream waits, which is then left pending for c_stopSignals::m_wait.
  // True when all of it was written. The stream's status flags stay as they are:
  // the processes that share a pipe share them too. Only the main thread waits so.
  static bool m_write(c_stream stream, std::string_view text);
  // Writes the text at once when the writers' turn is free and the stream takes
  // it, else drops it (what the stream took stays): a thread that serves peers,
  // maybe holding a segment's lock, never waits for another writer or for a
  // reader of the program's streams (a full pipe, a terminal stopped by XOFF, a
  // socket), and a stop never waits for such a thread. True when all of it was
  // written. Any thread.
  static bool m_writeNow(c_stream stream, std::string_view text);
  // Writes a whole line on standard error that must not be the one dropped (that
  // records are being lost, or no longer): it is kept, written as soon as the
  // stream takes it, and ahead of any later text on standard error, which waits or
  // is dropped while a kept line is left; a text that is out in part is finished
  // first. Never waits. At most keptLimit lines are kept; beyond that (standard
  // error unread for a long while) a new one is dropped. Any thread.
  static void m_writeKept(std::string line);
  // Writes what is kept, as far as standard error takes it now; costs nothing
  // while nothing is. Any thread; a thread of the program calls it now and then,
  // so that kept lines go out while nobody else writes.
  static void m_writeKeptNow();
  static constexpr std::size_t keptLimit = 64;

  // Tests: holds the writers' turn, as a writer in the middle of its text does.
  static std::unique_lock<std::mutex> m_takeTurnForTest();
};
