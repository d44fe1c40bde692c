// The skin file reader: case-insensitive names, file order, first of
// duplicate keys, comments, quotes, encodings, missing files.
#include "skin/format/skin_ini.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using vx::skin::SkinIni;

TEST(SkinIni, MatchesNamesWithoutCaseAndKeepsFileOrder) {
    SkinIni ini;
    // One input mixes spaces around names and values, quotes, both comment signs and a line
    // without an equals sign. The key "2" appears twice: entries() keeps both lines, value() gives
    // the first.
    ini.parse("; comment\r\n[Screen]\r\nnormal = a.bmp \r\nOVER=\"b c.bmp\"\r\n\r\n[buttonpos]\r\n"
              "2=Second, 1,1,1,1\r\n1=First, 1,1,1,1\r\n# another comment\r\nno equals sign\r\n"
              "2=Third, 1,1,1,1\r\n");
    EXPECT_EQ(ini.value("SCREEN", "Normal"), QStringLiteral("a.bmp"));
    EXPECT_EQ(ini.value("screen", "over"), QStringLiteral("b c.bmp"));
    EXPECT_EQ(ini.value("SCREEN", "Down", "none"), QStringLiteral("none"));
    const auto entries = ini.entries("BUTTONPOS");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value, QStringLiteral("Second, 1,1,1,1"));
    EXPECT_EQ(entries[1].value, QStringLiteral("First, 1,1,1,1"));
    EXPECT_EQ(entries[2].value, QStringLiteral("Third, 1,1,1,1"));
    EXPECT_EQ(ini.value("BUTTONPOS", "2"), QStringLiteral("Second, 1,1,1,1"));  // first of duplicates
}

TEST(SkinIni, RepeatedSectionsAddTheirEntries) {
    SkinIni ini;
    // "[a]" continues "[A]", so three headers make two sections, and x and z end up together.
    ini.parse("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n");
    ASSERT_EQ(ini.entries("A").size(), 2u);
    EXPECT_EQ(ini.value("A", "z"), QStringLiteral("3"));
    EXPECT_EQ(ini.sections().size(), 2);
}

TEST(SkinIni, ReadsUtf8WithBomAndFallsBackToLatin1) {
    SkinIni utf8;
    // The byte order mark has to be dropped before the first header is matched. C3 A4 is the UTF-8
    // form of U+00E4.
    utf8.parse("\xEF\xBB\xBF[S]\nk=\xC3\xA4\n");
    EXPECT_EQ(utf8.value("S", "k"), QString(QChar(0xE4)));
    SkinIni latin1;
    // E4 would start a three-byte UTF-8 sequence, but a line end follows, so decoding fails and
    // the byte is taken as Latin-1.
    latin1.parse("[S]\nk=\xE4\n");  // not valid UTF-8
    EXPECT_EQ(latin1.value("S", "k"), QString(QChar(0xE4)));
}

TEST(SkinIni, MissingFileIsAnError) {
    QTemporaryDir dir;
    SkinIni ini;
    EXPECT_FALSE(ini.load(dir.filePath("none.ini")));
    QFile f(dir.filePath("sub/x.ini"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[S]\nk=v\n");
    // Closing flushes the text to disk before load() opens the same file.
    f.close();
    EXPECT_TRUE(ini.load(dir.path() + "\\sub\\x.ini"));  // backslashes as separators
    EXPECT_EQ(ini.value("s", "K"), QStringLiteral("v"));
}
