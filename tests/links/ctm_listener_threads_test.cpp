// The listener with its accept thread: which configured unit an accepted peer
// is, what becomes of a peer no one takes, a second connection of the same peer,
// an accept that fails for lack of descriptors, and peers whose names do not come.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "links/c_tcplistener.h"
#include "telegrams/ctm_tctm_message.h"
#include "telegrams/ctm_tmtc_message.h"
#include "tests/links/linehandler_fixture.h"
#include "tests/support/c_fakepeer.h"
#include "tests/support/c_descriptorsqueeze.h"
#include "tests/support/ctm_test_linehandlers.h"

namespace {

// Hands a peer to the handler of the first configured address it matches.
class c_testListener : public c_tcpListener {
 public:
  struct c_unit {
    std::string address;
    CTM_server_lh* handler;
  };
  explicit c_testListener(std::vector<c_unit> units, c_peerNames& names = c_peerNames::m_process())
      : c_tcpListener("TC", names), units_(std::move(units)) {}
  ~c_testListener() override { m_endListening(); }

 protected:
  bool m_onAccept(c_socket& accepted, const c_peer& peer) override {
    for (const c_unit& unit : units_)
      if (m_peerMatches(peer, unit.address)) return unit.handler->m_acceptConnection(std::move(accepted));
    return false;
  }
  void m_configuredAddresses(std::vector<std::string>& addresses) override {
    for (const c_unit& unit : units_) addresses.push_back(unit.address);
  }

 private:
  const std::vector<c_unit> units_;
};

class ListenerTest : public LineHandlerThreadsTest {
 protected:
  // The peer's keep-alive comes back answered: its link is up.
  ::testing::AssertionResult m_exchangesKeepAlive(c_fakePeer& peer, int timeoutMs = c_fakePeer::defaultTimeoutMs) {
    const ::testing::AssertionResult sent = peer.m_send(keepAlive_);
    return sent ? peer.m_expect(answer_, timeoutMs) : sent;
  }
  const std::string keepAlive_ = m_wire(CTM_tctm00_message(), 0);
  const std::string answer_ = m_wire(CTM_tmtc00_message(), 0);
};

// The peer at 127.0.0.1 is named "localhost".
TEST_F(ListenerTest, APeerMatchesByNameByDottedAddressOrByLookingTheNameUp) {
  // Names compare exactly: "LOCALHOST" is not the peer's name, but it looks up to
  // its address; a name that does not resolve is logged and matches nothing.
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true}, {"127.0.0.1", true}, {"LOCALHOST", true}, {"127.0.0.3", false}, {"tc3201.invalid", false}};
  for (const auto& [configured, matches] : cases) {
    SCOPED_TRACE(configured);
    events_.m_clear();
    CTM_testServerLh handler;
    c_testListener listener({{configured, &handler}});
    ASSERT_TRUE(listener.m_open(0, ""));
    ASSERT_TRUE(listener.m_start());
    c_fakePeer peer;
    ASSERT_TRUE(peer.m_connect("127.0.0.1", listener.m_getPort()));
    if (matches) {
      EXPECT_TRUE(m_exchangesKeepAlive(peer));
    } else {
      EXPECT_TRUE(peer.m_expectClosed());
      EXPECT_TRUE(m_eventually([&] { return events_.m_count(ev::LS_PEER_CLOSED) == 1; }));
      EXPECT_EQ(m_argumentsOf(ev::LS_PEER_CLOSED)[0][1], "127.0.0.1");
      EXPECT_EQ(m_argumentsOf(ev::LS_ACCEPTED_NAMED)[0][1], "localhost");
      EXPECT_EQ(events_.m_count(ev::LS_ADDRESS_FAILED), configured[0] == 't' ? 1u : 0u);
    }
    listener.m_close();
    EXPECT_EQ(listener.m_getStatus(), c_tcpListener::statusClosed);
    EXPECT_FALSE(listener.m_isOpen());
  }
}

// Without a reverse name only the dotted address can match: a peer from 127.0.0.2.
TEST_F(ListenerTest, AnUnnamedPeerMatchesByItsDottedAddress) {
  CTM_testServerLh handler;
  c_testListener listener({{"127.0.0.2", &handler}});
  ASSERT_TRUE(listener.m_open(0, ""));
  ASSERT_TRUE(listener.m_start());
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  c_parseDottedAddress("127.0.0.2", from);
  c_parseDottedAddress("127.0.0.1", to);
  c_socket peer;
  c_socketFailure failure;
  ASSERT_EQ(c_socket::m_connect(from, to, listener.m_getPort(), 0, 5000, nullptr, peer, failure), c_socketResult::done);
  EXPECT_TRUE(m_eventually([&] { return handler.m_isRunning(); }));
  EXPECT_EQ(m_argumentsOf(ev::LS_ACCEPTED_UNNAMED).size(), 1u);
  EXPECT_EQ(events_.m_count(ev::LS_PEER_CLOSED), 0u);
}

