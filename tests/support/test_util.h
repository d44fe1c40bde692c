// Helpers of the record tests: hex byte strings, an independent checksum,
// whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {

// "01 0A ff" → {0x01, 0x0A, 0xFF}.
inline std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) out.push_back(uint8_t(std::stoul(tok, nullptr, 16)));
    return out;
}

// Writes the bytes of `text` into `v` from `at` on (std::out_of_range, a
// failing test, when they do not fit).
inline void putHex(std::vector<uint8_t>& v, size_t at, const std::string& text) {
    const std::vector<uint8_t> bytes = hex(text);
    for (size_t i = 0; i < bytes.size(); ++i) v.at(at + i) = bytes[i];
}

inline std::string toHex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Written here again on purpose, so that a fault in the library's sum
// does not hide itself.
inline uint16_t refSum(uint16_t seed, const uint8_t* p, size_t n) {
    unsigned s = seed;
    for (size_t i = 0; i < n; ++i) s = (s + p[i]) & 0xFFFF;
    return uint16_t(s);
}

inline std::vector<uint8_t> readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

inline bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

inline bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

template <class T>
std::vector<uint8_t> rawBytes(const T& r) {
    std::vector<uint8_t> v(sizeof r);
    std::memcpy(v.data(), &r, sizeof r);
    return v;
}

}  // namespace vx::test
