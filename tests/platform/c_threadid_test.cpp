#include "platform/c_threadid.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/c_childprocess.h"

namespace {

TEST(CThreadId, IsTheKernelIdOfTheCallingThreadAlsoAfterAFork) {
  // The main thread's id is the process id, in the parent and in a child.
  ASSERT_EQ(c_currentThreadId(), ::getpid());
  std::int32_t other = 0;
  std::thread([&other] { other = c_currentThreadId(); }).join();
  EXPECT_NE(other, c_currentThreadId());
  EXPECT_EQ(c_exitStatusInChild([] { return c_currentThreadId() == ::getpid() ? 0 : 1; }), 0);
}

}  // namespace
