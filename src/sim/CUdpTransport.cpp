/*
 * Receives datagrams on one UDP socket into a 4096-byte buffer and serves each one as it arrives.
 * The framer splits a datagram into requests, and the service answers each of them. Every reply
 * piece is posted to the outbox, which sends it back to that datagram's sender after its delay.
 * Open binds the socket and starts the receive loop, which re-arms itself after each completion.
 */
#include "sim/CUdpTransport.h"

#include <iostream>
#include <string>

#include <asio/buffer.hpp>

CUdpTransport::CUdpTransport(asio::io_context& io, CSimService& service)
    : m_socket(io), m_service(service), m_outbox(io),
      m_framer([this](std::span<const std::uint8_t> bytes) {
          // The length callback reads m_peer at the moment the framer asks, which is why
          // OnDatagram sets it before appending bytes.
          return m_service.ExpectedRequestLength(bytes, m_peer);
      }) {}

std::error_code CUdpTransport::Open(const asio::ip::udp::endpoint& local) {
    std::error_code ec;
    m_socket.open(local.protocol(), ec);
    if (!ec) {
        m_socket.bind(local, ec);
    }
    if (ec) {
        return ec;
    }
    Receive();
    return {};
}

asio::ip::udp::endpoint CUdpTransport::LocalEndpoint() const {
    std::error_code ec;
    return m_socket.local_endpoint(ec);
}

void CUdpTransport::Receive() {
    m_socket.async_receive_from(asio::buffer(m_buffer), m_sender,
                                [this](const std::error_code& ec, std::size_t size) {
                                    // An aborted receive means the socket was closed or cancelled,
                                    // so the loop ends without re-arming.
                                    if (ec == asio::error::operation_aborted) {
                                        return;
                                    }
                                    if (!ec) {
                                        OnDatagram(size);
                                    }
                                    // Other errors (an ICMP "unreachable" from an earlier
                                    // send) concern one peer only: keep serving.
                                    Receive();
                                });
}

void CUdpTransport::OnDatagram(std::size_t size) {
    // A datagram never continues an earlier one.
    m_framer.Clear();
    // Copied because the next receive overwrites m_sender while delayed sends are still waiting.
    const auto peer = m_sender;
    m_peer = peer.address().to_string() + ":" + std::to_string(peer.port());
    m_framer.Append(std::span(m_buffer.data(), size), CRequestFramer::Clock::now());
    // Several requests in one datagram are served in order, and every piece of one request is
    // posted before the next request is served.
    while (auto request = m_framer.Next()) {
        for (auto& piece : m_service.Serve(*request, m_peer)) {
            m_outbox.Post(piece.after, [this, peer, bytes = std::move(piece.bytes)] {
                std::error_code ignored;
                // Send errors are discarded.
                m_socket.send_to(asio::buffer(bytes), peer, 0, ignored);
            });
        }
    }
}
