#include "platform/c_namelookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/c_clock.h"
#include "platform/c_errortext.h"
#include "platform/c_waitable.h"

namespace {

constexpr std::size_t longestAnswer = 2 * NI_MAXHOST;

c_nameLookup fail(c_socketFailure& failure, const char* call, int error) {
  failure.error = error;
  failure.call = call;
  return c_nameLookup::failed;
}

// Killed even after its whole answer: a helper that closed its output and runs
// on (a broken or replaced one) must not hold up the look-up past its answer.
void endHelper(pid_t helper) {
  ::kill(helper, SIGKILL);
  while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Starts the helper with its standard output on `output`; its process id, or -1
// with the failure.
pid_t startHelper(const char* kind, const std::string& argument, int output, c_socketFailure& failure) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
    fail(failure, "posix_spawn()", error);
    return -1;
  }
  if (int error = ::posix_spawnattr_init(&attributes); error != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    fail(failure, "posix_spawn()", error);
    return -1;
  }
  // Nothing of the TM's but the answer's pipe: no socket or file stays open in
  // a helper, and it starts with no signal blocked. The signals that the TM
  // ignores stay ignored (exec resets only the caught ones): a helper is in the
  // process group of the TM's starter, and a Ctrl-C on a script that started the
  // TM in the background, or the SIGHUP that nohup kept from the TM, must not end
  // a look-up under way, whose failure is remembered for a while.
  sigset_t none;
  ::sigemptyset(&none);
  int error = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, output, 1);
  if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &none);
  pid_t helper = -1;
  std::string path = c_nameHelperPath();
  if (error == 0 && path.empty()) error = ENOENT;
  if (error == 0) {
    std::string kindText = kind;
    std::string argumentText = argument;
    char* arguments[] = {path.data(), kindText.data(), argumentText.data(), nullptr};
    error = ::posix_spawn(&helper, path.c_str(), &actions, &attributes, arguments, environ);
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    fail(failure, "posix_spawn()", error);
    return -1;
  }
  return helper;
}

// Runs the helper for one look-up: found with its answer in `text`, none or
// failed with the failure (`call` for the name service's codes), or stopped.
c_nameLookup runHelper(const char* kind, const std::string& argument, const char* call, std::int64_t limitMs,
                       c_waitable* stop, std::string& text, c_socketFailure& failure) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return fail(failure, "pipe()", errno);
  const pid_t helper = startHelper(kind, argument, ends[1], failure);
  ::close(ends[1]);
  if (helper < 0) {
    ::close(ends[0]);
    return c_nameLookup::failed;
  }
  const std::int64_t deadlineMs = c_clock::m_monotonicMilliseconds() + limitMs;
  std::string answer;
  // Stopped or failed; found while its answer is read to the end.
  c_nameLookup cutShort = c_nameLookup::found;
  for (;;) {
    const std::int64_t leftMs = deadlineMs - c_clock::m_monotonicMilliseconds();
    if (leftMs <= 0) {
      cutShort = fail(failure, call, EAI_AGAIN);
      break;
    }
    const int woken = c_waitForAnyOrDescriptor(&stop, stop != nullptr ? 1 : 0, ends[0], c_descriptorReadable, leftMs);
    if (woken >= 0) {
      cutShort = c_nameLookup::stopped;
      break;
    }
    if (woken == c_waitTimedOut) continue;  // a test clock may have moved meanwhile: the loop looks again
    if (woken == c_waitFailed) {
      cutShort = fail(failure, "poll()", errno != 0 ? errno : EBADF);
      break;
    }
    char buffer[512];
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) {
      cutShort = fail(failure, "tmnames", errno);
      break;
    }
    if (got == 0) break;  // the end of the answer: the helper has ended
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > longestAnswer) {
      cutShort = fail(failure, "tmnames", 0);
      break;
    }
  }
  ::close(ends[0]);
  endHelper(helper);
  if (cutShort != c_nameLookup::found) return cutShort;

  if (answer.size() < 2 || answer.back() != '\n') return fail(failure, "tmnames", 0);
  answer.pop_back();
  if (answer.rfind("ok ", 0) == 0) {
    text = answer.substr(3);
    return c_nameLookup::found;
  }
  int code = 0;
  int error = 0;
  if (std::sscanf(answer.c_str(), "error %d %d", &code, &error) != 2) return fail(failure, "tmnames", 0);
  if (code == EAI_SYSTEM) return fail(failure, call, error);
  fail(failure, call, code);
  return code == EAI_NONAME || code == EAI_NODATA ? c_nameLookup::none : c_nameLookup::failed;
}

