#include "webview/EnvelopeCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX-512 reader is compiled for its own functions only and chosen at run time, so the program
// still runs on any x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#define COIN_WIDE_BLOCKS 1
#include <immintrin.h>
#else
#define COIN_WIDE_BLOCKS 0
#endif

#include "engine/Json.h"
#include "engine/Utf8.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {

constexpr std::string_view KEY_HEAD = R"({"key":")";
constexpr std::string_view VALUE_HEAD = R"(","value":[)";
constexpr std::string_view TAIL = "]}";

// Each byte's decimal text followed by a comma, padded to four characters so that one fixed-size
// copy writes it; the length says how far to advance.
struct Decimal {
    char text[4];
    std::uint8_t length;
};

constexpr std::array<Decimal, 256> MakeDecimals() {
    std::array<Decimal, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Decimal d{{',', ',', ',', ','}, 0};
        if (b >= 100) {
            d.text[0] = static_cast<char>('0' + b / 100);
            d.text[1] = static_cast<char>('0' + b / 10 % 10);
            d.text[2] = static_cast<char>('0' + b % 10);
            d.length = 4;
        } else if (b >= 10) {
            d.text[0] = static_cast<char>('0' + b / 10);
            d.text[1] = static_cast<char>('0' + b % 10);
            d.length = 3;
        } else {
            d.text[0] = static_cast<char>('0' + b);
            d.length = 2;
        }
        table[static_cast<size_t>(b)] = d;
    }
    return table;
}

constexpr std::array<Decimal, 256> DECIMALS = MakeDecimals();

// The decimal texts of two bytes, each followed by its comma ("255,255," at most, eight
// characters), by the pair's value b0 * 256 + b1: one copy then writes two numbers. Made on first use.
struct DecimalPairs {
    std::array<std::uint64_t, 65536> text;
    std::array<std::uint8_t, 65536> length;
};

const DecimalPairs& Pairs() {
    static const std::unique_ptr<const DecimalPairs> pairs = [] {
        auto made = std::make_unique<DecimalPairs>();
        for (unsigned pair = 0; pair < 65536; ++pair) {
            const Decimal& first = DECIMALS[pair >> 8];
            const Decimal& second = DECIMALS[pair & 0xFF];
            char text[8] = {',', ',', ',', ',', ',', ',', ',', ','};
            std::memcpy(text, first.text, first.length);
            std::memcpy(text + first.length, second.text, second.length);
            std::memcpy(&made->text[pair], text, 8);
            made->length[pair] = static_cast<std::uint8_t>(first.length + second.length);
        }
        return made;
    }();
    return *pairs;
}

