// The stop signals as a program started under nohup, or as a background job of a
// script, sees them: the SIGHUP or SIGINT its starter ignores stays ignored, while
// SIGTERM still stops it; a SIGCHLD it ignores does not stay so.
#include "platform/c_stopsignals.h"

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

namespace {

void unblockStopSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}

TEST(StopSignals, ASignalThatTheStarterIgnoresIsNoStop) {
  for (const int ignored : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(c_stopSignals::m_name(ignored));
    ASSERT_NE(::signal(ignored, SIG_IGN), SIG_ERR);
    ASSERT_TRUE(c_stopSignals::m_block());
    ::raise(ignored);
    ::raise(SIGTERM);
    EXPECT_EQ(c_stopSignals::m_wait(), SIGTERM);
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, ignored), 0);

    unblockStopSignals();
    ::signal(ignored, SIG_DFL);
  }
}

// Ignored, SIGCHLD would have the system reap the children, and a wait for one
// would wait for all of them.
TEST(StopSignals, ASIGCHLDThatTheStarterIgnoresIsSetToItsDefault) {
  ASSERT_NE(::signal(SIGCHLD, SIG_IGN), SIG_ERR);
  ASSERT_TRUE(c_stopSignals::m_block());
  EXPECT_EQ(::signal(SIGCHLD, SIG_DFL), SIG_DFL);
  unblockStopSignals();
}

}  // namespace
