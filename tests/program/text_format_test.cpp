// The text helpers every program's windows share.
#include "program/text_format.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vx::program;

namespace {

// The high byte comes before the point without a leading zero, the low byte after it with two
// digits: 0x0105 gives "1.05". The digits are hexadecimal, so 0x00A3 gives "0.A3".
TEST(TextFormat, VersionDigits) {
    struct Case { uint16_t v; const char* text; };
    const Case cases[] = {
        {0x0105, "1.05"}, {0x1234, "12.34"}, {0x00A3, "0.A3"}, {0x0000, "0.00"},
        {0xFFFF, "FF.FF"}, {0x0099, "0.99"}, {0x1000, "10.00"}, {0x0215, "2.15"},
    };
    for (const auto& c : cases) EXPECT_EQ(versionDigits(c.v), QString(c.text)) << std::hex << c.v;
}

// Each ampersand is doubled so that a menu shows it instead of underlining the next letter. Only a
// caption that is exactly "-" gets a "&" added; "--" and "- " stay as they are.
TEST(TextFormat, EscapeMenuCaption) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Save & Exit", "Save && Exit"}, {"&&", "&&&&"}, {"-", "-&"}, {"--", "--"}, {"- ", "- "},
        {"", ""}, {"Plain", "Plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(escapeMenuCaption(c.in), QString(c.out)) << c.in;
}

TEST(TextFormat, FormatTextConversions) {
    EXPECT_EQ(formatText("%s: %d", QString("Aurel"), 42), "Aurel: 42");
    EXPECT_EQ(formatText("%04X", 0x1A), "001A");
    // A negative int is printed as its 32-bit pattern, and the width of 4 is a minimum that cuts
    // nothing off.
    EXPECT_EQ(formatText("%04X", -1), "FFFFFFFF");
    EXPECT_EQ(formatText("%.2f%%", 12.3456), "12.35%");
    EXPECT_EQ(formatText("%5s|%-5s|%.2s", "ab", "cd", "xyz"), "   ab|cd   |xy");
    EXPECT_EQ(formatText("%s", std::u16string(u"Corvid \u00e9")), QString::fromUtf8("Corvid \xc3\xa9"));
    EXPECT_EQ(formatText("%d/%u", -5, 7u), "-5/7");
    // The length prefixes, including the Windows form I64, are accepted and do not change the
    // result.
    EXPECT_EQ(formatText("%lld %I64d %ld", 1LL, 2LL, 3L), "1 2 3");
    EXPECT_EQ(formatText("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(formatText("100%"), "100%");
}

TEST(TextFormat, FormatTextSurvivesBadFormats) {
    struct Case { QString got; const char* expected; };
    const Case cases[] = {
        // More conversions than values: the extra ones stay as written.
        {formatText("%s and %d and %04X", QString("one")), "one and %d and %04X"},
        {formatText("%s"), "%s"},
        // %n writes nothing and takes no value.
        {formatText("a%nb%d", 5), "ab5"},
        // Values of another kind are converted instead of misread.
        {formatText("%d", QString("text")), "text"},
        {formatText("%s|%s", 12, 2.5), "12|2.5"},
        {formatText("%04X", 3.9), "0003"},
        // Unknown or incomplete conversions are copied.
        {formatText("%y %p %*d", 1, 2, 3), "%y %p %*d"},
        {formatText("50%", 1), "50%"},
        // Widths are limited.
        {formatText("%99999999999d", 1).size() == 1024 ? QString("capped") : QString("not capped"), "capped"},
    };
    // The calls already ran while the table was being built; only the results are compared here.
    // The width row turns its 1024 characters into a word to keep a failure message short.
    for (const auto& c : cases) EXPECT_EQ(c.got, QString(c.expected));
}

TEST(TextFormat, VersionOfTheRunningProgramOnly) {
    EXPECT_EQ(fileVersionText(), QString(VX_VERSION_TEXT));
    EXPECT_FALSE(fileVersionText().isEmpty());
    EXPECT_EQ(fileVersionText(QCoreApplication::applicationFilePath().toStdString()), QString(VX_VERSION_TEXT));
    // An existing file that is not the running program gives the same empty text as a missing one.
    EXPECT_TRUE(fileVersionText("/bin/sh").isEmpty());
    EXPECT_TRUE(fileVersionText("/no/such/file").isEmpty());
}

}  // namespace