// The JSON string escapes the record serializer writes: the two mandatory ones, the short forms of
// the common control characters and \u00XX with lower-case hex for the rest.
void AppendEscapedKey(std::string& out, std::string_view key) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += HEX[u >> 4];
                    out += HEX[u & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

#if defined(__SSE2__)
constexpr bool BLOCK_DECODE = std::endian::native == std::endian::little;

// What one pass over 64 characters that begin a number says: bit i of commas and digits set where
// character i is one, bit i of over set where a number of three digits ending at i exceeds 255, and
// values[i] the low byte of the number that ends at character i. The values are written whole by
// ReadBlock's stores before any read; the hot path does not clear them first.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
struct Block {
    std::uint64_t commas = 0;
    std::uint64_t digits = 0;
    std::uint64_t zeros = 0;
    std::uint64_t over = 0;
    alignas(16) std::uint8_t values[64];
};

void ReadBlock(const char* text, Block& block) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i two = _mm_set1_epi8(2);
    const __m128i fiftyFive = _mm_set1_epi8(55);
    auto bits = [](__m128i mask, int part) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(mask))) << (16 * part);
    };
    auto times10 = [](__m128i x) {
        const __m128i x2 = _mm_add_epi8(x, x);
        const __m128i x8 = _mm_add_epi8(_mm_add_epi8(x2, x2), _mm_add_epi8(x2, x2));
        return _mm_add_epi8(x8, x2);
    };
    // The digits and digit masks of the sixteen characters before, for the characters one and two
    // back; before the block's first number stands a separator.
    __m128i lastDigits = _mm_setzero_si128();
    __m128i lastIsDigit = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * i));
        const __m128i offset = _mm_sub_epi8(bytes, zero);
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(offset, nine), offset);
        const __m128i digit = _mm_and_si128(offset, isDigit);
        const __m128i back1 = _mm_or_si128(_mm_slli_si128(digit, 1), _mm_srli_si128(lastDigits, 15));
        const __m128i back2 = _mm_or_si128(_mm_slli_si128(digit, 2), _mm_srli_si128(lastDigits, 14));
        const __m128i back1IsDigit =
            _mm_or_si128(_mm_slli_si128(isDigit, 1), _mm_srli_si128(lastIsDigit, 15));
        // The hundreds count only where the character before is a digit of the same number.
        const __m128i hundreds = _mm_and_si128(back2, back1IsDigit);
        const __m128i tensAndOnes = _mm_add_epi8(times10(back1), digit);
        const __m128i value = _mm_add_epi8(tensAndOnes, times10(times10(hundreds)));
        const __m128i tooBig = _mm_or_si128(
            _mm_cmpeq_epi8(_mm_max_epu8(hundreds, _mm_set1_epi8(3)), hundreds),
            _mm_and_si128(_mm_cmpeq_epi8(hundreds, two),
                          _mm_xor_si128(_mm_cmpeq_epi8(_mm_min_epu8(tensAndOnes, fiftyFive), tensAndOnes),
                                        _mm_set1_epi8(-1))));
        _mm_store_si128(reinterpret_cast<__m128i*>(block.values + 16 * i), value);
        block.commas |= bits(_mm_cmpeq_epi8(bytes, comma), i);
        block.digits |= bits(isDigit, i);
        block.zeros |= bits(_mm_cmpeq_epi8(bytes, zero), i);
        block.over |= bits(_mm_and_si128(tooBig, isDigit), i);
        lastDigits = digit;
        lastIsDigit = isDigit;
    }
}

// The commas in [p, end), 64 characters at a time.
std::size_t CountCommas(const char* p, const char* end) {
    const __m128i comma = _mm_set1_epi8(',');
    auto matches = [&](int part) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part)), comma);
    };
    std::size_t count = 0;
    while (end - p >= 64) {
        // Up to 255 rounds of byte counters, then their sum.
        __m128i low = _mm_setzero_si128();
        __m128i high = _mm_setzero_si128();
        for (int round = 0; round < 127 && end - p >= 64; ++round, p += 64) {
            low = _mm_sub_epi8(_mm_sub_epi8(low, matches(0)), matches(1));
            high = _mm_sub_epi8(_mm_sub_epi8(high, matches(2)), matches(3));
        }
        const __m128i sums =
            _mm_add_epi64(_mm_sad_epu8(low, _mm_setzero_si128()), _mm_sad_epu8(high, _mm_setzero_si128()));
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return count + static_cast<std::size_t>(std::count(p, end, ','));
}
#else
constexpr bool BLOCK_DECODE = false;

struct Block {
    std::uint64_t commas = 0;
    std::uint64_t digits = 0;
    std::uint64_t zeros = 0;
    std::uint64_t over = 0;
    std::uint8_t values[64];
};

void ReadBlock(const char*, Block&) {}

std::size_t CountCommas(const char* p, const char* end) {
    return static_cast<std::size_t>(std::count(p, end, ','));
}
#endif

