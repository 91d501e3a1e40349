// A thread that serves peers writes its diagnostics to a standard stream that
// nobody may read, and that other writers share: a line the stream cannot take
// now, or that another writer's turn holds up, is dropped, never waited for.
#include "platform/c_standardstreams.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "tests/support/c_resourcebaseline.h"

namespace {

std::string drain(int readEnd) {
  std::string text;
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(readEnd, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(got));
  return text;
}

TEST(StandardStreams, AWriteNowToAFullStreamIsDroppedAndTheNextOneWithRoomWritten) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const char block[4096] = {};
  while (::write(ends[1], block, sizeof block) > 0) {
  }
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);  // a stream blocks as a starter leaves it
  const int saved = ::dup(c_standardStreams::error);
  ASSERT_GE(saved, 0);
  ::dup2(ends[1], c_standardStreams::error);

  const bool full = c_standardStreams::m_writeNow(c_standardStreams::error, "ERROR: dropped\n");
  const std::size_t filled = drain(ends[0]).size();
  const bool withRoom = c_standardStreams::m_writeNow(c_standardStreams::error, "ERROR: written\n");

  ::dup2(saved, c_standardStreams::error);
  ::close(saved);
  ::close(ends[1]);
  EXPECT_FALSE(full);
  EXPECT_GT(filled, 0u);
  EXPECT_TRUE(withRoom);
  EXPECT_EQ(drain(ends[0]), "ERROR: written\n");
  ::close(ends[0]);
}

TEST(StandardStreams, ADiagnosticWhileAnotherWriterHasTheTurnIsDroppedAtOnce) {
  const c_resourceBaseline baseline;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const int saved = ::dup(c_standardStreams::error);
  ASSERT_GE(saved, 0);
  ::dup2(ends[1], c_standardStreams::error);

  std::future<bool> diagnostic;
  std::future_status returned = std::future_status::timeout;
  {
    const std::unique_lock<std::mutex> turn = c_standardStreams::m_takeTurnForTest();
    diagnostic = std::async(std::launch::async, [] {
      return c_standardStreams::m_writeNow(c_standardStreams::error, "ERROR: dropped\n");
    });
    returned = diagnostic.wait_for(std::chrono::seconds(10));  // at once, on any machine
  }
  const bool written = diagnostic.get();
  const bool withTurn = c_standardStreams::m_writeNow(c_standardStreams::error, "ERROR: written\n");

  ::dup2(saved, c_standardStreams::error);
  ::close(saved);
  ::close(ends[1]);
  EXPECT_EQ(returned, std::future_status::ready);
  EXPECT_FALSE(written);
  EXPECT_TRUE(withTurn);
  EXPECT_EQ(drain(ends[0]), "ERROR: written\n");
  ::close(ends[0]);
  EXPECT_TRUE(baseline.m_isBack());
}

// A line that says records are lost is never the one dropped: kept while the
// stream is full or another writer has the turn, never waited for, and written
// ahead of the next line once there is room.
TEST(StandardStreams, AKeptLineWaitsForRoomAndGoesAheadOfTheNextLine) {
  const c_resourceBaseline baseline;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const char block[4096] = {};
  while (::write(ends[1], block, sizeof block) > 0) {
  }
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);
  const int saved = ::dup(c_standardStreams::error);
  ASSERT_GE(saved, 0);
  ::dup2(ends[1], c_standardStreams::error);

  c_standardStreams::m_writeKept("kept while full\n");
  const std::size_t filled = drain(ends[0]).size();
  const bool withRoom = c_standardStreams::m_writeNow(c_standardStreams::error, "ERROR: written\n");
  std::future<void> kept;
  std::future_status returned = std::future_status::timeout;
  {
    const std::unique_lock<std::mutex> turn = c_standardStreams::m_takeTurnForTest();
    kept = std::async(std::launch::async, [] { c_standardStreams::m_writeKept("kept while the turn was held\n"); });
    returned = kept.wait_for(std::chrono::seconds(10));  // at once, on any machine
  }
  kept.get();
  c_standardStreams::m_writeKeptNow();

  ::dup2(saved, c_standardStreams::error);
  ::close(saved);
  ::close(ends[1]);
  EXPECT_GT(filled, 0u);
  EXPECT_TRUE(withRoom);
  EXPECT_EQ(returned, std::future_status::ready);
  EXPECT_EQ(drain(ends[0]), "kept while full\nERROR: written\nkept while the turn was held\n");
  ::close(ends[0]);
  EXPECT_TRUE(baseline.m_isBack());
}

// A line kept while a text is out in part follows that text as soon as it is
// out, not later: the program may say nothing more. Where standard output and
// error are one pipe (2>&1), a text on either is one the line waits for.
class KeptLineAfterAText : public testing::TestWithParam<c_standardStreams::c_stream> {};

TEST_P(KeptLineAfterAText, FollowsTheTextAtOnceAndNeverGoesIntoIt) {
  const c_resourceBaseline baseline;
  const c_standardStreams::c_stream stream = GetParam();
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string text = std::string(static_cast<std::size_t>(capacity) + 99, 'x') + "\n";
  std::fflush(stdout);
  const int saved[] = {::dup(c_standardStreams::output), ::dup(c_standardStreams::error)};
  ::dup2(ends[1], c_standardStreams::error);
  if (stream == c_standardStreams::output) ::dup2(ends[1], c_standardStreams::output);
  c_standardStreams::m_secure();

  std::future<bool> writing = std::async(std::launch::async, [&] { return c_standardStreams::m_write(stream, text); });
  int queued = 0;  // the pipe full, the text's last piece left
  while (::ioctl(ends[0], FIONREAD, &queued) == 0 && queued < capacity) std::this_thread::yield();
  c_standardStreams::m_writeKept("kept\n");
  std::string out(static_cast<std::size_t>(capacity), '\0');
  for (std::size_t got = 0; got < out.size();) {
    const ssize_t n = ::read(ends[0], out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const bool written = writing.get();

  ::dup2(saved[0], c_standardStreams::output);
  ::dup2(saved[1], c_standardStreams::error);
  for (const int descriptor : {saved[0], saved[1], ends[1]}) ::close(descriptor);
  c_standardStreams::m_secure();
  EXPECT_TRUE(written);
  EXPECT_TRUE(out + drain(ends[0]) == text + "kept\n") << "the kept line lies elsewhere";
  ::close(ends[0]);
  EXPECT_TRUE(baseline.m_isBack());
}

INSTANTIATE_TEST_SUITE_P(StandardStreams, KeptLineAfterAText,
                         testing::Values(c_standardStreams::error, c_standardStreams::output),
                         [](const auto& info) {
                           return info.param == c_standardStreams::error ? "OnError" : "OnOutputOneWithError";
                         });

}  // namespace
