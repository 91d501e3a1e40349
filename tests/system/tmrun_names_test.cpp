// tmrun in a network of its own whose name servers are silent or slow, its
// computers and its downstream TM, or its own address, named by host names that
// only they could resolve: a stop signal ends it with status 0 within seconds,
// whatever look-ups are under way, also the start's own, which it abandons; the
// TM's own name is asked once for both listeners, and when they cannot resolve
// it the start ends with status 6 and why. No look-up helper is left behind.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/c_eventlog.h"
#include "platform/c_eventlogreader.h"
#include "tests/support/c_fakenameserver.h"
#include "tests/support/c_temphome.h"
#include "tests/support/c_tmprocess.h"
#include "tests/support/ctm_runningplant.h"
#include "tm_events.h"

namespace {

struct c_nameServiceCase {
  const char* name;
  c_fakeNameServer::c_setup servers;
  // The TM's own address a name (only the listeners start), else its computers' and downstream TM's.
  bool ownAddressByName;
  int stopSignal;  // sent once the servers have a query; 0: the start ends by itself
  int status;
  const char* failure;  // after "TM32 cannot start: ", "{TC}" for the TC port; null: none
  int queries;          // how many the servers got in all; 0: not counted
  bool tmPortTaken = false;  // the TM listener's port the TC listener's
};

using enum c_fakeNameServer::c_answer;
// A stop comes while the look-ups that the servers were first asked for are
// under way; their limits (3.5 s and more: a second per server and name) leave a
// loaded machine the time to deliver it before any look-up gives up by itself.
const std::vector<std::string> twoDomains = {"plant.test", "site.test"};
const c_nameServiceCase nameServiceCases[] = {
    {"one silent name server", {never, 1, twoDomains}, false, SIGTERM, 0, nullptr, 0},
    {"one slow name server", {late, 1, twoDomains}, false, SIGINT, 0, nullptr, 0},
    {"two silent name servers", {never, 2, {"plant.test"}}, false, SIGHUP, 0, nullptr, 0},
    {"the TM's own address a name, one silent name server", {never, 1, {}}, true, 0, 6,
     "the TC listener cannot bind tm32.plant.test:{TC}: the name server does not answer", 1},
    {"a stop during the look-up of the TM's own name", {never, 1, twoDomains}, true, SIGINT, 0, nullptr, 0},
    {"a stop during the slow look-up of the TM's own name", {late, 1, twoDomains}, true, SIGHUP, 0, nullptr, 0},
    {"the TM's own name asked once for both listeners", {prompt, 1, {}}, true, 0, 6,
     "the TM listener cannot bind tm32.plant.test:{TC}: Address already in use", 1, true},
};

// Every text of the file replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Stops the look-up helpers that the process runs, so that none can end by
// itself: the TM can then only abandon each look-up or wait for its limit.
void freezeLookUpHelpersOf(pid_t parent) {
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(process.path() / "stat");
    std::string pid, name, state;
    pid_t parentOf = 0;
    if (stat >> pid >> name >> state >> parentOf && parentOf == parent && name == "(tmnames)")
      ::kill(std::stoi(pid), SIGSTOP);
  }
}

// A look-up that the stop cut short leaves no event; one waited for until its
// limit is logged as failed, a link's or the listeners' own.
int failedLookUps() {
  c_eventLogReader reader;
  EXPECT_TRUE(reader.m_openLog(c_eventLog::defaultLog)) << reader.m_failure();
  int failed = 0;
  for (c_eventRecord record; reader.m_next(record);)
    failed += record.eventId == ev::TCP_LOOKUP_FAILED || record.eventId == ev::LS_ADDRESS_FAILED;
  return failed;
}

TEST(TmrunNames, NoNameServerHoldsUpTheStopOrTheStart) {
  for (const c_nameServiceCase& c : nameServiceCases) {
    SCOPED_TRACE(c.name);
    c_tempHome home;
    c_runningPlant plant{home, 1};
    plant.m_writeInstallation();
    const std::string system = c_tempHome::m_systemFileName(c_runningPlant::tmId);
    std::string systemText = home.m_readFile(system).value_or("");
    std::string topology = home.m_readFile("run/cfg/topology.xml").value_or("");
    if (c.ownAddressByName) {
      topology = replaced(topology, std::string(">") + c_runningPlant::tmAddress + "<", ">tm32.plant.test<");
    } else {
      // The computers (IM, OC, LPCS) and the downstream TM by names that only DNS could resolve.
      systemText = replaced(systemText, "127.0.0.1", "computer.plant.test");
      topology = replaced(topology, "127.0.0.250", "tm33.plant.test");
    }
    if (c.tmPortTaken)
      systemText = replaced(systemText, c_parameterLine("P", "TM__Port", "1", "I", std::to_string(plant.m_tmPort())),
                            c_parameterLine("P", "TM__Port", "1", "I", std::to_string(plant.m_tcPort())));
    home.m_writeFile(system, systemText);
    home.m_writeFile("run/cfg/topology.xml", topology);

    c_fakeNameServer servers(c.servers);
    if (!servers.m_failure().empty()) GTEST_SKIP() << "no network namespace of its own: " << servers.m_failure();
    c_tmProcess tm;
    c_tmProcess::c_options options;
    // The links bind to the own address too, each on its thread: only the listeners then.
    options.mask = c.ownAddressByName ? "NNNNYYN" : "YYYYYYN";
    options.localNames = false;
    options.namespacesOf = servers.m_pid();
    options.streams = {c_tmProcess::c_stream::null, c_tmProcess::c_stream::null, c_tmProcess::c_stream::captured};
    ASSERT_TRUE(tm.m_start(c_runningPlant::tmId, options));
    ASSERT_TRUE(servers.m_awaitQueries(1, 10000));
    if (c.stopSignal != 0) {
      // Stopped as its first look-up asks, long before any look-up can reach its limit.
      freezeLookUpHelpersOf(tm.m_pid());
      EXPECT_EQ(tm.m_stop(c.stopSignal), c.status);
      EXPECT_EQ(failedLookUps(), 0) << "the stop waited for a look-up under way";
    } else {
      EXPECT_EQ(tm.m_wait(10000), c.status);
    }
    if (c.failure != nullptr) {
      EXPECT_NE(tm.m_captured(2).find("tmrun: TM32 cannot start: " +
                                      replaced(c.failure, "{TC}", std::to_string(plant.m_tcPort())) + "\n"),
                std::string::npos)
          << tm.m_captured(2);
    }
    if (c.queries != 0) {
      EXPECT_EQ(servers.m_queries(), c.queries);
    }
    EXPECT_TRUE(servers.m_stop()) << "a process is left in the namespace";
  }
}

}  // namespace