TEST_F(ListenerTest, ASecondConnectionOfTheSamePeerReplacesTheFirst) {
  CTM_testServerLh handler;
  c_testListener listener({{"127.0.0.1", &handler}});
  ASSERT_TRUE(listener.m_open(0, "127.0.0.1"));
  ASSERT_TRUE(listener.m_start());
  c_fakePeer first;
  ASSERT_TRUE(first.m_connect("127.0.0.1", listener.m_getPort()));
  ASSERT_TRUE(m_exchangesKeepAlive(first));

  c_fakePeer second;
  ASSERT_TRUE(second.m_connect("127.0.0.1", listener.m_getPort()));
  EXPECT_TRUE(first.m_expectClosed());
  EXPECT_TRUE(m_exchangesKeepAlive(second));
  EXPECT_TRUE(m_eventually([&] { return handler.inits == 2; }));
  EXPECT_EQ(handler.cleanups, 1);
}

TEST_F(ListenerTest, AnOpenOnAPortInUseFailsAndLeavesNoSocket) {
  c_testListener first({});
  ASSERT_TRUE(first.m_open(0, "127.0.0.1"));
  c_testListener second({});
  EXPECT_FALSE(second.m_open(first.m_getPort(), "127.0.0.1"));
  EXPECT_FALSE(second.m_isOpen());
  EXPECT_EQ(m_argumentsOf(ev::LS_ADDRESS_FAILED)[0][1], "bind()");
}

// Without a free descriptor accept fails: the accept thread rests between tries
// instead of spinning, and serves the peer once descriptors are free again.
TEST_F(ListenerTest, AnAcceptWithoutDescriptorsRestsAndServesAgain) {
  // The checker of dynamic types opens descriptors of its own while it checks.
  if (c_checksDynamicTypes()) GTEST_SKIP() << "needs descriptors for type checks";
  CTM_testServerLh handler;
  c_testListener listener({{"127.0.0.1", &handler}});
  ASSERT_TRUE(listener.m_open(0, "127.0.0.1"));

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = static_cast<rlim_t>(c_resourceBaseline::m_descriptorCount() + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> fillers;
  for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(descriptor);
  // One free, for the peer's socket.
  ::close(fillers.back());
  fillers.pop_back();
  c_fakePeer peer;
  const bool connected = peer.m_connect("127.0.0.1", listener.m_getPort());

  const auto start = std::chrono::steady_clock::now();
  const bool started = listener.m_start();
  const bool failedThrice = m_eventually([&] { return events_.m_count(ev::LS_SOCKET_FAILED) >= 3; });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  for (int descriptor : fillers) ::close(descriptor);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  ASSERT_TRUE(connected && started && failedThrice);
  EXPECT_GE(elapsed, std::chrono::milliseconds(2 * c_tcpListener::acceptRetryMs));
  EXPECT_EQ(m_argumentsOf(ev::LS_SOCKET_FAILED)[0][1], "accept()");
  EXPECT_TRUE(m_exchangesKeepAlive(peer));
}

// Peers named by a look-up that the test holds: the look-up of 127.0.0.1 hangs,
// as one that a silent name server never answers, until the test releases it,
// and then gives "localhost"; other addresses have no name. Every configured
// name hangs so too, and then gives 127.0.0.1. The clock stands still, so that
// a peer waits for its name until the test moves the clock on.
class ListenerNamesTest : public ListenerTest {
 protected:
  void SetUp() override {
    ListenerTest::SetUp();
    c_clock::m_fixMonotonic(1'000'000);
    c_parseDottedAddress("127.0.0.1", loopback_);
  }
  void TearDown() override {
    m_release();
    listener_.reset();
    ListenerTest::TearDown();
  }
  void m_listen(std::vector<c_testListener::c_unit> units) {
    listener_ = std::make_unique<c_testListener>(std::move(units), names_);
    ASSERT_TRUE(listener_->m_open(0, "127.0.0.1"));
    ASSERT_TRUE(listener_->m_start());
  }
  // Until the test releases it (true), or the resolver abandons it.
  bool m_hang(c_waitable* stop) {
    {
      const std::lock_guard lock(mutex_);
      hanging_ = true;
      changed_.notify_all();
    }
    c_waitable* const ends[] = {stop, released_.m_getHandle()};
    const bool released = c_waitForAny(ends, 2, -1) == 1;
    const std::lock_guard lock(mutex_);
    hanging_ = false;
    return released;
  }
  c_nameLookup m_lookUp(std::uint32_t address, std::string& name, c_waitable* stop) {
    if (address != loopback_) return c_nameLookup::none;
    {
      const std::lock_guard lock(mutex_);
      ++loopbackLookUps_;
    }
    if (!m_hang(stop)) return c_nameLookup::stopped;
    name = "localhost";
    return c_nameLookup::found;
  }
  bool m_awaitHangingLookUp() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return hanging_; });
  }
  void m_release() { released_.m_set(); }
  bool m_remembersLoopback() {
    bool named = false;
    std::string name;
    return names_.m_recall(loopback_, named, name) && named;
  }

  std::uint32_t loopback_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hanging_ = false;
  c_event released_;
  int loopbackLookUps_ = 0;
  c_peerNames names_{[this](std::uint32_t address, std::string& name,
                            c_waitable* stop) { return m_lookUp(address, name, stop); },
                     c_peerNames::defaultTimeToLiveMs, c_peerNames::defaultUnansweredTimeToLiveMs,
                     [this](const std::string&, std::uint32_t& address, c_waitable* stop, c_socketFailure&) {
                       if (!m_hang(stop)) return c_nameLookup::stopped;
                       address = loopback_;
                       return c_nameLookup::found;
                     }};
  CTM_testServerLh first_;
  CTM_testServerLh second_;
  std::unique_ptr<c_testListener> listener_;
};