// Reads the numbers of a compact value 64 characters at a time while whole blocks hold only digits
// and commas: one pass over the block reads every number and checks the block's form (no empty
// number, none of four digits, no leading zero, none above 255), so that no number waits for the one
// before it. Returns where the next number starts, for the exact reader to go on from (the block that
// holds the closing bracket, and the rest); nullptr when the text is not the compact form. w advances
// by one byte per comma read, which the caller sized for; p is at the start of a number.
const char* DecodeBlocks(const char* p, const char* end, std::uint8_t*& w) {
    constexpr std::ptrdiff_t BLOCK = 64;
    Block block;
    while (end - p >= BLOCK) {
        block.commas = block.digits = block.zeros = block.over = 0;
        ReadBlock(p, block);
        std::uint64_t commas = block.commas;
        const std::uint64_t digits = block.digits;
        if ((commas | digits) != ~std::uint64_t{0}) {
            break;
        }
        // Bit i of a shifted mask says what character i - k is; the block starts with a number.
        const std::uint64_t starts = digits & ~(digits << 1);
        const std::uint64_t empty = (commas & (commas << 1)) | (commas & 1);
        const std::uint64_t tooLong = digits & (digits << 1) & (digits << 2) & (digits << 3);
        const std::uint64_t leadingZero = block.zeros & starts & (digits >> 1);
        // Only numbers that end in this block are read here; the last one may go on past it.
        if (commas == 0) {
            return nullptr;
        }
        const auto lastComma = static_cast<unsigned>(63 - std::countl_zero(commas));
        const std::uint64_t ended = ~std::uint64_t{0} >> (63 - lastComma);
        if (((empty | tooLong | leadingZero | block.over) & ended) != 0) {
            return nullptr;
        }
        std::uint8_t* out = w;
        while (commas != 0) {
            *out++ = block.values[std::countr_zero(commas) - 1];
            commas &= commas - 1;
        }
        w = out;
        p += lastComma + 1;
    }
    return p;
}

#if COIN_WIDE_BLOCKS
#define COIN_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")))
#define COIN_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))

bool RunsWide() {
    static const bool runs = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
                             __builtin_cpu_supports("popcnt");
    return runs;
}

bool RunsAvx2() {
    static const bool runs =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return runs;
}

struct DigitTimes {
    std::array<std::uint8_t, 64> tens{};
    std::array<std::uint8_t, 64> hundreds{};
};

constexpr DigitTimes MakeDigitTimes() {
    DigitTimes table;
    for (std::size_t lane = 0; lane < 64; ++lane) {
        const std::size_t digit = lane % 16;
        if (digit <= 9) {
            table.tens[lane] = static_cast<std::uint8_t>(digit * 10);
            table.hundreds[lane] = static_cast<std::uint8_t>(digit * 100 % 256);
        }
    }
    return table;
}

constexpr DigitTimes DIGIT_TIMES = MakeDigitTimes();

// The same reading as DecodeBlocks with one 64-character register per block: the value of a number
// is formed at the comma that ends it, from the three characters before (loaded at p - 1, p - 2 and
// p - 3, which the envelope's head always precedes), and the values at the commas are packed
// together with one compress, so the block has no loop over its numbers. Writes only inside
// [w, wEnd): a block's numbers are checked before they are stored, and each takes two characters.
COIN_WIDE_TARGET const char* DecodeBlocksWide(const char* p, const char* end, std::uint8_t*& w,
                                              const std::uint8_t* wEnd) {
    constexpr std::ptrdiff_t BLOCK = 64;
    const __m512i zero = _mm512_set1_epi8('0');
    const __m512i nine = _mm512_set1_epi8(9);
    const __m512i comma = _mm512_set1_epi8(',');
    const __m512i two = _mm512_set1_epi8(2);
    const __m512i three = _mm512_set1_epi8(3);
    const __m512i fiftyFive = _mm512_set1_epi8(55);
    // Ten and a hundred times each digit, modulo 256, looked up by the digit in each 16 lanes.
    const __m512i tens = _mm512_loadu_si512(DIGIT_TIMES.tens.data());
    const __m512i hundreds = _mm512_loadu_si512(DIGIT_TIMES.hundreds.data());
    std::uint8_t* out = w;
    while (end - p >= BLOCK) {
        const __m512i bytes = _mm512_loadu_si512(p);
        const __mmask64 commas = _mm512_cmpeq_epi8_mask(bytes, comma);
        const __mmask64 digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, zero), nine);
        if ((commas | digits) != ~std::uint64_t{0}) {
            break;
        }
        if (commas == 0) {
            return nullptr;
        }
        // Bit i of a shifted mask says what character i - k is; the block starts with a number, so the
        // character before it is a separator.
        const std::uint64_t back1 = digits << 1;
        const std::uint64_t back2 = back1 & (digits << 2);
        const std::uint64_t back3 = back2 & (digits << 3);
        const std::uint64_t starts = digits & ~back1;
        const std::uint64_t empty = (commas & (commas << 1)) | (commas & 1);
        const std::uint64_t tooLong = back3 & digits;
        const std::uint64_t leadingZero = _mm512_cmpeq_epi8_mask(bytes, zero) & starts & (digits >> 1);
        const auto lastComma = static_cast<unsigned>(63 - std::countl_zero(commas));
        const std::uint64_t ended = ~std::uint64_t{0} >> (63 - lastComma);

        const __m512i d1 = _mm512_sub_epi8(_mm512_loadu_si512(p - 1), zero);
        const __m512i d2 = _mm512_sub_epi8(_mm512_loadu_si512(p - 2), zero);
        const __m512i d3 = _mm512_sub_epi8(_mm512_loadu_si512(p - 3), zero);
        const __m512i tensAndOnes =
            _mm512_add_epi8(_mm512_maskz_mov_epi8(back1, d1), _mm512_maskz_shuffle_epi8(back2, tens, d2));
        const __m512i value = _mm512_add_epi8(tensAndOnes, _mm512_maskz_shuffle_epi8(back3, hundreds, d3));
        const std::uint64_t over =
            commas &
            (_mm512_mask_cmpge_epu8_mask(back3, d3, three) |
             (_mm512_mask_cmpeq_epi8_mask(back3, d3, two) & _mm512_cmpgt_epu8_mask(tensAndOnes, fiftyFive)));
        if (((empty | tooLong | leadingZero) & ended) != 0 || over != 0) {
            return nullptr;
        }
        const __m512i packed = _mm512_maskz_compress_epi8(commas, value);
        const auto count = static_cast<std::size_t>(std::popcount(commas));
        if (wEnd - out >= BLOCK) {
            _mm512_storeu_si512(out, packed);
        } else {
            _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)), packed);
        }
        out += count;
        p += lastComma + 1;
    }
    w = out;
    return p;
}

