/*
 * Checks the reading and writing of single integers in ini files, against real files in a
 * temporary folder. The tests work on one path inside a folder of their own, so no file exists
 * until a test puts one there or a write creates it. They compare raw bytes as well as returned
 * numbers, because a read can also change the file: it may write its default into it. Line
 * endings, comments and neighbouring keys are therefore part of what is checked.
 */
#include "devices/ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vx::devices::readIniInt;
using vx::devices::writeIniInt;

namespace {

class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string path_ = (dir_.path() + "/config_R17.ini").toStdString();

    // Replaces the whole file. It is closed when f goes out of scope, so the bytes are on disk
    // before the code under test opens it.
    void put(const QByteArray& text) {
        QFile f(QString::fromStdString(path_));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file and an empty one both give an empty array.
    QByteArray get() {
        QFile f(QString::fromStdString(path_));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniTest, MissingFileGivesDefaultAndIsNotCreated) {
    EXPECT_EQ(readIniInt(path_, "Setting", "ActiveProfile", 3, false), 3);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path_)));
}

struct ReadCase {
    const char* name;
    QByteArray text;
    bool hex;
    int expected;        // with default 7
    bool fileUnchanged;  // false: the default was written
};

TEST_F(IniTest, ReadTable) {
    const ReadCase cases[] = {
        {"plain", "[Setting]\nActiveProfile=3\n", false, 3, true},
        {"names ignore case and blanks", "[ setting ]\n  activeprofile =  4 \n", false, 4, true},
        {"negative", "[Setting]\nActiveProfile=-1\n", false, -1, true},
        {"other section first", "[Other]\nActiveProfile=1\n[Setting]\nActiveProfile=2\n", false, 2, true},
        {"not a number keeps file", "[Setting]\nActiveProfile=abc\n", false, 7, true},
        {"trailing garbage", "[Setting]\nActiveProfile=3x\n", false, 7, true},
        {"out of range", "[Setting]\nActiveProfile=99999999999\n", false, 7, true},
        {"hex digits", "[Setting]\nActiveProfile=00FF\n", true, 255, true},
        {"hex 32-bit pattern", "[Setting]\nActiveProfile=FFFFFFFF\n", true, -1, true},
        {"hex with its own prefix", "[Setting]\nActiveProfile=0x10\n", true, 7, true},
        {"decimal is not hex", "[Setting]\nActiveProfile=1F\n", false, 7, true},
        {"empty value written", "[Setting]\nActiveProfile=\n", false, 7, false},
        {"missing key written", "[Setting]\nOther=5\n", false, 7, false},
        {"missing section written", "[Other]\nX=1\n", false, 7, false},
        {"key in another section only", "[Other]\nActiveProfile=1\n", false, 7, false},
        {"comment is not a key", "[Setting]\n;ActiveProfile=2\n", false, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        EXPECT_EQ(readIniInt(path_, "Setting", "ActiveProfile", 7, c.hex), c.expected);
        // A value that is present but unreadable gives 7 and stays as it is; an empty or absent
        // one is filled in. The second read passes 1 as default, so a 7 can then come from the
        // file alone.
        if (c.fileUnchanged) {
            EXPECT_EQ(get(), c.text);
        } else {
            // The default is there now, and everything else is kept.
            EXPECT_EQ(readIniInt(path_, "Setting", "ActiveProfile", 1, c.hex), 7);
            QByteArray now = get();
            for (const QByteArray& line : c.text.split('\n')) {
                // Skips the empty piece after the last newline and the "ActiveProfile=" line,
                // which the written default replaces.
                if (!line.isEmpty() && !line.endsWith('=')) {
                    EXPECT_TRUE(now.contains(line)) << line.data();
                }
            }
        }
    }
}

TEST_F(IniTest, WriteReplacesOnlyItsKey) {
    put("; settings\r\n[Setting]\r\nLanguage=2\r\nActiveProfile=1\r\n\r\n[Window]\r\nLeft=10\r\n");
    ASSERT_TRUE(writeIniInt(path_, "SETTING", "activeprofile", 4, false));
    // Names match without regard to case, but the new line takes the caller's spelling. The
    // section header and the CRLF endings stay.
    EXPECT_EQ(get(), QByteArray("; settings\r\n[Setting]\r\nLanguage=2\r\nactiveprofile=4\r\n\r\n"
                                "[Window]\r\nLeft=10\r\n"));
}

TEST_F(IniTest, WriteAddsKeyAtEndOfItsSection) {
    put("[Setting]\nLanguage=2\n\n[Window]\nLeft=10\n");
    ASSERT_TRUE(writeIniInt(path_, "Setting", "ActiveProfile", 2, false));
    // The key goes after the last filled line of its section, before the blank line.
    EXPECT_EQ(get(), QByteArray("[Setting]\nLanguage=2\nActiveProfile=2\n\n[Window]\nLeft=10\n"));
    ASSERT_TRUE(writeIniInt(path_, "New", "Value", 9, false));
    EXPECT_EQ(readIniInt(path_, "new", "value", 0, false), 9);
    EXPECT_EQ(readIniInt(path_, "Window", "Left", 0, false), 10);
}

TEST_F(IniTest, WriteFormatsAndRoundTrips) {
    struct Case { int value; bool hex; const char* text; };
    // Hex is padded to four digits but not cut: 10 gives 000A, 0x1234A keeps five digits, and -1
    // becomes its 32-bit pattern.
    const Case cases[] = {
        {0, false, "0"}, {-12, false, "-12"}, {10, true, "000A"}, {0x1234A, true, "1234A"},
        {-1, true, "FFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(QString::fromStdString(path_));
        ASSERT_TRUE(writeIniInt(path_, "Setting", "Value", c.value, c.hex));
        EXPECT_EQ(get(), QByteArray("[Setting]\nValue=") + c.text + "\n");
        EXPECT_EQ(readIniInt(path_, "Setting", "Value", 99, c.hex), c.value);
    }
    // Only the file itself is left: the temporary file was renamed over it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"config_R17.ini"});
}

TEST_F(IniTest, NamesThatWouldBreakTheFileAreRefused) {
    put("[Setting]\nA=1\n");
    // Written as given, this name would start a new section in the middle of the file.
    EXPECT_FALSE(writeIniInt(path_, "Setting", "B\n[Evil]\nC", 1, false));
    EXPECT_FALSE(writeIniInt(path_, "Set]ting", "B", 1, false));
    EXPECT_FALSE(writeIniInt(path_, "Setting", "B=C", 1, false));
    EXPECT_EQ(get(), QByteArray("[Setting]\nA=1\n"));
}

TEST_F(IniTest, WriteIntoMissingFolderFails) {
    std::string inMissing = (dir_.path() + "/no/such/folder/x.ini").toStdString();
    EXPECT_FALSE(writeIniInt(inMissing, "Setting", "A", 1, false));
}

}  // namespace
