/*
 * Starts child processes for tests and watches them. c_startChild and c_runChild build argv and
 * the environment before fork. The environment is this process's environ with c_childEnvironment's
 * changes applied. In the child, setChildSignals resets the signals and the standard streams are
 * rewired, then the asked-for limits, namespaces, permission hold, full file system and working
 * folder are applied before execve. c_startChild returns the pid, while c_runChild collects both
 * output streams under a deadline and reaps the child; c_exitStatusInChild runs a function in a
 * forked child instead of a program. Exit status 126 marks a set-up step that failed in the child,
 * 127 a failed execve.
 */
#include "tests/support/c_childprocess.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace {

// Between fork and exec: every signal at its default action (exec keeps an
// ignored one), then the ones asked for ignored, and none blocked. Only
// async-signal-safe calls.
void setChildSignals(const std::vector<int>& ignored) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  // Those that cannot be changed (SIGKILL, SIGSTOP, the C library's own) refuse it.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (const int signal : ignored) ::sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The pointers point into texts, which must outlive them unchanged; the closing null is the end
// marker execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Between fork and exec: root gives up passing over permission bits, for good
// (the bounding set holds what root gets back at exec).
bool holdToPermissions() {
  // Any effective user other than root is left as it is and counts as held.
  if (::geteuid() != 0) return true;
  // Dropping from the bounding set fails without CAP_SETPCAP; the first failure stops the rest,
  // and the child then exits with 126.
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  return true;
}

}  // namespace

bool c_mountFullFileSystem(const char* folder, const char* filler) {
  // The mount namespace is made this process's own and every mount in it private, so the 64 KiB
  // tmpfs over folder is seen only here and never reaches the starter's namespace.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder, "tmpfs", 0, "size=64k") != 0)
    return false;
  const int fd = ::open(filler, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  static const char block[4096] = {};
  // Zero blocks are written until a write fails, which happens once the tmpfs has no room left; a
  // failed open skips this and returns false.
  while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
  }
  return fd >= 0 && ::close(fd) == 0;
}

std::vector<std::string> c_childEnvironment(const c_environmentChanges& changes) {
  std::vector<std::string> result;
  // Example: with PATH=/bin and HOME=/root in environ and changes setting HOME to /tmp and PATH to
  // no value, only HOME=/tmp comes out. A change with no value removes the variable, and changed
  // ones move after the kept ones.
  for (char** variable = environ; *variable; ++variable) {
    std::string entry(*variable);
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [key, value] : changes) overridden = overridden || key == name;
    if (!overridden) result.push_back(entry);
  }
  for (const auto& [key, value] : changes)
    if (value) result.push_back(key + "=" + *value);
  return result;
}