COIN_WIDE_TARGET std::size_t CountCommasWide(const char* p, const char* end) {
    const __m512i comma = _mm512_set1_epi8(',');
    std::size_t count = 0;
    for (; end - p >= 64; p += 64) {
        count +=
            static_cast<std::size_t>(std::popcount(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), comma)));
    }
    return count + static_cast<std::size_t>(std::count(p, end, ','));
}

// For each set of bits of a byte of a comma mask, the positions of the bits in order, then 0x80 (a
// shuffle writes zero there): packs the values at eight characters' commas with one shuffle.
struct PackOrders {
    std::array<std::uint64_t, 256> order{};
};

constexpr PackOrders MakePackOrders() {
    PackOrders table;
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t order = 0;
        unsigned slot = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1) != 0) {
                order |= std::uint64_t{bit} << (8 * slot++);
            }
        }
        for (; slot < 8; ++slot) {
            order |= std::uint64_t{0x80} << (8 * slot);
        }
        table.order[mask] = order;
    }
    return table;
}

constexpr PackOrders PACK_ORDERS = MakePackOrders();

// Of 32 characters: 0xFF where one is a digit, and each character less '0'.
struct Digits32 {
    __m256i is;
    __m256i value;
};

COIN_AVX2_TARGET inline std::uint64_t Bits32(__m256i mask) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(mask))};
}

COIN_AVX2_TARGET inline Digits32 ReadDigits32(const char* at) {
    const __m256i offset =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8('0'));
    return {_mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(9)), offset), offset};
}

