/*
 * Builds the version texts, menu captions and printf-style texts that the windows show.
 * formatTextV walks the format once, parses each conversion itself and rebuilds a checked
 * specification from the parts. The as... helpers convert the value to the one C type that this
 * specification expects, and formatOne passes both to snprintf. The caller's format string
 * therefore never reaches snprintf directly.
 */
#include "program/text_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace vx::program {

namespace fs = std::filesystem;

QString fileVersionText(const std::string& file) {
    if (file.empty()) return QStringLiteral(VX_VERSION_TEXT);
    std::error_code ec1, ec2;
    // /proc/self/exe links to the running executable. Resolving both paths makes a relative or
    // linked name of this program match; with error codes a missing file gives an empty text and
    // no exception.
    fs::path self = fs::canonical("/proc/self/exe", ec1);
    fs::path other = fs::canonical(fs::path(file), ec2);
    if (!ec1 && !ec2 && self == other) return QStringLiteral(VX_VERSION_TEXT);
    return {};
}

// ---- Texts -------------------------------------------------------------------------

QString versionDigits(uint16_t v) {
    // The digits are hexadecimal, so 0x0A3F gives "A.3F".
    auto digit = [](unsigned d) { return QChar(d < 10 ? '0' + d : 'A' + d - 10); };
    QString out;
    if ((v >> 12) & 0xF) out += digit((v >> 12) & 0xF);
    out += digit((v >> 8) & 0xF);
    out += QLatin1Char('.');
    out += digit((v >> 4) & 0xF);
    out += digit(v & 0xF);
    return out;
}

