// The name look-ups, each made by the helper tmnames in a process of its own:
// their answers, a stop that abandons one, and a helper that cannot start.
#include "platform/c_namelookup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "core/c_syncObject.h"
#include "tests/support/c_descriptorsqueeze.h"

namespace {

// No helper may stay behind, running or unreaped.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(NameLookUp, ForwardAndReverseAnswersComeFromTheHelper) {
  struct c_case {
    const char* host;  // forward; empty: reverse of the address
    std::uint32_t address;
    c_nameLookup result;
    std::string answer;  // the address's dotted form, the name, or the failure's text
  };
  const c_case cases[] = {{"10.255.255.254", 0, c_nameLookup::found, "10.255.255.254"},
                          {"localhost", 0, c_nameLookup::found, "127.0.0.1"},
                          {"tm32.invalid", 0, c_nameLookup::none, "the name does not resolve"},
                          {"", 0x7F000001, c_nameLookup::found, "localhost"},
                          {"", 0x0AFFFFFE, c_nameLookup::none, ""}};
  for (const c_case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + "/" + c_dottedAddress(c.address));
    std::string answer;
    c_socketFailure failure;
    std::uint32_t address = 0;
    if (*c.host != '\0') {
      EXPECT_EQ(c_lookUpHost(c.host, address, nullptr, failure), c.result);
      answer = c.result == c_nameLookup::found ? c_dottedAddress(address) : c_socketFailureText(failure);
    } else {
      EXPECT_EQ(c_lookUpName(c.address, answer, nullptr), c.result);
    }
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_TRUE(noChildLeft());
}

// A second for each name server and each name the resolver may ask, capped.
TEST(NameLookUp, ItsLimitCountsTheServersAndTheNamesTheResolverMayAsk) {
  struct c_case {
    const char* host;  // empty: a reverse look-up
    c_resolverSettings settings;
    std::int64_t limitMs;
  };
  const c_case cases[] = {{"tc3201", {1, 0}, 1500},
                          {"tc3201", {1, 2}, 3500},
                          {"tc3201.plant.local", {1, 2}, 3500},
                          {"tc3201.plant.local.", {2, 2}, 2500},
                          {"", {2, 6}, 2500},
                          {"tc3201", {3, 1}, maximumLookUpMs}};
  for (const c_case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " with " + std::to_string(c.settings.servers) + " servers and " +
                 std::to_string(c.settings.searchDomains) + " domains");
    EXPECT_EQ(c_lookUpLimitMs(c.host, c.settings), c.limitMs);
  }
}

TEST(NameLookUp, AStopAbandonsTheLookUpAndItsHelper) {
  c_event stop;
  stop.m_set();
  std::uint32_t address = 0;
  c_socketFailure failure;
  EXPECT_EQ(c_lookUpHost("localhost", address, stop.m_getHandle(), failure), c_nameLookup::stopped);
  std::string name;
  EXPECT_EQ(c_lookUpName(0x7F000001, name, stop.m_getHandle()), c_nameLookup::stopped);
  EXPECT_TRUE(noChildLeft());
}

TEST(NameLookUp, AHelperThatCannotStartIsNamedWithTheReason) {
  // One descriptor left: too few for the answer's pipe (the checker of dynamic
  // types may take that one while it checks).
  c_descriptorSqueeze squeeze(64);
  ASSERT_TRUE(squeeze.m_isLowered());
  squeeze.m_takeUpTo(63);
  std::uint32_t address = 0;
  c_socketFailure failure;
  const c_nameLookup result = c_lookUpHost("localhost", address, nullptr, failure);
  squeeze.m_release();
  EXPECT_EQ(result, c_nameLookup::failed);
  EXPECT_EQ(c_socketFailureText(failure),
            "the name look-up helper " + c_nameHelperPath() + " cannot start: Too many open files");
  EXPECT_EQ(c_nameHelperPath(), std::string(TM_BIN_DIR) + "/tmnames");
}

}  // namespace
