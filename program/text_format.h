// Small text helpers the programs' windows share: the version texts, a
// printf-style formatter that cannot go wrong with a bad format, and menu
// captions. Qt Core only.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vx::program {

// The version text of a program file. Empty or the running program: the
// suite's version (set in one place by the build). Any other file: empty
// (Linux executables carry no version resource).
QString fileVersionText(const std::string& file = {});

// "1.05" for 0x0105, "12.34" for 0x1234, "0.A3" for 0x00A3: the top digit
// only when it is not 0, then digit, ".", two digits.
QString versionDigits(uint16_t version);

// One value for FormatText.
using FormatArg = std::variant<long long, unsigned long long, double, QString>;

// printf-style formatting that cannot go wrong with a bad format: each
// conversion takes the next value given; a conversion without a value left
// is copied as written; a value of another kind is converted (a number for
// %s, text for %d is inserted as it is); "%n" is never honoured (it writes
// nothing and takes nothing); widths and precisions are limited to 1024.
QString formatTextV(const QString& format, const std::vector<FormatArg>& args);

template <class... Args>
QString formatText(const QString& format, const Args&... args) {
    std::vector<FormatArg> list;
    list.reserve(sizeof...(Args));
    auto add = [&list](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, bool>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_floating_point_v<T>)
            list.emplace_back(static_cast<double>(a));
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_integral_v<T>)
            list.emplace_back(static_cast<unsigned long long>(a));
        else if constexpr (std::is_enum_v<T>)
            list.emplace_back(static_cast<long long>(a));
        else if constexpr (std::is_same_v<T, std::string>)
            list.emplace_back(QString::fromStdString(a));
        else if constexpr (std::is_same_v<T, std::u16string>)
            list.emplace_back(QString::fromStdU16String(a));
        else
            list.emplace_back(QString(a));
    };
    (add(args), ...);
    (void)add;  // unused when there are no values
    return formatTextV(format, list);
}

// Every "&" doubled; a text that is exactly "-" becomes "-&" (so that a
// menu does not take it for a separator).
QString escapeMenuCaption(const QString& text);

}  // namespace vx::program
