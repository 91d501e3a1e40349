// tmrun on a loopback plant: a controller's bag is tracked by the TM in its own
// process, and a stop signal ends that TM with status 0 and its links closed,
// also when a second one comes during the stop, and whatever its standard
// streams and its installation are like.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/c_temphome.h"
#include "tests/support/c_tmprocess.h"
#include "tests/system/tm_fixture.h"

namespace {

class TmrunRunning : public TmSystemTest {};

TEST_F(TmrunRunning, AControllerGetsTheGeneratedIdAndDestinationUntilAStopSignalEndsTheTm) {
  c_tmProcess tm32;
  ASSERT_TRUE(tm32.m_start(c_runningPlant::tmId, "YYYYYYY"));
  c_fakeController controller = m_controller(0);
  ASSERT_TRUE(m_connectWhenListening(controller.m_peer(), plant_->m_tcPort(), controller.m_spec().address));
  ASSERT_TRUE(controller.m_send(CTM_tctm00_message(), 0));
  ASSERT_TRUE(controller.m_peer().m_expect(c_fakeController::m_wire(CTM_tmtc00_message(), 0)));

  ASSERT_TRUE(controller.m_sendReport<CTM_tctm01_message>(1, blankId, controller.m_spec().entry, 5));
  std::unique_ptr<CTM_message> answer = controller.m_receiveAnswer();
  auto* routing = dynamic_cast<CTM_tmtc01_message*>(answer.get());
  ASSERT_NE(routing, nullptr) << (answer ? answer->m_asString() : "nothing");
  EXPECT_EQ(routing->m_getSeqNo(), 5);
  EXPECT_EQ(routing->m_getBIT_ID().substr(0, 3), "W32");
  std::string destination;
  int priority = 0;
  ASSERT_TRUE(routing->m_getNextDestination(destination, priority));
  EXPECT_EQ(destination, controller.m_spec().exit);

  // SIGINT starts the stop; the SIGTERM that follows does not cut it short.
  ASSERT_EQ(::kill(tm32.m_pid(), SIGINT), 0);
  EXPECT_EQ(tm32.m_terminate(), 0);
  EXPECT_TRUE(controller.m_peer().m_expectClosed());
}

// The soft descriptor limit common on a workstation, far too low for a plant, is
// raised to the hard one as tmrun starts: the TM runs and serves its controllers.
TEST_F(TmrunRunning, ALowSoftDescriptorLimitIsRaisedAndTheControllersAreServed) {
  c_tmProcess tm32;
  ASSERT_TRUE(tm32.m_start(c_runningPlant::tmId, "YYYYYYY", 8, true));
  c_fakeController controller = m_controller(0);
  ASSERT_TRUE(m_connectWhenListening(controller.m_peer(), plant_->m_tcPort(), controller.m_spec().address));
  ASSERT_TRUE(controller.m_send(CTM_tctm00_message(), 0));
  EXPECT_TRUE(controller.m_peer().m_expect(c_fakeController::m_wire(CTM_tmtc00_message(), 0)));
  EXPECT_EQ(tm32.m_terminate(), 0);
}

// An installation of its own for each case, and how tmrun is started there.
struct Surroundings {
  c_tempHome home;
  c_runningPlant plant{home, 1};
  c_tmProcess::c_options options;