TEST_F(ListenerNamesTest, APeerWhoseNameDoesNotComeHoldsUpNoOtherAndGoesOnWithoutItAfterASecond) {
  m_listen({{"127.0.0.1", &first_}, {"127.0.0.2", &second_}});
  // The peer at 127.0.0.2 has been looked up before: it has no name.
  std::uint32_t remembered = 0;
  c_parseDottedAddress("127.0.0.2", remembered);
  std::string none;
  ASSERT_EQ(names_.m_find(remembered, none), c_nameLookup::none);

  c_fakePeer unanswered;
  ASSERT_TRUE(unanswered.m_connect("127.0.0.1", listener_->m_getPort()));
  ASSERT_TRUE(m_awaitHangingLookUp());
  c_fakePeer coming;
  ASSERT_TRUE(coming.m_connect("127.0.0.1", listener_->m_getPort(), "127.0.0.2"));
  EXPECT_TRUE(m_exchangesKeepAlive(coming));
  EXPECT_EQ(events_.m_count(ev::LS_ACCEPTED_UNNAMED), 1u);
  EXPECT_EQ(first_.inits, 0);

  // Its second is up: it goes on without a name, matched by its address.
  c_clock::m_advanceMonotonic(c_tcpListener::nameWaitMs);
  EXPECT_TRUE(m_exchangesKeepAlive(unanswered));
  ASSERT_EQ(m_argumentsOf(ev::LS_ACCEPTED_UNNAMED).size(), 2u);
  EXPECT_EQ(m_argumentsOf(ev::LS_ACCEPTED_UNNAMED)[1][4], "1");

  // The answer that came too late names the peer's next connection at once.
  m_release();
  ASSERT_TRUE(m_eventually([this] { return m_remembersLoopback(); }));
  c_fakePeer again;
  ASSERT_TRUE(again.m_connect("127.0.0.1", listener_->m_getPort()));
  EXPECT_TRUE(m_exchangesKeepAlive(again));
  ASSERT_EQ(m_argumentsOf(ev::LS_ACCEPTED_NAMED).size(), 1u);
  EXPECT_EQ(m_argumentsOf(ev::LS_ACCEPTED_NAMED)[0][1], "localhost");
  EXPECT_EQ(loopbackLookUps_, 1);
}

// A controller configured by its name, whose address comes after more than the
// second a peer waits for its own name (the first name server down), is
// matched all the same: it waits as long as that look-up may take (at least
// 1.5 s), while a peer that is matched by its dotted address is served at once.
TEST_F(ListenerNamesTest, APeerWaitsForTheLateAddressOfAConfiguredName) {
  m_listen({{"127.0.0.2", &second_}, {"tc3201.plant.local", &first_}});
  c_fakePeer controller;
  ASSERT_TRUE(controller.m_connect("127.0.0.1", listener_->m_getPort()));
  ASSERT_TRUE(m_awaitHangingLookUp());
  c_clock::m_advanceMonotonic(1300);
  c_fakePeer other;
  ASSERT_TRUE(other.m_connect("127.0.0.1", listener_->m_getPort(), "127.0.0.2"));
  EXPECT_TRUE(m_exchangesKeepAlive(other));
  m_release();
  EXPECT_TRUE(m_exchangesKeepAlive(controller));
  EXPECT_TRUE(m_eventually([this] { return first_.inits == 1; }));
  EXPECT_EQ(events_.m_count(ev::LS_PEER_CLOSED), 0u);
}