c_environmentChanges c_localNamesEnvironment() {
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and the check is added after a colon, as in
  // detect_leaks=0:verify_asan_link_order=0; AddressSanitizer otherwise stops a program whose
  // preloaded library comes ahead of its runtime.
  std::string options = sanitizerOptions ? std::string(sanitizerOptions) + ":" : std::string();
  return {{"LD_PRELOAD", std::string(TM_BIN_DIR) + "/libtm_localnames.so"},
          {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
}

void c_useLocalNamesInChildren() {
  // These are written into this process's own environment, so children started later inherit them
  // through environ.
  for (const auto& [name, value] : c_localNamesEnvironment())
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
}

int c_startChild(const std::string& program, const std::vector<std::string>& arguments,
                 const c_startOptions& options) {
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  // The argument and environment texts are built before fork, because the child may only make
  // async-signal-safe calls and so cannot allocate.
  std::vector<std::string> environmentTexts = c_childEnvironment(options.environment);
  std::vector<char*> argv = pointers(argumentTexts);
  std::vector<char*> envp = pointers(environmentTexts);
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // Example: a descriptorLimit of 64 gives a soft limit of 64 and, unless softOnly, a hard limit
  // of 64 too, so the child cannot raise it again. The limit is applied only when descriptorLimit
  // is above zero.
  limit.rlim_cur = static_cast<rlim_t>(options.descriptorLimit);
  if (!options.softOnly) limit.rlim_max = limit.rlim_cur;
  const std::string filler = options.fullFileSystemAt + "/filler";
  // Joining a mount namespace moves the child to its root: it goes back to the folder.
  int namespaces[2] = {-1, -1};
  std::string workDir = options.workDir;
  if (options.namespacesOf > 0) {
    const std::string folder = "/proc/" + std::to_string(options.namespacesOf) + "/ns/";
    // The namespace files are opened in the parent and closed there after fork; O_CLOEXEC keeps
    // them out of the executed program.
    namespaces[0] = ::open((folder + "net").c_str(), O_RDONLY | O_CLOEXEC);
    namespaces[1] = ::open((folder + "mnt").c_str(), O_RDONLY | O_CLOEXEC);
    if (workDir.empty()) workDir = std::filesystem::current_path().string();
  }
  // Between fork and exec the child only calls async-signal-safe functions.
  const pid_t pid = ::fork();
  if (pid == 0) {
    setChildSignals(options.ignoredSignals);
    for (int stream = 0; stream < 3; ++stream) {
      if (options.streams[stream] == c_startOptions::closed) ::close(stream);
      // A stream given as a descriptor of zero or more is replaced through dup2, which also clears
      // close-on-exec on the copy.
      if (options.streams[stream] >= 0 && ::dup2(options.streams[stream], stream) != stream) ::_exit(126);
    }
    if (options.descriptorLimit > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    // Joined while the child may still: holding it to permissions drops that right.
    if (options.namespacesOf > 0 &&
        (::setns(namespaces[0], CLONE_NEWNET) != 0 || ::setns(namespaces[1], CLONE_NEWNS) != 0))
      ::_exit(126);
    if (options.heldToPermissions && !holdToPermissions()) ::_exit(126);
    // The file system is filled after the namespaces are joined, so the private namespace it makes
    // is copied from the joined one.
    if (!options.fullFileSystemAt.empty() && !c_mountFullFileSystem(options.fullFileSystemAt.c_str(), filler.c_str()))
      ::_exit(126);
    // The working folder comes last, after every namespace and mount change that could move the
    // child's root or cover the folder.
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The pid goes back as fork gave it, -1 if fork failed.
  for (const int descriptor : namespaces)
    if (descriptor >= 0) ::close(descriptor);
  return pid;
}

int c_exitStatusInChild(const std::function<int()>& body, int timeoutMs) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  // The function's result becomes the exit status through _exit, which skips atexit handlers and
  // stdio flushing in the copy; only the result's low eight bits reach the parent.
  if (pid == 0) ::_exit(body());
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The child is polled every 10 ms; at the deadline it is killed with SIGKILL and reaped so it
  // never stays a zombie. That case returns -1, as does a child ended by a signal.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= giveUp) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

c_childResult c_runChild(const std::string& program, const std::vector<std::string>& arguments,
                         const c_childOptions& options) {
  c_childResult result;
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = c_childEnvironment(options.environment);
  std::vector<char*> argv = pointers(argumentTexts);
  std::vector<char*> envp = pointers(environmentTexts);

  // Both pipes close on exec; dup2 onto 1 and 2 gives the child copies without that flag, so only
  // those copies survive execve.
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const std::vector<int> noneIgnored;

  // Between fork and exec the child only calls async-signal-safe functions.
  pid_t pid = ::fork();
  if (pid == 0) {
    setChildSignals(noneIgnored);
    ::dup2(input, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (options.heldToPermissions && !holdToPermissions()) ::_exit(126);
    if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(input);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The write ends were closed above so that each read end reaches end of file once every holder
  // of its write end has closed it; on a failed fork the read ends are closed too and result
  // returns as it was made.
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // The time left is taken anew on each pass, so poll never waits past the deadline. When it
    // runs out, timedOut is set and the child killed, so the reap below reports signal 9.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // Each pass reads at most 4096 bytes from each ready stream. End of file, or any error other
      // than EINTR, closes the stream and sets its fd to -1, which poll then skips.
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);

  int status = 0;
  // waitpid is retried on EINTR; an exit fills exitStatus and a terminating signal fills signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