  Surroundings() { plant.m_writeInstallation(); }
  std::string m_path(const std::string& relative) const { return home.m_pathOf(relative); }
  std::string m_runsLine(const std::string& stores) const {
    return "tmrun: TM32 runs, TC listener 127.0.0.1:" + std::to_string(plant.m_tcPort()) +
           " and TM listener 127.0.0.1:" + std::to_string(plant.m_tmPort()) + stores + "\n";
  }
  static void m_registerLogs() {
    EXPECT_EQ(c_runChild(std::string(TM_BIN_DIR) + "/fennick", {"-c", "TM32_"}).exitStatus, 0);
  }
  std::string m_store(const char* log) const { return m_path("run/log/TM32_") + log + ".Evt"; }
  std::string m_bothStores() const {
    return "; events in " + m_store("TMBase") + ", telegrams in " + m_store("TMTele");
  }
  // The start check's lines of the three stores, of events, telegrams and statistics.
  std::string m_storeLines(bool rollover, const std::string& reason) const {
    std::string lines;
    for (const auto& [kind, log] : {std::pair("events", "TMBase"), {"telegrams", "TMTele"},
                                    {"statistics", "TMStatistical"}})
      lines += std::string("tmrun: the ") + kind + " of TM32 " +
               (rollover ? "cannot roll over from " + m_store(log) + " to " + m_store(log) +
                               ".old, so the store grows past its size: "
                         : "cannot be written to " + m_store(log) + ": ") +
               reason + "\n";
    return lines;
  }
  // The running TM's line of a store that loses its records.
  std::string m_lossLine(const char* log, const std::string& reason) const {
    return "tmrun: the event store " + m_store(log) + " cannot be written: " + reason +
           "; its records are dropped until it can\n";
  }
  // Why a case cannot run here; empty when it can.
  std::string skipped;
};

struct SurroundingsCase {
  const char* name;
  std::array<c_tmProcess::c_stream, 3> streams;
  int stopSignal;
  // Prepares the surroundings; what the captured standard output and error must hold.
  std::function<std::pair<std::string, std::string>(Surroundings&)> prepare;
  std::function<void(const Surroundings&, pid_t)> check;  // after the stop
};

// Whether the signal is in a mask ("SigIgn", "SigBlk") that a status file of /proc shows.
bool inMask(const std::filesystem::path& status, const std::string& mask, int signal) {
  std::ifstream lines(status);
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with(mask + ":")) return (std::stoull(line.substr(mask.size() + 1), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

// Ignored by the process and blocked by none of its threads, a signal is dropped
// as it comes. A thread that blocks even SIGSEGV (a sanitizer's own) takes none.
bool droppedAsItComes(pid_t pid, int signal) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  if (!inMask(process / "status", "SigIgn", signal)) return false;
  for (const auto& thread : std::filesystem::directory_iterator(process / "task")) {
    const std::filesystem::path status = thread.path() / "status";
    if (inMask(status, "SigBlk", signal) && !inMask(status, "SigBlk", SIGSEGV)) return false;
  }
  return true;
}

using enum c_tmProcess::c_stream;
const auto untouched = [](Surroundings&) { return std::pair<std::string, std::string>(); };

// The events' store replaced by what `make` puts in its place: the start's check
// names it with the reason and the "runs" line leaves it out. The store says so
// itself at its first event, before the check.
SurroundingsCase eventStoreCase(const char* name, void (*make)(const std::string& store), const char* reason) {
  return {name, {inherited, captured, captured}, SIGTERM,
          [make, reason](Surroundings& s) {
            s.m_registerLogs();
            make(s.m_store("TMBase"));
            return std::pair(s.m_runsLine("; telegrams in " + s.m_store("TMTele")),
                             s.m_lossLine("TMBase", reason) + "tmrun: the events of TM32 cannot be written to " +
                                 s.m_store("TMBase") + ": " + reason + "\n");
          },
          {}};
}

// tmrun alone in the installation's run/bin (a hand installation), with the
// helper `tmnames` beside it as given (nothing: none); the helper's path.
std::string installAlone(Surroundings& s, const char* tmnames, std::filesystem::perms mode) {
  const std::filesystem::path bin = std::filesystem::canonical(s.m_path("run/bin"));
  std::error_code linked;
  std::filesystem::create_hard_link(std::string(TM_BIN_DIR) + "/tmrun", bin / "tmrun", linked);
  if (linked) std::filesystem::copy_file(std::string(TM_BIN_DIR) + "/tmrun", bin / "tmrun");
  s.options.program = bin / "tmrun";
  if (tmnames != nullptr) {
    std::ofstream(bin / "tmnames") << tmnames;
    std::filesystem::permissions(bin / "tmnames", mode);
  }
  return bin / "tmnames";
}

// Without a helper the TM runs on (its peers' names are not known): the start says so.
SurroundingsCase unusableHelperCase(const char* name, const char* tmnames, const char* reason) {
  return {name, {inherited, captured, captured}, SIGTERM,
          [tmnames, reason](Surroundings& s) {
            s.m_registerLogs();
            const std::string helper = installAlone(s, tmnames, std::filesystem::perms::owner_read);
            return std::pair(s.m_runsLine(s.m_bothStores()), "tmrun: the name look-up helper " + helper + " " +
                                                                 reason + ", so the host names of the " +
                                                                 "configuration cannot be resolved\n");
          },
          {}};
}

const SurroundingsCase surroundingsCases[] = {
    unusableHelperCase("tmrun installed without its name look-up helper", nullptr, "is missing"),
    unusableHelperCase("its name look-up helper not executable", "#!/bin/sh\n", "is not executable"),
    // A broken or replaced helper, which answers and then runs on: the TM names
    // the controller and stops all the same.
    {"a name look-up helper that runs on after its answer", {inherited, inherited, inherited}, SIGTERM,
     [](Surroundings& s) {
       installAlone(s, "#!/bin/sh\necho ok tc.helper.test\nexec >&-\nexec sleep 600\n",
                    std::filesystem::perms::owner_all);
       return std::pair<std::string, std::string>();
     },
     {}},
    {"standard output a pipe whose reader has gone", {inherited, readerGone, inherited}, SIGTERM, untouched, {}},
    {"standard error a pipe whose reader has gone", {inherited, inherited, readerGone}, SIGTERM, untouched, {}},
    {"standard output a full pipe that nobody reads", {inherited, full, inherited}, SIGTERM, untouched, {}},
    {"standard output and error closed", {null, closed, closed}, SIGTERM, untouched,
     [](const Surroundings& s, pid_t pid) {
       EXPECT_EQ(s.home.m_readFile("run/tmrun-TM32.lock"), std::to_string(pid) + "\n");
     }},
    {"its terminal gone", {inherited, inherited, inherited}, SIGHUP, untouched, {}},
    {"a background job of a script, SIGINT ignored", {inherited, inherited, inherited}, SIGTERM,
     [](Surroundings& s) {
       s.options.ignoredSignals = {SIGINT};
       return std::pair<std::string, std::string>();
     },
     {}},
    eventStoreCase("the events' store a folder", [](const std::string& store) {
      std::filesystem::create_directories(store);
    }, "Is a directory"),
    // A log shipper's pipe: taken, it held up every thread once nobody read it.
    eventStoreCase("the events' store a FIFO", [](const std::string& store) {
      EXPECT_EQ(::mkfifo(store.c_str(), 0600), 0);
    }, "not a regular file"),
    eventStoreCase("the events' store a link to /dev/full", [](const std::string& store) {
      std::filesystem::create_symlink("/dev/full", store);
    }, "not a regular file"),
    eventStoreCase("the events' store a link into a missing folder", [](const std::string& store) {
      std::filesystem::create_symlink(std::filesystem::path(store).parent_path() / "gone" / "TMBase.Evt", store);
    }, "a link that leads nowhere"),
    // The TM run by another user than the one who laid the installation.
    {"run/log not writable, its stores are", {inherited, captured, captured}, SIGTERM,
     [](Surroundings& s) {
       s.m_registerLogs();
       for (const char* log : {"TMBase", "TMTele", "TMStatistical"}) std::ofstream(s.m_store(log));
       std::filesystem::create_directory(s.m_path("run/log/TM32"));
       std::filesystem::permissions(s.m_path("run/log"), std::filesystem::perms::owner_write,
                                    std::filesystem::perm_options::remove);
       s.options.heldToPermissions = true;
       return std::pair(s.m_runsLine(s.m_bothStores()), s.m_storeLines(true, "Permission denied"));
     },
     [](const Surroundings& s, pid_t) {
       std::filesystem::permissions(s.m_path("run/log"), std::filesystem::perms::owner_write,
                                    std::filesystem::perm_options::add);
     }},
    {"run/log on a full file system", {inherited, captured, captured}, SIGTERM,
     [](Surroundings& s) {
       if (::geteuid() != 0) s.skipped = "only root mounts a full file system of its own";
       s.m_registerLogs();
       s.options.fullFileSystemAt = s.m_path("run/log");
       return std::pair(s.m_runsLine(""), s.m_lossLine("TMBase", "No space left on device") +
                                              s.m_storeLines(false, "No space left on device") +
                                              "tmrun: the trace files of TM32 cannot be made in " +
                                              s.m_path("run/log/TM32") + ": No space left on device\n" +
                                              s.m_lossLine("TMTele", "No space left on device"));
     },
     {}},
    {"a segment's trace folder a plain file", {inherited, captured, captured}, SIGTERM,
     [](Surroundings& s) {
       s.m_registerLogs();
       s.home.m_writeFile("run/log/TM32/E3201", "");
       return std::pair(s.m_runsLine(s.m_bothStores()), "tmrun: the trace files of E3201 cannot be made in " + s.m_path("run/log/TM32/E3201") +
                            ": Not a directory\n");
     },
     {}},
    {"run/log a plain file", {inherited, captured, captured}, SIGTERM,
     [](Surroundings& s) {
       s.m_registerLogs();
       std::filesystem::remove(s.m_path("run/log"));
       s.home.m_writeFile("run/log", "");
       return std::pair(s.m_runsLine(""), s.m_lossLine("TMBase", "Not a directory") +
                                              s.m_storeLines(false, "Not a directory") +
                                              "tmrun: the trace files of TM32 cannot be made in " +
                                              s.m_path("run/log/TM32") + ": Not a directory\n" +
                                              s.m_lossLine("TMTele", "Not a directory"));
     },
     {}},
    {"a relative TM_HOME", {inherited, captured, captured}, SIGTERM,
     [](Surroundings& s) {
       s.m_registerLogs();
       const std::filesystem::path home = s.home.m_path();
       s.options.workDir = home.parent_path();
       s.options.environment.emplace_back("TM_HOME", home.filename());
       return std::pair(s.m_runsLine(s.m_bothStores()), std::string());
     },
     [](const Surroundings& s, pid_t) { EXPECT_TRUE(s.home.m_exists("run/log/TM32_TMBase.Evt")); }},
};

// Whatever its standard streams, a stop signal of its terminal, a signal its
// starter ignores and an installation it cannot wholly write, the TM runs,
// serves its controllers and stops in order; what it cannot write to it says
// once on standard error.
TEST_F(TmrunRunning, WhateverItsSurroundingsTheTmServesAndStopsInOrder) {
  // The suite run under nohup: each TM still starts with SIGHUP as a plain starter leaves it.
  ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
  for (const SurroundingsCase& test : surroundingsCases) {
    SCOPED_TRACE(test.name);
    Surroundings s;
    s.options.streams = test.streams;
    // The sanitizers' summaries are no part of what tmrun prints.
    s.options.environment.emplace_back("LSAN_OPTIONS", "print_suppressions=0");
    const auto [out, errors] = test.prepare(s);
    if (!s.skipped.empty()) {
      std::cout << "[  SKIPPED ] " << test.name << ": " << s.skipped << "\n";
      continue;
    }
    c_tmProcess tm32;
    ASSERT_TRUE(tm32.m_start(c_runningPlant::tmId, s.options));
    const pid_t pid = tm32.m_pid();
    c_fakeController controller(s.plant, 0);
    EXPECT_TRUE(m_connectWhenListening(controller.m_peer(), s.plant.m_tcPort(), controller.m_spec().address));
    EXPECT_TRUE(controller.m_send(CTM_tctm00_message(), 0));
    EXPECT_TRUE(controller.m_peer().m_expect(c_fakeController::m_wire(CTM_tmtc00_message(), 0)));
    // A signal it started with ignored stops nothing: the TM goes on serving.
    for (const int ignored : s.options.ignoredSignals) {
      EXPECT_TRUE(droppedAsItComes(pid, ignored));
      EXPECT_EQ(::kill(pid, ignored), 0);
      EXPECT_TRUE(controller.m_send(CTM_tctm00_message(), 0));
      EXPECT_TRUE(controller.m_peer().m_expect(c_fakeController::m_wire(CTM_tmtc00_message(), 0)));
    }
    EXPECT_EQ(tm32.m_stop(test.stopSignal), 0);
    EXPECT_TRUE(controller.m_peer().m_expectClosed());
    EXPECT_EQ(tm32.m_captured(1), out);
    EXPECT_EQ(tm32.m_captured(2), errors);
    if (test.check) test.check(s, pid);
  }
}

}  // namespace
