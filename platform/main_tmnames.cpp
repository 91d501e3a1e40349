// tmnames: one name look-up of the TM, in a process of its own, so that the TM
// can abandon a look-up that a silent name server holds up (c_namelookup.h).
//
//   tmnames forward HOST      the first IPv4 address of HOST
//   tmnames reverse A.B.C.D   the host name of the address
//
// Writes one line on standard output: "ok <address or name>", or "error <code>
// <errno>" with the name service's code (EAI_*) and, for EAI_SYSTEM, errno.
// Each name server gets one try of one second, whatever the system's settings
// say: the TM's own deadline counts on it. Status 2 for bad arguments.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int answer(const std::string& line) {
  const std::string text = line + "\n";
  return ::write(1, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
}

int failure(int code) {
  return answer("error " + std::to_string(code) + " " + std::to_string(code == EAI_SYSTEM ? errno : 0));
}

int forward(const char* host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host, nullptr, &hints, &found);
  if (result != 0) return failure(result);
  if (found == nullptr) return failure(EAI_NONAME);
  char dotted[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, dotted, sizeof dotted);
  ::freeaddrinfo(found);
  return answer(std::string("ok ") + dotted);
}

int reverse(const char* dotted) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  if (::inet_pton(AF_INET, dotted, &peer.sin_addr) != 1) return 2;
  char host[NI_MAXHOST];
  const int result =
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (result != 0) return failure(result);
  return answer(std::string("ok ") + host);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Later options win over those of the system and of the caller.
  const char* options = std::getenv("RES_OPTIONS");
  const std::string brief = std::string(options != nullptr ? options : "") + " timeout:1 attempts:1";
  ::setenv("RES_OPTIONS", brief.c_str(), 1);
  if (std::strcmp(argv[1], "forward") == 0) return forward(argv[2]);
  if (std::strcmp(argv[1], "reverse") == 0) return reverse(argv[2]);
  return 2;
}
