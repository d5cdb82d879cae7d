#pragma once

#include <filesystem>

#include "storage/Stream.h"

namespace Sorvani::MiniGame::Coin {

// A stream over a file: opened for reading, or created (truncated) for writing.
class FileStream : public Stream {
public:
    enum class Mode { Read, Create };

    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    void Close() override;
    bool IsClosed() const { return fd_ < 0; }

private:
    int fd_ = -1;
};

}  // namespace Sorvani::MiniGame::Coin