// The same reading as DecodeBlocksWide with two 32-character registers per block and the values
// packed eight characters at a time by a shuffle from PACK_ORDERS. Each pack writes eight bytes, so
// the reader leaves the last 64 bytes of the result to the exact reader.
COIN_AVX2_TARGET const char* DecodeBlocksAvx2(const char* p, const char* end, std::uint8_t*& w,
                                              const std::uint8_t* wEnd) {
    constexpr std::ptrdiff_t BLOCK = 64;
    const __m256i commaOffset = _mm256_set1_epi8(',' - '0');
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i ten = _mm256_set1_epi8(10);
    const __m256i fiftyFive = _mm256_set1_epi8(55);
    const __m256i tens = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(DIGIT_TIMES.tens.data()));
    const __m256i hundreds =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(DIGIT_TIMES.hundreds.data()));
    std::uint8_t* out = w;
    alignas(32) std::uint8_t values[64];
    while (end - p >= BLOCK && wEnd - out >= BLOCK) {
        std::uint64_t commas = 0;
        std::uint64_t digits = 0;
        std::uint64_t zeros = 0;
        std::uint64_t over = 0;
        for (int half = 0; half < 2; ++half) {
            const char* at = p + 32 * half;
            const Digits32 d0 = ReadDigits32(at);
            const Digits32 d1 = ReadDigits32(at - 1);
            const Digits32 d2 = ReadDigits32(at - 2);
            const Digits32 d3 = ReadDigits32(at - 3);
            const __m256i back2 = _mm256_and_si256(d1.is, d2.is);
            const __m256i back3 = _mm256_and_si256(back2, d3.is);
            const __m256i tensAndOnes =
                _mm256_add_epi8(_mm256_and_si256(d1.value, d1.is),
                                _mm256_and_si256(_mm256_shuffle_epi8(tens, d2.value), back2));
            const __m256i value = _mm256_add_epi8(
                tensAndOnes, _mm256_and_si256(_mm256_shuffle_epi8(hundreds, d3.value), back3));
            // Over 255: a hundreds digit of 3 or more, or of 2 with more than 55 after it (digits and
            // sums are below 128, so the signed compares are exact where back3 holds).
            const __m256i hundredsOver =
                _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_min_epu8(d3.value, ten), two),
                                _mm256_and_si256(_mm256_cmpeq_epi8(d3.value, two),
                                                 _mm256_cmpgt_epi8(tensAndOnes, fiftyFive)));
            const __m256i isComma = _mm256_cmpeq_epi8(d0.value, commaOffset);
            _mm256_store_si256(reinterpret_cast<__m256i*>(values + 32 * half), value);
            const unsigned shift = 32 * static_cast<unsigned>(half);
            commas |= Bits32(isComma) << shift;
            digits |= Bits32(d0.is) << shift;
            zeros |= Bits32(_mm256_cmpeq_epi8(d0.value, _mm256_setzero_si256())) << shift;
            over |= Bits32(_mm256_and_si256(_mm256_and_si256(hundredsOver, back3), isComma)) << shift;
        }
        if ((commas | digits) != ~std::uint64_t{0}) {
            break;
        }
        if (commas == 0) {
            return nullptr;
        }
        const std::uint64_t back1 = digits << 1;
        const std::uint64_t starts = digits & ~back1;
        const std::uint64_t empty = (commas & (commas << 1)) | (commas & 1);
        const std::uint64_t tooLong = digits & back1 & (digits << 2) & (digits << 3);
        const std::uint64_t leadingZero = zeros & starts & (digits >> 1);
        const auto lastComma = static_cast<unsigned>(63 - std::countl_zero(commas));
        const std::uint64_t ended = ~std::uint64_t{0} >> (63 - lastComma);
        if (((empty | tooLong | leadingZero) & ended) != 0 || over != 0) {
            return nullptr;
        }
        for (unsigned group = 0; group < 8; ++group) {
            const auto mask = static_cast<unsigned>(commas >> (8 * group) & 0xFF);
            const __m128i packed =
                _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + 8 * group)),
                                 _mm_cvtsi64_si128(static_cast<long long>(PACK_ORDERS.order[mask])));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
            out += std::popcount(mask);
        }
        p += lastComma + 1;
    }
    w = out;
    return p;
}
#else
bool RunsWide() {
    return false;
}

bool RunsAvx2() {
    return false;
}

const char* DecodeBlocksAvx2(const char* p, const char*, std::uint8_t*&, const std::uint8_t*) {
    return p;
}

const char* DecodeBlocksWide(const char* p, const char*, std::uint8_t*&, const std::uint8_t*) {
    return p;
}

std::size_t CountCommasWide(const char* p, const char* end) {
    return static_cast<std::size_t>(std::count(p, end, ','));
}
#endif

