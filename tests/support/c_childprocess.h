#pragma once
// c_runChild: runs a program as a child process and collects what it printed and
// how it ended. Standard input is empty; the environment is the test's own, with
// the given variables set or (nullopt) removed. Every child starts with the
// signals as a plain starter leaves them, whatever the test's own are (a suite
// run under nohup ignores SIGHUP): each at its default action, none blocked.
//
//   c_childResult run = c_runChild(std::string(TM_BIN_DIR) + "/kelvane", {}, {.workDir = dir});
//   EXPECT_EQ(run.exitStatus, 255);

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables to set (or, nullopt, to remove) in a child's environment.
using c_environmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct c_childOptions {
  std::string workDir;  // empty: the test's working directory
  c_environmentChanges environment;
  int timeoutMs = 60000;  // the child is killed after this
  bool heldToPermissions = false;  // as c_startOptions has it
};

struct c_childResult {
  int exitStatus = -1;  // the status it exited with, or -1 when it did not exit
  int signal = 0;       // the signal that ended it, or 0
  bool timedOut = false;
  std::string out;
  std::string err;
};

// The test's environment with the changes made, as "NAME=value" texts.
std::vector<std::string> c_childEnvironment(const c_environmentChanges& changes);
// The changes that make a child program look host names up in the hosts file
// only, as the test programs do themselves (c_localnames.h): the preload library
// libtm_localnames.so, which AddressSanitizer accepts before its own runtime only
// when told so.
c_environmentChanges c_localNamesEnvironment();
// Puts those changes into the process's own environment, so that every program
// it starts, the TM's name look-up helpers included, looks names up locally.
// First thing in main, before any thread starts.
void c_useLocalNamesInChildren();

// How c_startChild sets a child up.
struct c_startOptions {
  static constexpr int inherited = -1;  // a standard stream: the test's own
  static constexpr int closed = -2;     // a standard stream: none

  c_environmentChanges environment;
  std::string workDir;  // empty: the test's working directory
  // Above 0 the child's descriptor limit, soft and hard, as `ulimit -n` sets it:
  // the child cannot raise it; softOnly keeps the hard limit, to which it may.
  int descriptorLimit = 0;
  bool softOnly = false;
  // The child's descriptors 0, 1 and 2: inherited, closed, or that descriptor.
  std::array<int, 3> streams{inherited, inherited, inherited};
  // The child, also as root, is held to permission bits as any user is (root
  // gives up passing over them), so that a folder without write permission is one
  // for it too.
  bool heldToPermissions = false;
  // Not empty: the child runs in a mount namespace of its own, with a small file
  // system mounted on that folder and filled up (root only; the child ends with
  // 126 when it cannot). The test sees the folder as it was.
  std::string fullFileSystemAt;
  // Above 0: the child joins the network and mount namespaces of that process
  // (c_fakeNameServer's), in the test's working directory unless workDir says.
  int namespacesOf = 0;
  // Signals the child starts with ignored, as a starter may leave them.
  std::vector<int> ignoredSignals;
};

// In a child process of the test (async-signal-safe): a mount namespace of the
// process's own, with a small file system mounted on the folder and filled up by
// the file `filler` in it. False when it cannot be done (only root can).
bool c_mountFullFileSystem(const char* folder, const char* filler);

// Runs body in a forked child of the test (a copy of this process, so body may
// block, mount or crash without harming the test) and gives what it returned as
// the child's exit status; -1 when it did not end within timeoutMs (it is killed)
// or a signal ended it.
int c_exitStatusInChild(const std::function<int()>& body, int timeoutMs = 30000);

// Starts the program; its process id, or -1 when none starts.
int c_startChild(const std::string& program, const std::vector<std::string>& arguments,
                 const c_startOptions& options);

c_childResult c_runChild(const std::string& program, const std::vector<std::string>& arguments,
                         const c_childOptions& options = {});
