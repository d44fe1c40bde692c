// Building blocks of the byte-exact records that are stored in files and
// sent to the devices: little-endian integers and fixed-length UTF-16 text
// fields. Every type here is an array of bytes (alignment 1, no padding), so
// a record made of them has exactly the size and offsets of its layout, may
// place a 16-bit field at an odd offset, and is copied to and from disk with
// memcpy. Values are always read and written byte by byte: no misaligned
// pointer is ever formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace vx::devices {

inline uint16_t getLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

struct LeU16 {
    uint8_t b[2];
    uint16_t get() const { return getLe16(b); }
    void set(uint16_t v) { putLe16(b, v); }
};

struct LeU32 {
    uint8_t b[4];
    uint32_t get() const { return getLe32(b); }
    void set(uint32_t v) { putLe32(b, v); }
};

struct LeI32 {
    uint8_t b[4];
    int32_t get() const { return int32_t(getLe32(b)); }
    void set(int32_t v) { putLe32(b, uint32_t(v)); }
};

// UTF-16 text of `units` code units starting at `p`, read up to the first
// NUL; at most units - 1 units are taken (the last unit is the terminator).
std::u16string getText16(const uint8_t* p, size_t units);
// Stores `text` cut to units - 1 units, then a NUL, and zeroes the units after it.
void setText16(uint8_t* p, size_t units, std::u16string_view text);

// A fixed text field of N UTF-16 units (2·N bytes), NUL-terminated.
template <size_t N>
struct Utf16Text {
    static constexpr size_t kUnits = N;
    uint8_t b[2 * N];

    char16_t unit(size_t i) const { return char16_t(getLe16(b + 2 * i)); }
    void setUnit(size_t i, char16_t u) { putLe16(b + 2 * i, uint16_t(u)); }
    std::u16string str() const { return getText16(b, N); }
    void set(std::u16string_view text) { setText16(b, N, text); }
    bool empty() const { return unit(0) == 0; }
    void clear() { std::memset(b, 0, sizeof b); }
    // All N units compared, terminator and tail included.
    bool sameUnits(const Utf16Text& o) const { return std::memcmp(b, o.b, sizeof b) == 0; }
};

// Colour as stored in the records: red, green, blue bytes.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
    // As a 0x00BBGGRR colour value (red in the low byte).
    uint32_t colorRef() const { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }
    static Rgb fromColorRef(uint32_t c) { return Rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)}; }
};

// What every record type promises: plain bytes, no padding, any alignment.
template <class T>
constexpr bool kIsByteRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && alignof(T) == 1;

static_assert(sizeof(LeU16) == 2 && sizeof(LeU32) == 4 && sizeof(LeI32) == 4 && sizeof(Rgb) == 3);
static_assert(sizeof(Utf16Text<21>) == 42 && sizeof(Utf16Text<521>) == 1042);
static_assert(kIsByteRecord<LeU16> && kIsByteRecord<LeI32> && kIsByteRecord<Rgb> && kIsByteRecord<Utf16Text<3>>);

// Raw bytes of a record, for files and checksums.
template <class T>
const uint8_t* bytesOf(const T& r) {
    static_assert(kIsByteRecord<T>);
    return reinterpret_cast<const uint8_t*>(&r);
}
template <class T>
uint8_t* bytesOf(T& r) {
    static_assert(kIsByteRecord<T>);
    return reinterpret_cast<uint8_t*>(&r);
}

}  // namespace vx::devices