c_resolverSettings readResolverSettings() {
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  c_resolverSettings settings;
  if (::res_ninit(&state) == 0) {
    settings.servers = std::max(state.nscount, 1);
    while (settings.searchDomains < MAXDNSRCH && state.dnsrch[settings.searchDomains] != nullptr)
      ++settings.searchDomains;
    ::res_nclose(&state);
  }
  return settings;
}

}  // namespace

c_nameLookup c_lookUpHost(const std::string& host, std::uint32_t& address, c_waitable* stop,
                          c_socketFailure& failure) {
  if (c_parseDottedAddress(host, address)) return c_nameLookup::found;
  std::string dotted;
  const c_nameLookup result = runHelper("forward", host, "getaddrinfo()", c_lookUpLimitMs(host), stop, dotted, failure);
  if (result != c_nameLookup::found) return result;
  if (!c_parseDottedAddress(dotted, address)) return fail(failure, "tmnames", 0);
  return c_nameLookup::found;
}

c_nameLookup c_lookUpName(std::uint32_t address, std::string& name, c_waitable* stop) {
  c_socketFailure ignored;
  return runHelper("reverse", c_dottedAddress(address), "getnameinfo()", c_lookUpLimitMs({}), stop, name, ignored);
}

const std::string& c_nameHelperPath() {
  static const std::string path = [] {
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    // Only beside the program: a tmnames of the working directory is nobody's helper.
    if (length <= 0 || executable[0] != '/') return std::string();
    std::string folder(executable, static_cast<std::size_t>(length));
    return folder.erase(folder.find_last_of('/')) + "/tmnames";
  }();
  return path;
}

std::string c_nameHelperProblem() {
  const std::string& path = c_nameHelperPath();
  if (path.empty()) return "the name look-up helper tmnames cannot be found, as /proc/self/exe cannot be read";
  const std::string helper = "the name look-up helper " + path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return helper + (errno == ENOENT ? " is missing" : " cannot be run: " + c_systemErrorText(errno));
  if (!S_ISREG(status.st_mode)) return helper + " is not a file";
  if (::access(path.c_str(), X_OK) != 0)
    return helper + (errno == EACCES ? " is not executable" : " cannot be run: " + c_systemErrorText(errno));
  return {};
}

std::int64_t c_lookUpLimitMs(const std::string& host, const c_resolverSettings& settings) {
  // Whether the name as given is asked first (enough dots) or last changes only
  // the order; a name with a trailing dot is complete and searched in no domain.
  const bool complete = host.empty() || host.back() == '.';
  const std::int64_t names = complete ? 1 : 1 + settings.searchDomains;
  return std::min(names * std::max(settings.servers, 1) * 1000 + 500, maximumLookUpMs);
}

std::int64_t c_lookUpLimitMs(const std::string& host) { return c_lookUpLimitMs(host, readResolverSettings()); }

std::string c_socketFailureText(const c_socketFailure& failure) {
  const std::string call = failure.call;
  // A name look-up gives a name-service code (negative); EAI_SYSTEM was turned into errno.
  if ((call == "getaddrinfo()" || call == "getnameinfo()") && failure.error < 0) {
    if (failure.error == EAI_NONAME || failure.error == EAI_NODATA) return "the name does not resolve";
    if (failure.error == EAI_AGAIN) return "the name server does not answer";
    return ::gai_strerror(failure.error);
  }
  const std::string helper = c_nameHelperPath().empty() ? "tmnames" : c_nameHelperPath();
  if (call == "pipe()" || call == "posix_spawn()")
    return "the name look-up helper " + helper + " cannot start: " + c_systemErrorText(failure.error);
  if (call == "tmnames") return "the name look-up helper " + helper + " gave no answer";
  return c_systemErrorText(failure.error);
}
