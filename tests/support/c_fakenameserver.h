#pragma once
// c_fakeNameServer: a private network and mount namespace whose name servers
// are fakes that never answer, or answer late, for a program that the test runs
// in that namespace (c_startOptions::namespacesOf), so that it meets a name
// service as a plant whose name server is gone does, and no query leaves the
// machine.
//
// A child process makes the namespace (which takes the privilege of root),
// mounts its own /etc/resolv.conf ("nameserver 127.0.0.53", ".54", ... and the
// search domains), /etc/hosts (localhost only) and /etc/nsswitch.conf ("hosts:
// files dns") over the system's, brings the loopback interface up and serves on
// UDP port 53 of each server's address: a silent server takes the queries and
// never answers; a late one answers each after 900 ms, a prompt one at once, an
// A query with 127.0.0.1, any other with "no such name". It counts the queries
// for the test.
//
//   c_fakeNameServer servers({c_fakeNameServer::c_answer::never, 2});
//   if (!servers.m_failure().empty()) GTEST_SKIP() << servers.m_failure();
//   ... start tmrun with namespacesOf = servers.m_pid() ...
//   EXPECT_TRUE(servers.m_stop());  // nothing left in the namespace

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/c_tempfolder.h"

class c_fakeNameServer {
 public:
  enum class c_answer { never, late, prompt };
  struct c_setup {
    c_answer answer = c_answer::never;
    int servers = 1;  // at most 4
    std::vector<std::string> searchDomains;
  };
  static constexpr int lateAnswerMs = 900;

  explicit c_fakeNameServer(const c_setup& setup);
  // Ends the servers, if still running.
  ~c_fakeNameServer();
  c_fakeNameServer(const c_fakeNameServer&) = delete;
  c_fakeNameServer& operator=(const c_fakeNameServer&) = delete;

  // Why the namespace could not be made ("unshare(): Operation not permitted"); empty when it serves.
  const std::string& m_failure() const { return failure_; }
  // A process in the namespace, whose namespaces a program joins.
  pid_t m_pid() const { return pid_; }
  // Waits until the servers have had at least that many queries in all.
  bool m_awaitQueries(int count, int timeoutMs);
  // How many queries they have reported so far.
  int m_queries();
  // Ends the servers; true when no process is left in the namespace.
  bool m_stop();

 private:
  // Adds what the servers have reported, waiting at most waitMs for it; false when nothing came.
  bool m_count(int waitMs);
  c_tempFolder folder_{"tm_nameservers"};  // the files mounted over the system's
  std::string failure_;
  pid_t pid_ = -1;
  int queries_ = -1;  // the reading end of the servers' count of queries
  int counted_ = 0;
  std::string namespace_;  // "net:[<inode>]"
};
