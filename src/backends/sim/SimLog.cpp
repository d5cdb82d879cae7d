/*
 * Keeps a copy of each written line in order and answers the counts by scanning them, so a count
 * covers the lines since the last Clear.
 */
#include "backends/sim/SimLog.h"

#include <cstdlib>
#include <iostream>

namespace CoinShell::Backends::Sim {

void SimLog::Write(Platform::LogLevel level, std::string_view text) {
    entries_.push_back({level, std::string(text)});
    // Only the presence of the variable counts, not its value.
    if (echo_ || std::getenv("COIN_SIM_LOG")) {
        std::cerr << "[" << Engine::Log::LevelName(level) << "] " << text << '\n';
    }
}

size_t SimLog::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& e : entries_) {
        n += e.text == text;
    }
    return n;
}

size_t SimLog::CountLevel(Platform::LogLevel level) const {
    size_t n = 0;
    for (const auto& e : entries_) {
        n += e.level == level;
    }
    return n;
}

size_t SimLog::CountContaining(std::string_view text) const {
    size_t n = 0;
    for (const auto& e : entries_) {
        // An empty text is found in every entry, so it counts them all.
        n += e.text.find(text) != std::string::npos;
    }
    return n;
}

std::vector<std::string> SimLog::Texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) {
        out.push_back(e.text);
    }
    return out;
}

}  // namespace CoinShell::Backends::Sim
