#pragma once
// c_tcpListener: the listening socket on which transport controllers and
// upstream TMs connect to the TM, with its accept thread. A subclass decides who
// gets an accepted socket (m_onAccept), matching the peer against the addresses
// that the topology configures (m_peerMatches); a socket that no one takes is
// closed with an event.
//
// Every accepted peer is named by a reverse look-up first, and the host names
// that the configuration gives for the units it may be are looked up forward
// (m_configuredAddresses, in the order of matching, up to the first unit that
// its dotted address matches). The look-ups run on the listener's resolver
// threads and their answers are remembered (c_peerNames): a peer whose answers
// are not all remembered waits, accepted, until they come, or for nameWaitMs at
// most and is then handed on with what is known (without a name, say), while
// the accept thread goes on accepting and handing on others. While the address
// of a configured name that it may be is still being looked up, it waits for as
// long as that look-up may take (c_lookUpLimitMs) instead: a controller
// configured by its name, whose name server answers only after a failover, is
// matched, not refused. At most maximumWaiting peers wait so; a peer accepted
// beyond that hands the one that has waited longest on at once.
//
// Threads: the owner opens, starts and closes; the accept thread is the only one
// that calls m_onAccept and the only one that touches waiting_; statusMutex_
// guards status_ and statusTime_. m_close ends the accept thread by its stop
// event and a shutdown of the socket, joins it (the peers still waiting are
// closed), then ends the resolver thread, and only then closes the socket. A
// subclass ends the accept thread (m_endListening) in its own destructor, as the
// thread calls into it; the base's destructor closes the listener.

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/c_syncObject.h"
#include "links/c_peernameresolver.h"
#include "links/c_peernames.h"
#include "platform/c_annotatedmutex.h"
#include "platform/c_socket.h"

class c_tcpListener {
 public:
  static constexpr int statusOpen = 0;
  static constexpr int statusAccepting = 1;
  static constexpr int statusClosed = 2;
  static constexpr int backlog = 20;
  // How long the accept thread rests after a failed accept (out of descriptors, say).
  static constexpr int acceptRetryMs = 100;
  // How long an accepted peer waits for its name before it is handed on without
  // one: a controller must not miss its keep-alive for a silent name server.
  static constexpr int nameWaitMs = 1000;
  static constexpr std::size_t maximumWaiting = 64;

  // name: "TC" or "USTM"; the accept thread logs under "LS" + name. names: the
  // memory of the peers' names, shared by the listeners of the process.
  explicit c_tcpListener(std::string name, c_peerNames& names = c_peerNames::m_process());
  virtual ~c_tcpListener();
  c_tcpListener(const c_tcpListener&) = delete;
  c_tcpListener& operator=(const c_tcpListener&) = delete;

  // Binds and listens on port (0: an ephemeral one) at host (empty: any local
  // address; a dotted address as given, a name looked up forward). False, with an
  // event and no socket left behind, when that fails.
  bool m_open(int port, const std::string& host);
  // The same at the address that m_lookUpAddress gave for host, with no look-up:
  // the TM looks its own address up once for both its listeners.
  bool m_open(int port, const std::string& host, std::uint32_t address);
  // The address m_open binds for host, the look-up ending at the stop object
  // (stopped, with no event). A name that cannot be looked up is an event.
  static c_nameLookup m_lookUpAddress(const std::string& host, std::uint32_t& address, c_socketFailure& failure,
                                      c_waitable* stop);
  // Why the last m_open failed (the call and its error), for the owner to name it.
  const c_socketFailure& m_getOpenFailure() const { return openFailure_; }
  // Starts the accept thread (event either way); false when not open or already started.
  bool m_start();
  // Logs the close (every time, also for a listener that was never open), ends
  // the accept thread, closes the socket; status 2. True.
  bool m_close();
  bool m_isOpen() const { return socket_.m_isOpen(); }
  // The port the socket is bound to (the ephemeral one when opened with 0); 0 when closed.
  int m_getPort() const { return socket_.m_localPort(); }
  const std::string& m_getName() const { return name_; }
  // "((port=<port given to m_open>))"
  const std::string& m_describe();

  bool m_setStatus(int status);
  int m_getStatus() const;
  void m_getStatus(int& status, std::int64_t& utcSeconds) const;

  // An accepted peer: its address and, when the name service has one, its name.
  struct c_peer {
    std::uint32_t address = 0;
    std::string dotted;
    std::string name;  // empty: no reverse name
  };

 protected:
  // m_close without its event: for an open that replaces the socket, and for a
  // subclass's destructor, which ends the accept thread before the base's close.
  void m_endListening();

  // Decides who gets the socket: true when it was handed on (taken from
  // `accepted`); false, and the socket is closed.
  virtual bool m_onAccept(c_socket& accepted, const c_peer& peer) = 0;

  // The addresses (host names or dotted addresses) of the units that a peer may
  // be, in the order m_onAccept matches them; called as the accept thread starts.
  virtual void m_configuredAddresses(std::vector<std::string>& addresses) = 0;

  // Whether the peer is the unit configured at `address` (a host name or a dotted
  // address): its reverse name equals it exactly, or its dotted address does, or
  // a name's remembered address does. Makes no look-up: a name whose address is
  // not known (its look-up failed, or gave no answer before the peer's time was
  // up) matches nothing; a failed look-up was logged when it came.
  bool m_peerMatches(const c_peer& peer, const std::string& address) const;

 private:
  // An accepted peer whose answers are being looked up.
  struct c_waitingPeer {
    c_socket socket;
    std::uint32_t address = 0;
    std::string dotted;
    std::int64_t acceptedMs = 0;  // monotonic
    std::int64_t deadlineMs = 0;  // of its wait, as far as the answers it still needs allow
    bool answered = false;        // the answer to its own name has come (name empty: none)
    std::string name;
  };

  void m_acceptLoop();
  // Lets the peer wait for its answers (handed on at once when they are remembered).
  void m_admit(c_socket accepted, std::uint32_t peerAddress);
  // Hands on the waiting peers whose answers are known or whose time is up, in the order they came.
  void m_handOverWaiting();
  // Whether every answer that the peer's match needs is known; asks for those
  // that are not and sets the end of the peer's wait by them.
  bool m_knowsEnough(c_waitingPeer& peer);
  // Hands on the waiting peer at index with what is known of it.
  void m_handOverWaitingPeer(std::size_t index);
  void m_handOver(c_socket accepted, std::uint32_t peerAddress, const std::string& name);
  void m_closeSocket(c_socket& socket);

  const std::string name_;
  int port_ = 0;
  std::string host_;
  std::string describe_;
  c_socketFailure openFailure_;
  c_socket socket_;  // the owner's thread opens and closes it while no accept thread runs
  std::thread acceptThread_;
  c_event stop_;
  c_peerNames& names_;
  c_peerNameResolver resolver_;
  std::vector<c_waitingPeer> waiting_;  // in the order the peers came
  // The accept thread's: m_configuredAddresses, which of them are dotted, how
  // many are not, and how long a peer may wait for their addresses.
  std::vector<std::string> configured_;
  std::vector<bool> dotted_;
  std::size_t configuredNames_ = 0;
  std::int64_t addressWaitMs_ = nameWaitMs;

  mutable c_annotatedMutex statusMutex_;
  int status_ TM_GUARDED_BY(statusMutex_) = statusClosed;
  std::int64_t statusTime_ TM_GUARDED_BY(statusMutex_) = 0;  // UTC seconds
};
