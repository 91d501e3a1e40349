#pragma once
// The name look-ups of the TM: a host name turned into an address (a computer's
// name, a controller's, the listener's own) and an address into its host name
// (a peer of a listener).
//
// The system's resolver blocks the calling thread for as long as its name
// servers take, up to (1 + search domains) x servers x tries x time-out, and
// nothing in the process can cut such a call short. So every look-up runs in a
// child process of its own, the helper tmnames beside the program's executable,
// which gives each name server one try of one second for each name it asks.
// The caller waits for its answer, its stop object or the deadline
// (c_lookUpLimitMs), and then kills and reaps the helper, whatever it does with
// its output: a look-up that is abandoned holds no thread, a stop never waits
// for one, and a helper that answers and runs on holds up nothing.
//
// Failures name the call: "getaddrinfo()" or "getnameinfo()" with the name
// service's code (negative, EAI_*; EAI_AGAIN also for the deadline) or errno for
// EAI_SYSTEM; "pipe()" or "posix_spawn()" with errno when the helper could not
// start; "tmnames" when it ended without an answer. c_socketFailureText says
// each for a person.
//
// Threads: any; each look-up has its own helper and pipe.

#include <cstdint>
#include <string>

#include "platform/c_socket.h"

class c_waitable;

enum class c_nameLookup {
  found,    // the name or address
  none,     // a definite answer that there is none
  failed,   // no answer: no name server answered in time, or the helper did not start
  stopped,  // the stop object became ready first
};

// A host as the TM's configuration gives it, turned into an address: a dotted
// address is used as given (no reverse name is required), a name is looked up
// forward (IPv4) and its first address taken. A name that does not resolve is
// none, with its failure.
c_nameLookup c_lookUpHost(const std::string& host, std::uint32_t& address, c_waitable* stop,
                          c_socketFailure& failure);
// The host name that the name service gives for the address.
c_nameLookup c_lookUpName(std::uint32_t address, std::string& name, c_waitable* stop);

// The helper's path: tmnames in the folder of the running executable; empty when
// that folder is unknown (/proc/self/exe unreadable), and then no helper runs.
const std::string& c_nameHelperPath();
// Why the helper cannot run (missing, not executable, its path unknown), as
// "the name look-up helper <path> is missing"; empty when it can.
std::string c_nameHelperProblem();

// What of the resolver's configuration bounds a look-up.
struct c_resolverSettings {
  int servers = 1;
  int searchDomains = 0;
};
// How long a look-up may take before it counts as unanswered: a second for each
// name server, for each name that the resolver may ask, and half a second more,
// but never more than maximumLookUpMs. A forward look-up of `host` asks for the
// name as given and for it in each search domain, one after the other (a name
// with a trailing dot only as given); a reverse one (host empty) for one name.
constexpr std::int64_t maximumLookUpMs = 4000;
std::int64_t c_lookUpLimitMs(const std::string& host, const c_resolverSettings& settings);
// The same with the resolver's configuration as the helper reads it (no query).
std::int64_t c_lookUpLimitMs(const std::string& host);
