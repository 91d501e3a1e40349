// The listeners' peer names and the addresses of configured names: a definite
// answer is kept for its time to live, a look-up without answer for the shorter
// while of its own, and a stopped one not at all.
#include "links/c_peernames.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixed_clock.h"

namespace {

struct c_namesCase {
  const char* label;
  c_nameLookup answer;
  c_nameLookup found;  // what a find gives while the answer is kept
  int keptMs;          // 0: not kept
};

class PeerNames : public ::testing::TestWithParam<c_namesCase> {
 protected:
  c_fixedClock clock_{1'700'000'000};
  int lookUps_ = 0;
  c_peerNames names_{[this](std::uint32_t, std::string& name, c_waitable*) {
                       ++lookUps_;
                       if (GetParam().answer == c_nameLookup::found) name = "tc3201";
                       return GetParam().answer;
                     },
                     3000, 1000,
                     [this](const std::string&, std::uint32_t& address, c_waitable*, c_socketFailure&) {
                       ++lookUps_;
                       if (GetParam().answer == c_nameLookup::found) address = 0x7F00000B;
                       return GetParam().answer;
                     }};
};

TEST_P(PeerNames, AnswersAreKeptForTheirWhile) {
  const c_namesCase& c = GetParam();
  for (const bool forward : {false, true}) {
    SCOPED_TRACE(forward ? "forward" : "reverse");
    lookUps_ = 0;
    const auto find = [&] {
      std::string name;
      std::uint32_t address = 0;
      c_socketFailure failure;
      const c_nameLookup result =
          forward ? names_.m_findHost("tc3201", address, failure) : names_.m_find(0x7F00000B, name);
      if (result == c_nameLookup::found) {
        EXPECT_EQ(forward ? c_dottedAddress(address) : name, forward ? "127.0.0.11" : "tc3201");
      }
      return result;
    };
    EXPECT_EQ(find(), c.answer);
    // A configured name that does not resolve is kept only as briefly as no answer.
    const int keptMs = forward && c.answer == c_nameLookup::none ? 1000 : c.keptMs;
    EXPECT_EQ(find(), keptMs > 0 ? c.found : c.answer);
    EXPECT_EQ(lookUps_, keptMs > 0 ? 1 : 2);
    c_clock::m_advanceMonotonic(keptMs);
    find();
    EXPECT_EQ(lookUps_, keptMs > 0 ? 2 : 3);
    c_clock::m_advanceMonotonic(3000);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PeerNames,
                         ::testing::Values(c_namesCase{"Named", c_nameLookup::found, c_nameLookup::found, 3000},
                                           c_namesCase{"NoName", c_nameLookup::none, c_nameLookup::none, 3000},
                                           c_namesCase{"NoAnswer", c_nameLookup::failed, c_nameLookup::none, 1000},
                                           c_namesCase{"Stopped", c_nameLookup::stopped, c_nameLookup::stopped, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// Peers from ever new addresses do not grow the store without end: once it is
// full the stale entries go first, and the first peer is looked up again.
TEST(PeerNamesBound, AFullStoreMakesRoomInsteadOfGrowing) {
  c_fixedClock clock{1'700'000'000};
  int lookUps = 0;
  c_peerNames names{[&lookUps](std::uint32_t, std::string&, c_waitable*) {
                      ++lookUps;
                      return c_nameLookup::none;
                    },
                    1000};
  std::string name;
  for (std::uint32_t address = 0; address <= c_peerNames::maximumEntries; ++address) names.m_find(address, name);
  names.m_find(0, name);
  EXPECT_EQ(lookUps, static_cast<int>(c_peerNames::maximumEntries) + 2);
}

}  // namespace
