#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace CoinShell::Backends::Sim {

// Captures every log line so that tests can assert the exact texts.
class SimLog : public Platform::LogSink {
public:
    struct Entry {
        Platform::LogLevel level;
        std::string text;
    };

    void Write(Platform::LogLevel level, std::string_view text) override;

    const std::vector<Entry>& Entries() const { return entries_; }
    // Lines whose text equals the given one exactly.
    size_t Count(std::string_view text) const;
    size_t CountLevel(Platform::LogLevel level) const;
    // Lines that contain the given text.
    size_t CountContaining(std::string_view text) const;
    bool Has(std::string_view text) const { return Count(text) > 0; }
    std::vector<std::string> Texts() const;
    void Clear() { entries_.clear(); }
    // Also print each line to standard error (for debugging a test).
    void SetEcho(bool echo) { echo_ = echo; }

private:
    std::vector<Entry> entries_;
    bool echo_ = false;
};

}  // namespace CoinShell::Backends::Sim
