#include "tests/support/c_fakenameserver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>


namespace {

constexpr int maximumServers = 4;
constexpr std::uint32_t firstServer = 0x7F000035;  // 127.0.0.53
// Indexed by the step number serve reports, so 1 is unshare and 8 is bind; 0 means success and is
// never printed.
const char* const stepNames[] = {"", "unshare()", "mount() of / as private", "mount() of /etc/resolv.conf",
                                 "mount() of /etc/hosts", "mount() of /etc/nsswitch.conf", "the loopback's ioctl()",
                                 "socket()", "bind()"};

// clock_gettime is async-signal-safe, which serve needs in a forked child.
std::int64_t nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// A slot of serve's answer queue holds the built answer, the socket to send it from and the
// asker's address; server -1 marks the slot free.
struct c_pendingAnswer {
  int server = -1;  // -1: free
  sockaddr_in from{};
  char packet[512];
  std::size_t length = 0;
  std::int64_t dueMs = 0;
};

// The answer to the query in `packet` (length bytes): an A record of 127.0.0.1
// for an A query, "no such name" for any other. Its length, 0 for a query it cannot read.
std::size_t answerInPlace(char* packet, std::size_t length) {
  // Skips the 12-byte header and the question name, one label at a time (a length byte and then
  // that many bytes), up to its zero byte. For labels of 3 and 7 bytes, at goes 12, 16, 24 and
  // stops on the zero there.
  std::size_t at = 12;
  while (at < length && packet[at] != 0) at += 1 + static_cast<unsigned char>(packet[at]);
  // The zero byte plus two bytes each of type and class must lie within the query; otherwise
  // nothing is answered.
  if (at + 5 > length) return 0;
  const bool addressQuery = packet[at + 1] == 0 && packet[at + 2] == 1;
  at += 5;  // the name's end, type and class
  const unsigned char header[] = {0x81, static_cast<unsigned char>(addressQuery ? 0x80 : 0x83), 0, 1, 0,
                                  static_cast<unsigned char>(addressQuery ? 1 : 0), 0, 0, 0, 0};
  // Bytes 0 and 1, the query's id, are kept so the resolver can match the answer.
  std::memcpy(packet + 2, header, sizeof header);
  // Any other type gets its question back with no record.
  if (!addressQuery) return at;
  const unsigned char record[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
  if (at + sizeof record > 512) return 0;
  std::memcpy(packet + at, record, sizeof record);
  return at + sizeof record;
}

// The namespace's process: only calls that are safe between fork and exec in a
// program with threads. Reports its set-up as two ints (the failing step, errno;
// 0 when it serves), then serves until it is killed.
[[noreturn]] void serve(const c_fakeNameServer::c_setup& setup, const std::string* files, int report, int queries) {
  // Reports the step and errno for the constructor, then calls _exit, which skips the copied
  // process's atexit handlers and destructors.
  const auto failed = [report](int failing) {
    const int words[2] = {failing, errno};
    (void)!::write(report, words, sizeof words);
    ::_exit(1);
  };
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) failed(1);
  // Private propagation keeps the bind mounts below inside the new namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) failed(2);
  const char* const targets[] = {"/etc/resolv.conf", "/etc/hosts", "/etc/nsswitch.conf"};
  for (int i = 0; i < 3; ++i)
    if (::mount(files[i].c_str(), targets[i], nullptr, MS_BIND, nullptr) != 0) failed(3 + i);
  // Loopback starts down in a new network namespace; its flags are read, IFF_UP is added, and the
  // flags are written back.
  ifreq loopback{};
  std::memcpy(loopback.ifr_name, "lo", 3);
  const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &loopback) != 0) failed(6);
  loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
  if (::ioctl(control, SIOCSIFFLAGS, &loopback) != 0) failed(6);
  ::close(control);
  pollfd servers[maximumServers] = {};
  for (int i = 0; i < setup.servers; ++i) {
    servers[i] = {::socket(AF_INET, SOCK_DGRAM, 0), POLLIN, 0};
    if (servers[i].fd < 0) failed(7);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(firstServer + static_cast<std::uint32_t>(i));
    if (::bind(servers[i].fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) failed(8);
  }
  const int served[2] = {0, 0};
  (void)!::write(report, served, sizeof served);

  // A query that finds all 64 slots taken is counted but never answered.
  c_pendingAnswer pending[64];
  for (;;) {
    std::int64_t earliest = -1;
    for (const c_pendingAnswer& answer : pending)
      if (answer.server >= 0 && (earliest < 0 || answer.dueMs < earliest)) earliest = answer.dueMs;
    // Blocks until a query arrives when nothing is pending; otherwise waits until the earliest due
    // time, or 0 when that time has passed.
    const int timeoutMs = earliest < 0 ? -1 : static_cast<int>(earliest > nowMs() ? earliest - nowMs() : 0);
    ::poll(servers, static_cast<nfds_t>(setup.servers), timeoutMs);
    for (c_pendingAnswer& answer : pending)
      if (answer.server >= 0 && answer.dueMs <= nowMs()) {
        ::sendto(servers[answer.server].fd, answer.packet, answer.length, 0,
                 reinterpret_cast<const sockaddr*>(&answer.from), sizeof answer.from);
        answer.server = -1;
      }
    for (int i = 0; i < setup.servers; ++i) {
      if ((servers[i].revents & POLLIN) == 0) continue;
      c_pendingAnswer query;
      socklen_t fromLength = sizeof query.from;
      const ssize_t got = ::recvfrom(servers[i].fd, query.packet, sizeof query.packet, 0,
                                     reinterpret_cast<sockaddr*>(&query.from), &fromLength);
      if (got <= 0) continue;
      (void)!::write(queries, "q", 1);
      if (setup.answer == c_fakeNameServer::c_answer::never) continue;
      query.length = answerInPlace(query.packet, static_cast<std::size_t>(got));
      query.server = i;
      // A prompt answer is due at once and goes out on the next pass, after a poll with timeout 0.
      query.dueMs = nowMs() + (setup.answer == c_fakeNameServer::c_answer::late ? c_fakeNameServer::lateAnswerMs : 0);
      for (c_pendingAnswer& slot : pending)
        if (slot.server < 0 && query.length > 0) {
          slot = query;
          break;
        }
    }
  }
}

}  // namespace

