/*
 * Validates UTF-8 and replaces what is malformed. IsValid and Sanitize both alternate between
 * skipping a run of ASCII and judging one sequence with SequenceLength, whose consumed count says
 * how far to move on. That count is at least 1, on failure too, so the loops cannot stall.
 */
#include "engine/Utf8.h"

#include <cstring>

namespace CoinShell::Engine {

namespace {

// Length of the valid sequence at p, or 0 when invalid; *consumed gets the maximal subpart to replace.
size_t SequenceLength(const unsigned char* p, size_t n, size_t* consumed) {
    // The first byte is read unchecked, so n must be at least 1.
    unsigned char c = p[0];
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
        *consumed = 1;
        return 1;
    }
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the invalid
    // case.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        // After E0, a second byte below A0 would spell a value that fits in two bytes.
        if (c == 0xE0) {
            lo = 0xA0;
        } else if (c == 0xED) {
            hi = 0x9F;  // no surrogates
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        if (c == 0xF0) {
            lo = 0x90;
        } else if (c == 0xF4) {
            hi = 0x8F;
        }
    } else {
        *consumed = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < need; ++i) {
        if (i >= n) {
            *consumed = i;
            return 0;
        }
        unsigned char b = p[i];
        unsigned char l = i == 1 ? lo : 0x80;
        unsigned char h = i == 1 ? hi : 0xBF;
        // The offending byte is not consumed, as it may start a sequence of its own: E2 82 41
        // consumes two bytes, and 41 is then read as "A".
        if (b < l || b > h) {
            *consumed = i;
            return 0;
        }
    }
    *consumed = need;
    return need;
}

size_t AsciiPrefix(const unsigned char* p, size_t n) {
    size_t i = 0;
    // Eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
        std::uint64_t word = 0;
        // memcpy allows any alignment, and the byte order does not matter because the mask tests
        // the high bit of all eight bytes.
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) {
            break;
        }
        i += 8;
    }
    while (i < n && p[i] < 0x80) {
        ++i;
    }
    return i;
}

}  // namespace

bool Utf8::IsValid(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        i += AsciiPrefix(p + i, n - i);
        if (i >= n) {
            break;
        }
        size_t consumed = 0;
        if (SequenceLength(p + i, n - i, &consumed) == 0) {
            return false;
        }
        i += consumed;
    }
    return true;
}

std::string Utf8::Sanitize(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    size_t i = AsciiPrefix(p, n);
    // Only text that is ASCII throughout returns here; valid multi-byte text goes through the loop
    // below and comes out unchanged.
    if (i == n && IsValid(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(n + 8);
    out.append(bytes.data(), i);
    while (i < n) {
        size_t ascii = AsciiPrefix(p + i, n - i);
        out.append(bytes.data() + i, ascii);
        i += ascii;
        if (i >= n) {
            break;
        }
        size_t consumed = 0;
        if (SequenceLength(p + i, n - i, &consumed) == 0) {
            // One replacement stands for all consumed bytes: FF 41 becomes EF BF BD 41. The output
            // can therefore be longer than the input.
            out.append(REPLACEMENT);
        } else {
            out.append(bytes.data() + i, consumed);
        }
        i += consumed;
    }
    return out;
}

}  // namespace CoinShell::Engine
