#include "storage/ByteViewStream.h"

namespace Sorvani::MiniGame::Coin {

size_t ByteViewStream::Read(std::span<std::uint8_t> buffer) {
    if (closed_) {
        throw StreamError("The stream is closed.");
    }
    return CopyOut(bytes_, position_, buffer);
}

void ByteViewStream::Write(std::span<const std::uint8_t> /*data*/) {
    throw StreamError("The stream is read-only.");
}

}  // namespace Sorvani::MiniGame::Coin
