// The main of every test program: name lookups stay local (c_localnames.h), also
// in the programs it starts, the TM's name look-up helpers included; then the
// tests run.
#include <gtest/gtest.h>

#include "tests/support/c_childprocess.h"
#include "tests/support/c_localnames.h"

int main(int argc, char** argv) {
  c_useLocalNamesOnly();
  c_useLocalNamesInChildren();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