c_fakeNameServer::c_fakeNameServer(const c_setup& setup) {
  std::string resolvConf;
  for (int i = 0; i < setup.servers && i < maximumServers; ++i)
    resolvConf += "nameserver 127.0.0." + std::to_string(53 + i) + "\n";
  if (!setup.searchDomains.empty()) {
    resolvConf += "search";
    for (const std::string& domain : setup.searchDomains) resolvConf += " " + domain;
    resolvConf += "\n";
  }
  const std::string folder = folder_.m_path().string();
  const std::string files[] = {folder + "/resolv.conf", folder + "/hosts", folder + "/nsswitch.conf"};
  const std::string contents[] = {resolvConf, "127.0.0.1 localhost\n", "hosts: files dns\n"};
  for (int i = 0; i < 3; ++i) std::ofstream(files[i]) << contents[i];

  int report[2];
  int counts[2];
  // Close-on-exec keeps programs the test starts later from holding the write ends.
  if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(counts, O_CLOEXEC) != 0) {
    failure_ = "pipe(): " + std::string(std::strerror(errno));
    return;
  }
  ::fcntl(counts[1], F_SETFL, O_NONBLOCK);
  const pid_t pid = ::fork();
  if (pid == 0) serve(setup, files, report[1], counts[1]);
  ::close(report[1]);
  ::close(counts[1]);
  queries_ = counts[0];
  int words[2] = {-1, 0};
  // The parent has closed its write ends, so read returns 0 rather than blocking if the child dies
  // before reporting; a failed fork skips the read.
  const bool reported = pid > 0 && ::read(report[0], words, sizeof words) == sizeof words;
  ::close(report[0]);
  // Kept even after a failed step, so that m_stop reaps the child.
  if (pid > 0) pid_ = pid;
  if (!reported || words[0] != 0) {
    failure_ = !reported ? std::string("the namespace's process did not start")
                         : std::string(stepNames[words[0]]) + ": " + std::strerror(words[1]);
    m_stop();
    return;
  }
  // The "net:[inode]" identity is what m_stop compares against every process; if readlink fails it
  // stays empty and the scan is skipped.
  char link[64] = {};
  const std::string path = "/proc/" + std::to_string(pid_) + "/ns/net";
  if (::readlink(path.c_str(), link, sizeof link - 1) > 0) namespace_ = link;
}

c_fakeNameServer::~c_fakeNameServer() {
  m_stop();
  if (queries_ >= 0) ::close(queries_);
}

// Each byte is one query. Returns false on timeout, or when read returns 0 because the server has
// ended.
bool c_fakeNameServer::m_count(int waitMs) {
  pollfd reader{queries_, POLLIN, 0};
  if (::poll(&reader, 1, waitMs) <= 0) return false;
  char buffer[256];
  const ssize_t got = ::read(queries_, buffer, sizeof buffer);
  if (got <= 0) return false;
  counted_ += static_cast<int>(got);
  return true;
}

bool c_fakeNameServer::m_awaitQueries(int count, int timeoutMs) {
  // One deadline spans several m_count calls. With count 3 and timeoutMs 1000, queries arriving at
  // 100, 300 and 500 ms get calls with 1000, 900 and 700 ms left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (counted_ < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !m_count(static_cast<int>(left.count()))) return false;
  }
  return true;
}

int c_fakeNameServer::m_queries() {
  while (m_count(0)) {
  }
  return counted_;
}

bool c_fakeNameServer::m_stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Retries waitpid when a signal interrupts it; with pid_ at -1, a later call only repeats the
    // scan.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  if (namespace_.empty()) return true;
  // Every process whose network namespace is the servers' one.
  bool empty = true;
  DIR* processes = ::opendir("/proc");
  while (dirent* entry = processes != nullptr ? ::readdir(processes) : nullptr) {
    char link[64] = {};
    const std::string path = std::string("/proc/") + entry->d_name + "/ns/net";
    // Only numeric entries are processes; a process whose link cannot be read is passed over.
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && ::readlink(path.c_str(), link, sizeof link - 1) > 0)
      empty = empty && namespace_ != link;
  }
  if (processes != nullptr) ::closedir(processes);
  return empty;
}