// The close does not wait for the look-up: it abandons it, closes the peer that
// waits for it (handed on to no one) and ends the resolver's threads (the
// fixture checks the threads and descriptors).
TEST_F(ListenerNamesTest, ACloseAbandonsAHangingLookUpAndClosesTheWaitingPeer) {
  m_listen({{"127.0.0.1", &first_}});
  c_fakePeer peer;
  ASSERT_TRUE(peer.m_connect("127.0.0.1", listener_->m_getPort()));
  ASSERT_TRUE(m_awaitHangingLookUp());
  listener_->m_close();
  EXPECT_TRUE(peer.m_expectClosed());
  EXPECT_FALSE(listener_->m_isOpen());
  EXPECT_FALSE(hanging_);
  EXPECT_EQ(events_.m_count(ev::LS_ACCEPTED_NAMED) + events_.m_count(ev::LS_ACCEPTED_UNNAMED), 0u);
}

// Peers from 100 addresses that no unit is configured at connect and close
// again in a loop while the name service stays silent: each look-up waits for
// its limit, as the helper does, or for the stop.
class c_flood {
 public:
  // 25 peers on each thread, each connecting about every half second.
  explicit c_flood(int port) {
    for (std::uint32_t first = firstAddress; first < firstAddress + 100; first += 25)
      threads_.emplace_back([this, first, port] {
        for (std::uint32_t from = first; !stop_.m_sleep(20); from = from + 1 < first + 25 ? from + 1 : first) {
          c_socket peer;
          c_socketFailure failure;
          if (c_socket::m_connect(from, 0x7F000001, port, 0, 5000, stop_.m_getHandle(), peer, failure) ==
              c_socketResult::done)
            ++connections_;
        }
      });
  }
  ~c_flood() {
    stop_.m_set();
    for (std::thread& thread : threads_) thread.join();
  }
  int m_connections() const { return connections_; }

 private:
  static constexpr std::uint32_t firstAddress = 0x7F00000A;  // 127.0.0.10
  c_event stop_;
  std::atomic<int> connections_{0};
  std::vector<std::thread> threads_;
};

// The controller's own name does not come while the flood lasts, so it is served
// only if it goes on without it. The bounds are far beyond the second it waits
// for its name and the look-ups' limits: only a peer locked out, or a thread or
// descriptor that stays, reaches them.
TEST_F(ListenerTest, AFloodOfPeersDuringANameServiceOutageLocksNoControllerOut) {
  constexpr int onlyAFaultMs = 30000;
  std::uint32_t controllerAddress = 0;
  c_parseDottedAddress("127.0.0.2", controllerAddress);
  c_event controllerNamed;
  c_peerNames silent{[&](std::uint32_t address, std::string&, c_waitable* stop) {
    c_waitable* const ends[] = {stop, controllerNamed.m_getHandle()};
    const bool stopped = address == controllerAddress ? c_waitForAny(ends, 2, -1) == 0
                                                      : c_waitForAny(&stop, 1, 1500) == 0;
    return stopped ? c_nameLookup::stopped : c_nameLookup::failed;
  }};
  CTM_testServerLh handler;
  c_testListener listener({{"127.0.0.2", &handler}}, silent);
  ASSERT_TRUE(listener.m_open(0, "127.0.0.1"));
  ASSERT_TRUE(listener.m_start());
  const c_resourceBaseline listening;
  {
    c_flood flood(listener.m_getPort());
    ASSERT_TRUE(m_eventually([&flood] { return flood.m_connections() >= 100; }, onlyAFaultMs));
    for (int connection = 0; connection < 3; ++connection) {
      c_fakePeer controller;
      ASSERT_TRUE(controller.m_connect("127.0.0.1", listener.m_getPort(), "127.0.0.2"));
      EXPECT_TRUE(m_exchangesKeepAlive(controller, onlyAFaultMs));
    }
  }
  // The peers that waited for names, and the look-ups' threads, are gone again.
  controllerNamed.m_set();
  EXPECT_TRUE(listening.m_isBack(onlyAFaultMs));
  listener.m_close();
}

}  // namespace
