#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/CFaultInjector.h"
#include "sim/CProcessor.h"

// The processor as the transports see it: a request in, the pieces of its reply out, with
// the configured faults applied. Both transports share one, as both ports of a processor
// reach the same unit.
//
// Several peers may talk to it at once (the window, solvei-ctl, the exporter). A transfer
// belongs to the peer that started it: another peer's commands are answered beside it
// without ending it, and another peer's transfer gets no answer (it repeats after its
// time-out) until the owner is done or has been silent for ownerGone.
class CSimService {
public:
    static constexpr std::chrono::seconds kOwnerGone{5};

    CSimService(CProcessor& processor, CFaultInjector& faults, std::function<void()> onChange,
                std::chrono::milliseconds ownerGone = kOwnerGone)
        : m_processor(processor), m_faults(faults), m_onChange(std::move(onChange)),
          m_ownerGone(ownerGone) {}

    // peer names who sent the request: an address and port, or the serial line.
    std::vector<CFaultInjector::Piece> Serve(std::span<const std::uint8_t> request,
                                             const std::string& peer = {});
    [[nodiscard]] int ExpectedRequestLength(std::span<const std::uint8_t> bytes,
                                            const std::string& peer = {}) const;

private:
    // Whether a transfer runs and belongs to another peer that is still there.
    [[nodiscard]] bool TransferOfAnother(const std::string& peer,
                                         CProcessor::Clock::time_point now) const;

    CProcessor& m_processor;
    CFaultInjector& m_faults;
    std::function<void()> m_onChange;
    std::chrono::milliseconds m_ownerGone;
    std::optional<std::string> m_owner;
    CProcessor::Clock::time_point m_ownerHeard{};
};
