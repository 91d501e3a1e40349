// make run lays build/plant afresh: while a TM that someone started on one of its
// copies runs, it deletes nothing there and names the process that holds the TM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/c_filelock.h"
#include "tests/support/c_childprocess.h"
#include "tests/support/c_tempfolder.h"

namespace {

TEST(RunPlant, ATmRunningOnTheLoopbackCopyStopsTheRunBeforeAnythingIsDeleted) {
  const c_tempFolder plant("run_plant");
  const std::string run = (plant.m_path() / "loopback/run").string();
  std::filesystem::create_directories(run);
  const std::string lockPath = run + "/tmrun-TM32.lock";
  auto lock = std::make_unique<c_fileLock>();
  std::string holder;
  int error = 0;
  ASSERT_EQ(lock->m_take(lockPath, holder, error), c_fileLock::c_result::taken);
  const auto check = [&] {
    return c_runChild("/bin/bash", {std::string(TM_SOURCE_DIR) + "/scripts/run-plant.sh", "--check", plant.m_path().string()});
  };

  const c_childResult held = check();
  EXPECT_EQ(held.exitStatus, 1);
  EXPECT_NE(held.err.find("make run: TM32 runs already on " + plant.m_path().string() + "/loopback (" + lockPath +
                          " is held by process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << held.err;
  EXPECT_TRUE(std::filesystem::exists(lockPath));
  lock.reset();
  EXPECT_EQ(check().exitStatus, 0) << "a lock that no process holds is left over from an earlier TM";
}

}  // namespace
