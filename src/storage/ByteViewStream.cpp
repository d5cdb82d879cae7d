/*
 * Reads caller-owned bytes from front to back; both ways of reading share one position and throw
 * once the stream is closed, while Write throws whether it is open or not.
 */
#include "storage/ByteViewStream.h"

namespace Sorvani::MiniGame::Coin {

size_t ByteViewStream::Read(std::span<std::uint8_t> buffer) {
    if (closed_) {
        throw StreamError("The stream is closed.");
    }
    return CopyOut(bytes_, position_, buffer);
}

std::optional<std::span<const std::uint8_t>> ByteViewStream::ReadInPlace(size_t max) {
    if (closed_) {
        throw StreamError("The stream is closed.");
    }
    return TakeOut(bytes_, position_, max);
}

void ByteViewStream::Write(std::span<const std::uint8_t> /*data*/) {
    throw StreamError("The stream is read-only.");
}

}  // namespace Sorvani::MiniGame::Coin
