// The "BUTTONPOS" entry rules: the scan format, skew and text-rectangle
// forms, "ONCE,", and entries that yield no button.
#include "skin/format/button_pos.h"

#include <gtest/gtest.h>

#include <QString>

using vx::skin::ButtonPosEntry;
using vx::skin::kMaxSkinCoordinate;
using vx::skin::parseButtonPos;
using vx::skin::scanButtonPos;

namespace {

struct Rect {
    int l, t, r, b;
};

struct Case {
    const char* value;
    bool button;
    Rect rect;
    Rect text;
    int skewLeft, skewRight;
    bool once;
};

class ButtonPosTable : public ::testing::TestWithParam<Case> {};

TEST_P(ButtonPosTable, ParsesAsTheRulesSay) {
    const Case& c = GetParam();
    const std::optional<ButtonPosEntry> e = parseButtonPos(QString::fromUtf8(c.value));
    ASSERT_EQ(e.has_value(), c.button) << c.value;
    if (!c.button) return;
    EXPECT_EQ(e->left, c.rect.l) << c.value;
    EXPECT_EQ(e->top, c.rect.t) << c.value;
    EXPECT_EQ(e->right, c.rect.r) << c.value;
    EXPECT_EQ(e->bottom, c.rect.b) << c.value;
    EXPECT_EQ(e->textLeft, c.text.l) << c.value;
    EXPECT_EQ(e->textTop, c.text.t) << c.value;
    EXPECT_EQ(e->textRight, c.text.r) << c.value;
    EXPECT_EQ(e->textBottom, c.text.b) << c.value;
    EXPECT_EQ(e->skewLeft, c.skewLeft) << c.value;
    EXPECT_EQ(e->skewRight, c.skewRight) << c.value;
    EXPECT_EQ(e->once, c.once) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ButtonPosTable,
    ::testing::Values(
        // The flag text must be at least one character: directly the numbers yield nothing.
        Case{"A,10,20,30,40", false, {}, {}, 0, 0, false},
        Case{"A, 10,20,30,40", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        // "ONCE," with one skew number: both edges, text narrower on the left.
        Case{"A,ONCE,10,20,30,40,5", true, {10, 20, 40, 60}, {15, 20, 40, 60}, 5, 5, true},
        Case{"A,push,ONCE,10,20,30,40", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, true},
        Case{"A,once,10,20,30,40", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        // Skew: a negative right skew narrows the text on the right only.
        Case{"A, 10,20,30,40,-4", true, {10, 20, 40, 60}, {10, 20, 36, 60}, -4, -4, false},
        Case{"A, 10,20,30,40,3,-6", true, {10, 20, 40, 60}, {13, 20, 34, 60}, 3, -6, false},
        // A skew wider than the button leaves an empty text rectangle, not an inverted one.
        Case{"A, 10,20,30,40,50,-50", true, {10, 20, 40, 60}, {60, 20, 60, 60}, 50, -50, false},
        // Text rectangle: both parts fit; the horizontal part outside the button is ignored.
        Case{"A, 10,20,30,40,12,22,10,5", true, {10, 20, 40, 60}, {12, 22, 22, 27}, 0, 0, false},
        Case{"A, 10,20,30,40,5,22,10,5", true, {10, 20, 40, 60}, {10, 22, 40, 27}, 0, 0, false},
        Case{"A, 10,20,30,40,12,50,10,20", true, {10, 20, 40, 60}, {12, 20, 22, 60}, 0, 0, false},
        // N7 negative but N8 given: still the text-rectangle form (vertical part only).
        Case{"A, 10,20,30,40,15,25,-1,8", true, {10, 20, 40, 60}, {10, 25, 40, 33}, 0, 0, false},
        // N5 of -32768 counts as absent.
        Case{"A, 10,20,30,40,-32768", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        // Empty name; zero or missing size.
        Case{",x 1,2,3,4", false, {}, {}, 0, 0, false},
        Case{"A, 10,20,0,40", false, {}, {}, 0, 0, false},
        Case{"A, 10,20,30", false, {}, {}, 0, 0, false},
        Case{"A, 10,20,30,-40", false, {}, {}, 0, 0, false},
        Case{"no comma 10,20,30,40", false, {}, {}, 0, 0, false},
        Case{"A, ", false, {}, {}, 0, 0, false},
        // A minus before N1 belongs to the flag text: N1 is read as 10.
        Case{"A,-10,20,30,40", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        // Blanks may precede a number, not a comma: "20 ," ends the numbers after N2.
        Case{"A, 10, 20,30,40", true, {10, 20, 40, 60}, {10, 20, 40, 60}, 0, 0, false},
        Case{"A, 10,20 ,30,40", false, {}, {}, 0, 0, false},
        // A digit in the flag text ends it: "b2" makes N1 = 2.
        Case{"A,b2,3,4,5", true, {2, 3, 6, 8}, {2, 3, 6, 8}, 0, 0, false}));

TEST(ButtonPos, ScanCountsTheNumbersRead) {
    const auto s = scanButtonPos(QStringLiteral("Name,flag text,1,-2,3,4,5,6,7,8,9"));
    EXPECT_EQ(s.name, QStringLiteral("Name"));
    EXPECT_EQ(s.flags, QStringLiteral("flag text,"));
    EXPECT_EQ(s.count, 8);
    EXPECT_EQ(s.numbers[1], -2);
    EXPECT_EQ(s.numbers[7], 8);
    EXPECT_EQ(scanButtonPos(QStringLiteral("N, 1,2;3")).count, 2);
}

TEST(ButtonPos, NumbersBeyondThirtyTwoBitsAreCapped) {
    const auto s = scanButtonPos(QStringLiteral("N, 99999999999999999999,-99999999999999999999"));
    EXPECT_EQ(s.numbers[0], INT_MAX);
    EXPECT_EQ(s.numbers[1], INT_MIN);
    // The rectangle keeps its width instead of overflowing past INT_MAX.
    const auto e = parseButtonPos(QStringLiteral("N, 99999999999,2147483647,30,40,2147483647,2147483647,99,99"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->left, kMaxSkinCoordinate);
    EXPECT_EQ(e->right - e->left, 30);
    EXPECT_EQ(e->bottom - e->top, 40);
    EXPECT_EQ(e->textRight, e->right);  // the text part does not fit and is ignored
}

TEST(ButtonPos, FieldsLongerThan259CharactersEndTheScan) {
    const QString name259(259, u'n'), name260(260, u'n');
    EXPECT_TRUE(parseButtonPos(name259 + QStringLiteral(", 1,2,3,4")));
    EXPECT_FALSE(parseButtonPos(name260 + QStringLiteral(", 1,2,3,4")));
    // A flag text of 260 characters: the first number is read where the
    // 259 characters end (a blank is skipped, then the number).
    const QString flags(259, u'x');
    const auto e = parseButtonPos(QStringLiteral("N,") + flags + QStringLiteral(" 7,8,9,10"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->left, 7);
    EXPECT_FALSE(parseButtonPos(QStringLiteral("N,") + flags + QStringLiteral("x7,8,9,10")));
}

}  // namespace