void CheckLength(std::string_view json) {
    if (json.size() > EnvelopeCodec::MAX_TEXT_BYTES) {
        throw Engine::Json::JsonError("Envelope refused: " + std::to_string(json.size()) +
                                      " bytes exceed the limit of " +
                                      std::to_string(EnvelopeCodec::MAX_TEXT_BYTES));
    }
}

}  // namespace

std::string EnvelopeCodec::Encode(std::string_view key, std::span<const std::uint8_t> value) {
    std::string out;
    AppendEncoded(out, key, value);
    return out;
}

std::size_t EnvelopeCodec::EncodedSize(std::string_view key, std::span<const std::uint8_t> value) {
    std::string escaped;
    AppendEscapedKey(escaped, key);
    return KEY_HEAD.size() + escaped.size() + VALUE_HEAD.size() + ValueSize(value) + TAIL.size();
}

std::size_t EnvelopeCodec::ValueSize(std::span<const std::uint8_t> value) {
    // Digits and commas, counted apart: a loop without branches that the compiler runs on many bytes
    // at once.
    std::size_t digits = 0;
    for (std::uint8_t b : value) {
        digits += 1 + static_cast<std::size_t>(b >= 10) + static_cast<std::size_t>(b >= 100);
    }
    return value.empty() ? 0 : digits + value.size() - 1;
}

void EnvelopeCodec::AppendEncoded(std::string& out, std::string_view key,
                                  std::span<const std::uint8_t> value) {
    std::string escaped;
    AppendEscapedKey(escaped, key);
    const size_t start = out.size();
    // Sized exactly: a text of megabytes then takes no more memory than it needs, and a caller that
    // reserved its tail too copies nothing again.
    out.resize(start + KEY_HEAD.size() + escaped.size() + VALUE_HEAD.size() + ValueSize(value) + TAIL.size());
    char* p = out.data() + start;
    for (std::string_view piece : {KEY_HEAD, std::string_view(escaped), VALUE_HEAD}) {
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    }
    if (!value.empty()) {
        // Every number but the last is written with its comma as four characters at once (two numbers
        // as eight), which the next number or the tail overwrites: at least three characters always
        // follow the last number's place, and a pair is written only while one more number follows it.
        std::span<const std::uint8_t> rest = value.first(value.size() - 1);
        if (rest.size() >= 64) {
            const DecimalPairs& pairs = Pairs();
            const std::uint8_t* b = rest.data();
            const std::uint8_t* pairsEnd = b + (rest.size() & ~std::size_t{1});
            for (; b < pairsEnd; b += 2) {
                const unsigned pair = unsigned{b[0]} << 8 | b[1];
                std::memcpy(p, &pairs.text[pair], 8);
                p += pairs.length[pair];
            }
            rest = rest.subspan(rest.size() & ~std::size_t{1});
        }
        for (std::uint8_t b : rest) {
            std::memcpy(p, DECIMALS[b].text, 4);
            p += DECIMALS[b].length;
        }
        const Decimal& last = DECIMALS[value.back()];
        std::memcpy(p, last.text, last.length - 1u);
        p += last.length - 1u;
    }
    std::memcpy(p, TAIL.data(), TAIL.size());
}

bool EnvelopeCodec::Runs(Reader reader) {
    switch (reader) {
        case Reader::Avx512:
            return RunsWide();
        case Reader::Avx2:
            return RunsAvx2();
        case Reader::Sse2:
            return BLOCK_DECODE;
        case Reader::Exact:
            return true;
    }
    return false;
}

Game::BytesKeyValuePair EnvelopeCodec::Decode(std::string_view json) {
    static const Reader fastest = RunsWide()     ? Reader::Avx512
                                  : RunsAvx2()   ? Reader::Avx2
                                  : BLOCK_DECODE ? Reader::Sse2
                                                 : Reader::Exact;
    return DecodeWith(json, fastest);
}

