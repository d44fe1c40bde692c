/*
 * Reads one button description in two stages. scanButtonPos splits the text in the manner of scanf
 * and reports how far it got; parseButtonPos fills the gaps with defaults, limits the numbers and
 * works out the button and text rectangles. Absent numbers are told apart by their default values,
 * so those defaults are part of the rules.
 */
#include "skin/format/button_pos.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace vx::skin {

namespace {

constexpr int kMaxFieldChars = 259;

// Only ASCII digits count; QChar::isDigit would accept digits of other scripts too.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isScanSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// "%d": blanks, an optional sign, at least one digit. Saturates at the int
// range instead of overflowing.
bool scanInt(const QString& s, qsizetype& pos, int& out) {
    qsizetype p = pos;
    while (p < s.size() && isScanSpace(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) {
        negative = s[p] == u'-';
        ++p;
    }
    if (p >= s.size() || !isDigit(s[p])) return false;
    int64_t v = 0;
    while (p < s.size() && isDigit(s[p])) {
        // Growth stops once v is past the int range, so v cannot overflow 64 bits, but the
        // remaining digits are still consumed. "99999999999" gives INT_MAX and leaves pos after
        // its last digit.
        if (v <= int64_t(INT_MAX) + 1) v = v * 10 + (s[p].unicode() - u'0');
        ++p;
    }
    if (negative) v = -v;
    out = int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    pos = p;
    return true;
}

}  // namespace

ButtonPosScan scanButtonPos(const QString& value) {
    ButtonPosScan r;
    qsizetype p = 0;
    const qsizetype n = value.size();
    // %259[^,]
    while (p < n && p < kMaxFieldChars && value[p] != u',') ++p;
    if (p == 0) return r;
    r.name = value.left(p);
    r.nameRead = true;
    // ','
    if (p >= n || value[p] != u',') return r;
    ++p;
    // %259[^0-9]
    const qsizetype flagStart = p;
    while (p < n && p - flagStart < kMaxFieldChars && !isDigit(value[p])) ++p;
    if (p == flagStart) return r;
    r.flags = value.mid(flagStart, p - flagStart);
    r.flagsRead = true;
    // %d,%d,...
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            if (p >= n || value[p] != u',') break;
            ++p;
        }
        int v = 0;
        if (!scanInt(value, p, v)) break;
        r.numbers[i] = v;
        r.count = i + 1;
    }
    return r;
}

std::optional<ButtonPosEntry> parseButtonPos(const QString& value) {
    const ButtonPosScan scan = scanButtonPos(value);
    if (!scan.nameRead || !scan.flagsRead) return std::nullopt;
    // With fewer than four numbers the width or height stays 0 and the entry is refused below. A
    // written -32768 for N5 or N6 counts as absent.
    int num[8] = {0, 0, 0, 0, kAbsentNumber, kAbsentNumber, -1, -1};
    for (int i = 0; i < scan.count; ++i)
        num[i] = std::clamp(scan.numbers[i], -kMaxSkinCoordinate, kMaxSkinCoordinate);
    if (num[2] <= 0 || num[3] <= 0) return std::nullopt;

    ButtonPosEntry e;
    e.name = scan.name;
    e.flags = scan.flags;
    e.once = scan.flags.contains(QStringLiteral("ONCE,"));
    e.left = num[0];
    e.top = num[1];
    e.right = num[0] + num[2];
    e.bottom = num[1] + num[3];
    e.textLeft = e.left;
    e.textTop = e.top;
    e.textRight = e.right;
    e.textBottom = e.bottom;

    int n5 = num[4], n6 = num[5];
    const int n7 = num[6], n8 = num[7];
    if (n5 != kAbsentNumber) {
        if (n6 == kAbsentNumber) n6 = n5;
        // For 10,20,80,24,5,-3 the button spans x = 10 to 90 and the text 15 to 87. A single
        // positive skew of 5 is copied to N6 but moves only the left side.
        if (n7 < 0 && n8 < 0) {  // skew form
            e.skewLeft = n5;
            e.skewRight = n6;
            if (n5 > 0) e.textLeft += n5;
            if (n6 < 0) e.textRight += n6;
        } else {  // text-rectangle form; a part that does not fit is ignored
            // N5 and N6 are positions in the same coordinates as the button, not offsets into it.
            // Each axis is judged alone, so a bad width leaves a good height in force.
            if (n7 > 0 && n5 >= e.left && n5 + n7 <= e.right) {
                e.textLeft = n5;
                e.textRight = n5 + n7;
            }
            if (n8 > 0 && n6 >= e.top && n6 + n8 <= e.bottom) {
                e.textTop = n6;
                e.textBottom = n6 + n8;
            }
        }
    }
    // Skews wider than the button leave no room for text: an empty text
    // rectangle rather than an inverted one.
    e.textRight = std::max(e.textRight, e.textLeft);
    e.textBottom = std::max(e.textBottom, e.textTop);
    return e;
}

}  // namespace vx::skin
