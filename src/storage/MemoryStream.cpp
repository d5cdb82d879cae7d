/*
 * Keeps written bytes in one growing vector and reads them from a separate position, so writing
 * does not move the reader.
 */
#include "storage/MemoryStream.h"

namespace Sorvani::MiniGame::Coin {

void MemoryStream::CheckOpen() const {
    if (closed_) {
        throw StreamError("The stream is closed.");
    }
}

size_t MemoryStream::Read(std::span<std::uint8_t> buffer) {
    CheckOpen();
    return CopyOut(content_, position_, buffer);
}

std::optional<std::span<const std::uint8_t>> MemoryStream::ReadInPlace(size_t max) {
    CheckOpen();
    return TakeOut(content_, position_, max);
}

void MemoryStream::Write(std::span<const std::uint8_t> data) {
    CheckOpen();
    // Growing can move the content, so a span into it must not be used after a Write, nor be
    // passed in as data.
    content_.insert(content_.end(), data.begin(), data.end());
}

}  // namespace Sorvani::MiniGame::Coin
