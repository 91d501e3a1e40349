// tmrun in a network of its own whose name servers are silent or slow, its
// computers and its downstream TM named by host names that only they could
// resolve: a stop signal ends it with status 0 within seconds, whatever look-ups
// are under way, and a TC listener's own address that they cannot resolve ends
// its start with status 6 and why. No look-up helper is left behind.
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
  bool ownAddressByName;  // the TM's own address: the start fails
};

const c_nameServiceCase nameServiceCases[] = {
    {"one silent name server", {c_fakeNameServer::c_answer::never, 1, {}}, false},
    {"one slow name server", {c_fakeNameServer::c_answer::late, 1, {}}, false},
    {"two silent name servers", {c_fakeNameServer::c_answer::never, 2, {}}, false},
    {"a silent name server with search domains",
     {c_fakeNameServer::c_answer::never, 1, {"plant.test", "site.test"}}, false},
    {"the TM's own address a name, one silent name server", {c_fakeNameServer::c_answer::never, 1, {}}, true},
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

// A link's look-up that the stop cut short leaves no event; one waited for until
// its limit is logged as failed.
int failedLookUps() {
  c_eventLogReader reader;
  EXPECT_TRUE(reader.m_openLog(c_eventLog::defaultLog)) << reader.m_failure();
  int failed = 0;
  for (c_eventRecord record; reader.m_next(record);) failed += record.eventId == ev::TCP_LOOKUP_FAILED;
  return failed;
}

TEST(TmrunNames, NoNameServerHoldsUpTheStopOrTheStart) {
  for (const c_nameServiceCase& c : nameServiceCases) {
    SCOPED_TRACE(c.name);
    c_tempHome home;
    c_runningPlant plant{home, 1};
    plant.m_writeInstallation();
    // The computers (IM, OC, LPCS) and the downstream TM by names that only DNS could resolve.
    const std::string system = c_tempHome::m_systemFileName(c_runningPlant::tmId);
    home.m_writeFile(system, replaced(home.m_readFile(system).value_or(""), "127.0.0.1", "computer.plant.test"));
    std::string topology = replaced(home.m_readFile("run/cfg/topology.xml").value_or(""), "127.0.0.250",
                                    "tm33.plant.test");
    if (c.ownAddressByName)
      topology = replaced(topology, std::string(">") + c_runningPlant::tmAddress + "<", ">tm32.plant.test<");
    home.m_writeFile("run/cfg/topology.xml", topology);

    c_fakeNameServer servers(c.servers);
    if (!servers.m_failure().empty()) GTEST_SKIP() << "no network namespace of its own: " << servers.m_failure();
    c_tmProcess tm;
    c_tmProcess::c_options options;
    options.mask = "YYYYYYN";
    options.localNames = false;
    options.namespacesOf = servers.m_pid();
    options.streams = {c_tmProcess::c_stream::null, c_tmProcess::c_stream::null, c_tmProcess::c_stream::captured};
    ASSERT_TRUE(tm.m_start(c_runningPlant::tmId, options));
    ASSERT_TRUE(servers.m_awaitQueries(1, 10000));
    if (c.ownAddressByName) {
      EXPECT_EQ(tm.m_wait(5000), 6);
      EXPECT_NE(tm.m_captured(2).find("tmrun: TM32 cannot start: the TC listener cannot bind tm32.plant.test:" +
                                      std::to_string(plant.m_tcPort()) + ": the name server does not answer\n"),
                std::string::npos)
          << tm.m_captured(2);
    } else {
      // Stopped as its first look-up asks, long before any look-up can reach its limit.
      freezeLookUpHelpersOf(tm.m_pid());
      EXPECT_EQ(tm.m_terminate(), 0);
      EXPECT_EQ(failedLookUps(), 0) << "the stop waited for a look-up under way";
    }
    EXPECT_TRUE(servers.m_stop()) << "a process is left in the namespace";
  }
}

}  // namespace
