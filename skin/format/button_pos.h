// One entry of a skin file's "BUTTONPOS" section: "name,flags N1,N2,...,N8".
//
// The value is scanned like "%259[^,],%259[^0-9]%d,%d,%d,%d,%d,%d,%d,%d":
// the name runs to the first comma (1 to 259 characters), the flag text from
// there to the first decimal digit (1 to 259 characters; a single blank will
// do), then up to eight integers separated by commas (blanks allowed before a
// number, not before a comma). A number too large for 32 bits is capped.
#pragma once

#include <QString>

#include <optional>

namespace vx::skin {

// What the scan found, before any rule is applied.
struct ButtonPosScan {
    QString name;
    QString flags;
    int count = 0;     // numbers read, 0..8
    int numbers[8]{};  // only the first `count` are meaningful
    bool nameRead = false;
    bool flagsRead = false;
};
ButtonPosScan scanButtonPos(const QString& value);

// Rectangles use left/top inclusive, right/bottom exclusive. A skew wider
// than the button gives an empty text rectangle (right = left).
struct ButtonPosEntry {
    QString name;
    QString flags;
    int left = 0, top = 0, right = 0, bottom = 0;
    int textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    int skewLeft = 0, skewRight = 0;
    bool once = false;
};

// Coordinates beyond this magnitude are cut to it, so rectangle arithmetic
// (left + width, centres, text rectangles) can never overflow.
inline constexpr int kMaxSkinCoordinate = 1 << 24;
// The value N5 and N6 take when absent.
inline constexpr int kAbsentNumber = -32768;

// The button an entry describes, or nothing when the entry yields no button
// (empty name, empty flag text, width or height not greater than 0).
std::optional<ButtonPosEntry> parseButtonPos(const QString& value);

}  // namespace vx::skin
