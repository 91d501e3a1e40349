/*
 * Hands each connection accepted on the TC port to the line handler of the first transport
 * controller, across the TM's segments in child order, whose configured address matches the peer.
 * If no controller matches, or the matching one has no running TC line handler, the connection is
 * refused with an event. The owner's model is only read, and m_configuredAddresses reports the
 * same controller addresses for the base listener.
 */
#include "tm/ctm_tclistener.h"

#include "core/ctm_logging.h"
#include "tm/ctm_lhtc.h"
#include "tm/ctm_runningtc.h"
#include "topology/ctm_ls.h"
#include "topology/ctm_tm.h"

CTM_tcListener::CTM_tcListener(CTM_tm* owner) : c_tcpListener("TC"), owner_(owner) {}

CTM_tcListener::~CTM_tcListener() { m_endListening(); }

bool CTM_tcListener::m_onAccept(c_socket& accepted, const c_peer& peer) {
  // Without an owner no controller can match, so every connection is refused.
  if (owner_ == nullptr) return false;
  for (std::size_t s = 0; s < owner_->m_getChildCount(); ++s) {
    const CTM_ls* segment = owner_->m_getChild(s);
    if (segment == nullptr) continue;
    for (std::size_t c = 0; c < segment->m_getChildCount(); ++c) {
      CTM_tc* controller = segment->m_getChild(c);
      if (controller == nullptr || !m_peerMatches(peer, controller->m_getAddress())) continue;
      // A controller that is not a running one gets no handler and is logged as not started.
      auto* running = dynamic_cast<CTM_runningTc*>(controller);
      // The snapshot keeps the handler alive through the hand-over; a handler
      // retired meanwhile refuses the socket and closes it.
      std::shared_ptr<CTM_lhtc> lineHandler = running ? running->m_getTcLineHandler() : nullptr;
      if (!lineHandler) {
        CTM_logging::m_log(1, ev::LS_CONTROLLER_NOT_STARTED, "ss", controller->m_getId(), peer.dotted);
        // The first matching controller decides; a later controller with the same address is never
        // tried.
        return false;
      }
      lineHandler->m_acceptConnection(std::move(accepted));
      return true;
    }
  }
  // A peer with no name is logged by its address split into four bytes, the highest byte first.
  if (peer.name.empty())
    CTM_logging::m_log(1, ev::LS_NO_CONTROLLER_ADDRESS, "iiii", (peer.address >> 24) & 255, (peer.address >> 16) & 255,
                       (peer.address >> 8) & 255, peer.address & 255);
  else
    CTM_logging::m_log(1, ev::LS_NO_CONTROLLER_NAMED, "s", peer.name);
  return false;
}

// Appends to the caller's vector without clearing it, adding an empty segment's nothing and
// skipping null segments and controllers.
void CTM_tcListener::m_configuredAddresses(std::vector<std::string>& addresses) {
  for (std::size_t s = 0; owner_ != nullptr && s < owner_->m_getChildCount(); ++s)
    if (const CTM_ls* segment = owner_->m_getChild(s))
      for (std::size_t c = 0; c < segment->m_getChildCount(); ++c)
        if (const CTM_tc* controller = segment->m_getChild(c)) addresses.push_back(controller->m_getAddress());
}