Game::BytesKeyValuePair EnvelopeCodec::DecodeWith(std::string_view json, Reader reader) {
    CheckLength(json);
    if (!Runs(reader)) {
        reader = Reader::Exact;
    }
    const char* p = json.data();
    const char* end = p + json.size();
    if (json.size() < KEY_HEAD.size() + VALUE_HEAD.size() + TAIL.size() || !json.starts_with(KEY_HEAD)) {
        return DecodeGeneric(json);
    }
    p += KEY_HEAD.size();
    const char* keyStart = p;
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
        ++p;
    }
    std::string_view key(keyStart, static_cast<size_t>(p - keyStart));
    if (static_cast<size_t>(end - p) < VALUE_HEAD.size() + TAIL.size() ||
        std::memcmp(p, VALUE_HEAD.data(), VALUE_HEAD.size()) != 0 || !Engine::Utf8::IsValid(key)) {
        return DecodeGeneric(json);
    }
    p += VALUE_HEAD.size();

    Game::BytesKeyValuePair envelope;
    envelope.key.assign(key);
    // Each number but the last is followed by a comma: counting them costs less than the memory that
    // the bound of two characters per number would leave unused in a value of megabytes. The bound
    // still holds for a text of commas alone.
    // An empty value, as a "GetSaveData" request has, takes no memory.
    if (*p == ']') {
        ++p;
    } else {
        const auto rest = static_cast<size_t>(end - p);
        const std::size_t commas = reader == Reader::Avx512 ? CountCommasWide(p, end) : CountCommas(p, end);
        envelope.value.resize(std::min(commas, rest / 2) + 1);
        std::uint8_t* w = envelope.value.data();
        if (reader == Reader::Avx512) {
            p = DecodeBlocksWide(p, end, w, w + envelope.value.size());
        } else if (reader == Reader::Avx2) {
            p = DecodeBlocksAvx2(p, end, w, w + envelope.value.size());
        } else if (reader == Reader::Sse2) {
            p = DecodeBlocks(p, end, w);
        }
        if (p == nullptr) {
            return DecodeGeneric(json);
        }
        while (true) {
            if (p >= end) {
                return DecodeGeneric(json);
            }
            unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (v > 9) {
                return DecodeGeneric(json);
            }
            ++p;
            // A leading zero stands alone; anything after it is not compact JSON.
            if (v != 0 && p < end) {
                unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
                if (d <= 9) {
                    v = v * 10 + d;
                    ++p;
                    if (p < end) {
                        d = static_cast<unsigned char>(*p) - unsigned{'0'};
                        if (d <= 9) {
                            v = v * 10 + d;
                            ++p;
                        }
                    }
                }
            }
            if (v > 255 || p >= end) {
                return DecodeGeneric(json);
            }
            *w++ = static_cast<std::uint8_t>(v);
            if (*p == ',') {
                ++p;
            } else if (*p == ']') {
                ++p;
                break;
            } else {
                return DecodeGeneric(json);
            }
        }
        envelope.value.resize(static_cast<size_t>(w - envelope.value.data()));
    }
    if (end - p != 1 || *p != '}') {
        return DecodeGeneric(json);
    }
    return envelope;
}

Game::BytesKeyValuePair EnvelopeCodec::DecodeGeneric(std::string_view json) {
    CheckLength(json);
    boost::json::parse_options options;
    options.max_depth = MAX_DEPTH;
    boost::system::error_code ec;
    boost::json::value parsed =
        boost::json::parse(boost::json::string_view(json.data(), json.size()), ec, {}, options);
    if (ec == boost::json::error::too_deep) {
        throw Engine::Json::JsonError("Envelope refused: nested deeper than " + std::to_string(MAX_DEPTH) +
                                      " levels");
    }
    if (ec) {
        throw Engine::Json::JsonError("invalid JSON: " + ec.message());
    }
    if (!parsed.is_object()) {
        Engine::Json::Fail("", "an object");
    }
    const auto& object = parsed.get_object();
    Game::BytesKeyValuePair envelope;
    if (const auto* key = object.if_contains("key"); key && !key->is_null()) {
        envelope.key = Engine::Json::FromValue<std::string>(*key, "key");
    }
    if (const auto* value = object.if_contains("value"); value && !value->is_null()) {
        envelope.value = Engine::Json::FromValue<std::vector<std::uint8_t>>(*value, "value");
    }
    return envelope;
}

}  // namespace Sorvani::MiniGame::Coin