QString escapeMenuCaption(const QString& text) {
    if (text == QLatin1String("-")) return QStringLiteral("-&");
    QString out = text;
    // "Save & exit" becomes "Save && exit", which a menu shows with one ampersand and no shortcut
    // letter.
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

namespace {

constexpr int kMaxFieldWidth = 1024;

// Runs snprintf with a specification this file built itself (flags, width,
// precision and conversion checked), so format and value always agree.
template <class T>
QString formatOne(const std::string& spec, T value) {
    // The first call only measures. For "%5lld" and 42 it returns 5, so the buffer gets 6
    // characters for the closing zero, which the resize then drops.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0) return {};
    std::string buf(size_t(n) + 1, '\0');
    std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
    buf.resize(size_t(n));
    return QString::fromStdString(buf);
}

QString asText(const FormatArg& arg) {
    if (auto* s = std::get_if<QString>(&arg)) return *s;
    if (auto* i = std::get_if<long long>(&arg)) return QString::number(*i);
    if (auto* u = std::get_if<unsigned long long>(&arg)) return QString::number(*u);
    return QString::number(std::get<double>(arg), 'g', 15);
}

// Must not be given text: std::get would throw. formatTextV sends text to other branches first.
long long asSigned(const FormatArg& arg) {
    if (auto* i = std::get_if<long long>(&arg)) return *i;
    if (auto* u = std::get_if<unsigned long long>(&arg)) return static_cast<long long>(*u);
    double d = std::get<double>(arg);
    if (std::isnan(d)) return 0;
    // Casting a double beyond the range of long long is undefined, so values near the limits,
    // about 9.22e18, are clamped before the cast.
    if (d >= 9.2e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

unsigned long long asUnsigned(const FormatArg& arg) {
    if (auto* u = std::get_if<unsigned long long>(&arg)) return *u;
    long long v = asSigned(arg);
    // A negative value of an int shows its 32-bit pattern, as printf of an
    // int with %X does.
    if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return uint32_t(int32_t(v));
    // Values below the 32-bit range keep their 64-bit pattern, whereas -1 has already left above
    // as FFFFFFFF.
    return static_cast<unsigned long long>(v);
}

double asDouble(const FormatArg& arg) {
    if (auto* d = std::get_if<double>(&arg)) return *d;
    if (auto* i = std::get_if<long long>(&arg)) return double(*i);
    return double(std::get<unsigned long long>(arg));
}

}  // namespace

QString formatTextV(const QString& format, const std::vector<FormatArg>& args) {
    QString out;
    size_t next = 0;
    const qsizetype len = format.size();
    qsizetype i = 0;
    while (i < len) {
        QChar ch = format[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            ++i;
            continue;
        }
        const qsizetype start = i++;
        // Copies everything from the "%" up to the current position, which is how an unusable
        // conversion appears in the output as it was written.
        auto literal = [&] { out += format.mid(start, i - start); };
        if (i < len && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        std::string flags;
        while (i < len && QStringLiteral("-+ 0#").contains(format[i])) flags += char(format[i++].unicode());
        auto number = [&](int& value) {
            value = 0;
            while (i < len && format[i].isDigit() && format[i].unicode() < 0x80) {
                // The cap applies after each digit, so a long run cannot overflow: 99999 goes 9,
                // 99, 999, 1024, 1024.
                value = std::min(value * 10 + (format[i].unicode() - '0'), kMaxFieldWidth);
                ++i;
            }
        };
        // Precision -1 means that none was given. A lone "." calls number(), which sets 0, so
        // "%.f" prints no decimals, as in printf.
        int width = 0, precision = -1;
        number(width);
        if (i < len && format[i] == QLatin1Char('.')) {
            ++i;
            number(precision);
        }
        // Length modifiers say nothing here: the values carry their type.
        while (i < len && QStringLiteral("hlLqjzt").contains(format[i])) ++i;
        if (format.mid(i, 3) == QLatin1String("I64") || format.mid(i, 3) == QLatin1String("I32")) i += 3;
        // The format ended inside a conversion: "50%" comes out unchanged.
        if (i >= len) {
            literal();
            break;
        }
        const char conv = format[i].unicode() < 0x80 ? char(format[i].unicode()) : '\0';
        ++i;
        if (conv == 'n') continue;  // never writes anywhere, takes no value
        // strchr also finds the closing zero of its list, hence the separate test for '\0', which
        // stands for a non-ASCII character here. "*" is not in the list either: "%*d" is copied as
        // text and takes no value.
        if (!std::strchr("diuoxXcsSeEfFgGaA", conv) || conv == '\0') {
            literal();
            continue;
        }
        if (next >= args.size()) {
            literal();
            continue;
        }
        const FormatArg& arg = args[next++];
        std::string spec = "%" + flags + (width ? std::to_string(width) : "") +
                           (precision >= 0 ? "." + std::to_string(precision) : "");
        const bool isText = std::holds_alternative<QString>(arg);
        // Text is padded here and not by snprintf, so the width counts QString characters and not
        // UTF-8 bytes: "%-6s" with "abc" gives three trailing spaces. Precision shortens text for
        // %s and %S but not for text given to %d.
        if (conv == 's' || conv == 'S' || (isText && conv != 'c')) {
            QString text = asText(arg);
            if (precision >= 0 && (conv == 's' || conv == 'S')) text.truncate(precision);
            if (text.size() < width) {
                QString pad(width - text.size(), QLatin1Char(' '));
                text = flags.find('-') != std::string::npos ? text + pad : pad + text;
            }
            out += text;
        } else if (conv == 'c') {
            // A number is taken as one UTF-16 unit, so 65 gives "A"; width and flags have no
            // effect on %c.
            QString c = isText ? std::get<QString>(arg).left(1) : QString(QChar(char16_t(asUnsigned(arg))));
            out += c;
        } else if (conv == 'd' || conv == 'i') {
            // The length modifier is always "ll" to match the converted type, whatever the format
            // said: "%hd" with 70000 prints 70000.
            out += formatOne(spec + "lld", asSigned(arg));
        } else if (std::strchr("uoxX", conv)) {
            out += formatOne(spec + "ll" + conv, asUnsigned(arg));
        } else {
            out += formatOne(spec + conv, asDouble(arg));
        }
    }
    return out;
}

}  // namespace vx::program
