/*
 * Passes each request to the fault injector first, which may drop it, refuse it, cancel the
 * running transfer or let it through. A request that is let through goes to the processor, unless
 * another peer that is still present owns a transfer. After a handled request, the owner is set or
 * cleared from the processor's transfer state. A processor change then fires the callback, and the
 * injector shapes the reply into timed pieces.
 */
#include "sim/CSimService.h"

std::vector<CFaultInjector::Piece> CSimService::Serve(std::span<const std::uint8_t> request,
                                                      const std::string& peer) {
    switch (m_faults.Decide(m_processor.InTransfer())) {
    case CFaultInjector::Verdict::Drop:
        return {};
    case CFaultInjector::Verdict::Refuse:
        return m_faults.Shape({0x15});
    case CFaultInjector::Verdict::Cancel:
        return m_faults.Shape(m_processor.CancelTransfer());
    case CFaultInjector::Verdict::Process:
        break;
    }
    const auto now = CProcessor::Clock::now();
    std::vector<std::uint8_t> reply;
    if (TransferOfAnother(peer, now)) {
        if (request.empty() || CProcessor::StartsTransfer(request[0])) {
            return {};
        }
        reply = m_processor.HandleBesideTransfer(request, now);
    } else {
        reply = m_processor.Handle(request, now);
        // Each request from the owner renews m_ownerHeard, so the owner's silence counts from its
        // last request.
        if (m_processor.InTransfer()) {
            m_owner = peer;
            m_ownerHeard = now;
        } else {
            m_owner.reset();
        }
    }
    if (m_onChange && m_processor.TakeDirty()) {
        m_onChange();
    }
    return m_faults.Shape(std::move(reply));
}

int CSimService::ExpectedRequestLength(std::span<const std::uint8_t> bytes,
                                       const std::string& peer) const {
    // Another peer's bytes are commands: its 0x01 (a write) is no block of the transfer.
    if (TransferOfAnother(peer, CProcessor::Clock::now())) {
        return CProcessor::ExpectedCommandLength(bytes);
    }
    return m_processor.ExpectedRequestLength(bytes);
}

bool CSimService::TransferOfAnother(const std::string& peer,
                                    CProcessor::Clock::time_point now) const {
    // With the default 5 s, an owner last heard at t loses its claim at t + 5 s, and another
    // peer's request is then handled as its own.
    return m_processor.InTransfer() && m_owner && *m_owner != peer &&
           now - m_ownerHeard < m_ownerGone;
}
