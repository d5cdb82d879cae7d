#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "storage/Stream.h"

namespace Sorvani::MiniGame::Coin {

// A stream over bytes in memory: reads start at the beginning, writes append at the end.
// The content stays available after Close.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> content) : content_(std::move(content)) {}

    size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    void Close() override { closed_ = true; }
    std::optional<std::span<const std::uint8_t>> ReadInPlace(size_t max) override;

    bool IsClosed() const { return closed_; }
    void Reserve(size_t bytes) { content_.reserve(bytes); }
    const std::vector<std::uint8_t>& ToArray() const { return content_; }
    // Moves the content out, leaving the stream empty.
    std::vector<std::uint8_t> Release() { return std::move(content_); }

private:
    void CheckOpen() const;

    std::vector<std::uint8_t> content_;
    size_t position_ = 0;
    bool closed_ = false;
};

}  // namespace Sorvani::MiniGame::Coin
