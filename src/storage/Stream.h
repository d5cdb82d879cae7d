#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

namespace Sorvani::MiniGame::Coin {

// A read, write or close that a stream could not do, or a use after Close.
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A byte stream: read into a buffer, write from a buffer, close. Failures raise StreamError.
class Stream {
public:
    virtual ~Stream() = default;
    // Up to buffer.size() bytes; 0 only at the end of the data.
    virtual size_t Read(std::span<std::uint8_t> buffer) = 0;
    // All of data, or a StreamError.
    virtual void Write(std::span<const std::uint8_t> data) = 0;
    // Ends the stream's use; closing again does nothing.
    virtual void Close() = 0;
    // A stream over memory may hand out its next bytes (up to max) in place instead of copying
    // them, advancing past them; an empty view means the end. nullopt: this stream cannot.
    virtual std::optional<std::span<const std::uint8_t>> ReadInPlace(size_t /*max*/) { return std::nullopt; }

protected:
    // Copies what is left of from after position into buffer and advances position.
    static size_t CopyOut(std::span<const std::uint8_t> from, size_t& position,
                          std::span<std::uint8_t> buffer) {
        size_t n = std::min(buffer.size(), from.size() - position);
        if (n > 0) {
            std::memcpy(buffer.data(), from.data() + position, n);
            position += n;
        }
        return n;
    }
    static std::span<const std::uint8_t> TakeOut(std::span<const std::uint8_t> from, size_t& position,
                                                 size_t max) {
        auto view = from.subspan(position, std::min(max, from.size() - position));
        position += view.size();
        return view;
    }
};

}  // namespace Sorvani::MiniGame::Coin
