#pragma once

#include <cstdint>
#include <span>

#include "storage/Stream.h"

namespace Sorvani::MiniGame::Coin {

// A read-only stream over bytes that the caller keeps alive for the stream's life.
class ByteViewStream : public Stream {
public:
    explicit ByteViewStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    void Close() override { closed_ = true; }
    std::optional<std::span<const std::uint8_t>> ReadInPlace(size_t max) override;
    bool IsClosed() const { return closed_; }

private:
    std::span<const std::uint8_t> bytes_;
    size_t position_ = 0;
    bool closed_ = false;
};

}  // namespace Sorvani::MiniGame::Coin
