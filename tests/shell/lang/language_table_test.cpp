/*
 * Pins down the built-in language tables and the text format for their rows. The table tests
 * compare single rows with fixed values and use the English table as the model for which rows are
 * filled. The format tests go from bytes to rows, from malformed bytes to an error message, and at
 * the end from rows to text and back. A row is known only by its number, so a row inserted or
 * removed in the middle shows up here as wrong text.
 */
#include "shell/lang/language_table.h"

#include <gtest/gtest.h>

#include <QSet>

#include <climits>

using namespace vx::lang;

namespace {

// An unknown name is recorded as a failure, and an empty table is returned so that the test can go
// on without a null pointer.
const LanguageTable& table(const char* component) {
    const LanguageTable* t = tableByComponentName(QString::fromLatin1(component));
    EXPECT_NE(t, nullptr) << component;
    // Static because the caller gets a reference that has to outlive this call.
    static const LanguageTable empty;
    return t ? *t : empty;
}

// What is fixed for one table. The five rows are its name in Chinese, its name in its own
// language, the font file, the wanted face and the alternative face.
struct FixedRows {
    const char* component;
    int tag;
    const char* code;
    int charset;
    bool offered;
    const char16_t* rows[5];
};

// Compared by position with builtInTables(), so the order counts. It is not the order of the tags:
// German has tag 3 but stands last, after Japanese with tag 4.
const FixedRows kFixed[] = {
    {"TntListBoxEng", 0, "EN", 0, true, {u"英文", u"English", u"", u"Arial", u"Arial"}},
    {"TntListBoxChS", 1, "ZH-CN", 134, false, {u"簡體中文", u"中文(简体)", u"", u"宋体", u"SimSun"}},
    {"TntListBoxChT", 2, "ZH-TW", 136, false,
     {u"繁體中文", u"中文(繁體)", u"", u"微軟正黑體", u"Microsoft JhengHei"}},
    {"TntListBoxJapanese", 4, "JA", 128, false,
     {u"日文", u"日本語", u"", u"ＭＳ Ｐゴシック", u"MS PGothic"}},
    {"TntListBoxGerman", 3, "DE", 238, true, {u"德文", u"Deutsch", u"", u"Arial", u"Arial"}},
};

}  // namespace

TEST(LanguageTables, FiveTablesInTestOrderWith254RowsAndTheirFixedRows) {
    const auto& tables = builtInTables();
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(tables.size(), std::size(kFixed));
    for (size_t i = 0; i < tables.size(); ++i) {
        const FixedRows& f = kFixed[i];
        const LanguageTable& t = tables[i];
        SCOPED_TRACE(f.component);
        EXPECT_EQ(t.componentName, QLatin1String(f.component));
        EXPECT_EQ(t.tag, f.tag);
        EXPECT_EQ(languageCode(t.tag), QLatin1String(f.code));
        EXPECT_EQ(t.charset, f.charset);
        EXPECT_EQ(t.offered, f.offered);
        // A minimum and not an exact count, since the program's own texts follow the shipped rows.
        // All tables still need the same length.
        ASSERT_GE(t.rowCount(), kLanguageRowCount);
        EXPECT_EQ(t.rowCount(), tables.front().rowCount());
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(t.rows[r], QString::fromUtf16(f.rows[r])) << "row " << r;
        // Compares addresses: the look-up has to return the table in the list itself, not a copy.
        EXPECT_EQ(tableByTag(f.tag), &t);
    }
}

TEST(LanguageTables, EnglishRowsAreKeptExactlyAsShipped) {
    const LanguageTable& en = table("TntListBoxEng");
    // The wording is compared letter for letter, spelling included. Row 78 exists but is empty, so
    // it has to give an empty text and not the "[78]" of a missing row.
    const struct {
        int row;
        const char16_t* text;
    } cases[] = {
        {5, u"Configuration"},
        {6, u"Exit"},
        {78, u""},
        {80, u"OK"},
        {90, u"Default"},
        {136, u"Warning!"},
        {138, u"Are you sure you want to reset the current profile to the factory settings?"},
        {159, u"Key Combinnation"},
        {175, u"Number (value range 0 to 255, 0: End the key is released)"},
        {214, u"Check for online updates"},
        {222, u"Device initial\u2026"},
        {224, u"Data written in ..."},
        {236, u"Start the installer\u2026"},
        {240, u"AT LEAST ONE BUTTON MUST BE \"CLICK\""},
        {242, u"200 ~ 5000 DPI (100 / unit)"},
        {253, u"Version update"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(en.text(c.row), QString::fromUtf16(c.text)) << "row " << c.row;
}

// Every translated table fills every row the English table fills.
TEST(LanguageTables, TranslationsFillEveryRowEnglishFills) {
    const LanguageTable& en = table("TntListBoxEng");
    for (const LanguageTable& t : builtInTables()) {
        // The loop below indexes this table with the English row count, so a shorter table has to
        // stop the test first.
        ASSERT_EQ(t.rowCount(), en.rowCount());
        for (int r = 0; r < en.rowCount(); ++r) {
            // Works in both directions: a translation may not fill a row that English leaves empty
            // either.
            EXPECT_EQ(t.rows[r].isEmpty(), en.rows[r].isEmpty())
                << qPrintable(t.componentName) << " row " << r;
            // Blanks at either end are refused in every table, English included.
            EXPECT_EQ(t.rows[r], t.rows[r].trimmed()) << qPrintable(t.componentName) << " row " << r;
        }
    }
}

// German is offered: every text is translated except the few that read the
// same in German, and upper-case captions stay upper case.
TEST(LanguageTables, GermanIsCompleteAndKeepsUpperCaseCaptions) {
    const LanguageTable& en = table("TntListBoxEng");
    const LanguageTable& de = table("TntListBoxGerman");
    // The shipped rows whose German text equals the English one. The check goes both ways, so a
    // row translated later has to leave this set. Row 78 is listed because it is empty in both;
    // rows 2 to 4 are not reached, as the loop starts at 5.
    const QSet<int> sameInGerman = {
        2, 3, 4, 8, 12, 64, 78, 79, 80, 84, 107, 135, 166, 167, 194, 209, 216, 217, 241, 248,
    };
    // The program's own texts after the shipped rows: every one in German.
    for (int r = kLanguageRowCount; r < en.rowCount(); ++r)
        EXPECT_EQ(en.rows[r].isEmpty(), de.rows[r].isEmpty()) << "row " << r << ": " << qPrintable(en.rows[r]);
    for (int r = 5; r < kLanguageRowCount; ++r) {
        const bool same = de.rows[r] == en.rows[r];
        EXPECT_EQ(same, sameInGerman.contains(r))
            << "row " << r << ": " << qPrintable(en.rows[r]) << " / " << qPrintable(de.rows[r]);
        // A text without letters equals both its upper and its lower form, so the second half
        // keeps empty or purely numeric rows from counting as captions. "OK" passes both halves.
        const bool englishUpper = en.rows[r] == en.rows[r].toUpper() && en.rows[r] != en.rows[r].toLower();
        if (englishUpper) {
            EXPECT_EQ(de.rows[r], de.rows[r].toUpper()) << "row " << r;
        }
    }
}

TEST(LanguageTables, TextOfMissingRows) {
    const LanguageTable& en = table("TntListBoxEng");
    // A row past the end of the table (the later rows come in blocks, so
    // the first row after the shipped ones may be filled).
    const int pastEnd = en.rowCount();
    EXPECT_EQ(en.text(pastEnd), QStringLiteral("[%1]").arg(pastEnd));
    EXPECT_EQ(en.text(100000), QStringLiteral("[100000]"));
    EXPECT_EQ(en.text(-1), QStringLiteral("[???]"));
    EXPECT_EQ(en.text(INT_MIN), QStringLiteral("[???]"));
    EXPECT_EQ(en.text(253), QStringLiteral("Version update"));
    EXPECT_EQ(en.text(0), QString::fromUtf16(u"英文"));
    const LanguageTable empty;
    EXPECT_EQ(empty.text(0), QStringLiteral("[0]"));
}

TEST(LanguageTables, LanguageCodeOfAnyTag) {
    // Tags outside 0 to 4 give "EN" and not an empty code; the extreme values also catch a look-up
    // without a range check.
    const struct {
        int tag;
        const char* code;
    } cases[] = {{0, "EN"}, {1, "ZH-CN"}, {2, "ZH-TW"}, {3, "DE"}, {4, "JA"},
                 {-1, "EN"}, {5, "EN"}, {INT_MAX, "EN"}, {INT_MIN, "EN"}};
    for (const auto& c : cases)
        EXPECT_EQ(languageCode(c.tag), QLatin1String(c.code)) << c.tag;
}

TEST(TableText, ParsesRowsEscapesAndLineEnds) {
    // The byte order mark, the comment and the blank line give no rows. Only the first tab
    // separates number and text, so row 4 keeps its second one. The carriage return ending row 0
    // belongs to the line end and is dropped, while the escaped one in row 3 is kept. "\s" stands
    // for a blank, which makes blanks at the ends visible in the file.
    const QByteArray text =
        "\xEF\xBB\xBF# comment line\n"
        "0\tplain\r\n"
        "1\t\n"
        "\n"
        "2\t\\sleading and trailing\\s\n"
        "3\ttwo\\nlines \\\\ back\\tslash\\r\n"
        "4\tkeeps\ta literal tab and trailing space \n"
        "5\t\xE2\x80\xA6 \xE5\xAE\x8B";  // no final newline
    QString error;
    const auto rows = parseTableText(text, &error);
    ASSERT_TRUE(rows) << qPrintable(error);
    const QStringList expected = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("two\nlines \\ back\tslash\r"),
        QStringLiteral("keeps\ta literal tab and trailing space "),
        QString::fromUtf16(u"\u2026 宋"),
    };
    EXPECT_EQ(*rows, expected);
}

TEST(TableText, RowsLeftOutAreEmpty) {
    QString error;
    const auto rows = parseTableText("0\ta\n3\td\n4\te\n", &error);
    ASSERT_TRUE(rows) << qPrintable(error);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(*rows, (QStringList{QStringLiteral("a"), QString(), QString(), QStringLiteral("d"), QStringLiteral("e")}));
    // Rows missing at the start are filled as well, so "b" keeps index 1.
    const auto fromOne = parseTableText("1\tb\n", &error);
    ASSERT_TRUE(fromOne) << qPrintable(error);
    EXPECT_EQ(*fromOne, (QStringList{QString(), QStringLiteral("b")}));
}

TEST(TableText, RejectsMalformedText) {
    // The row named in a message is the next one allowed: after row 3 that is 4, so number 2 is
    // refused. "+0" is refused although common number parsers accept it. In the last case 0xC3
    // opens a two-byte character, but 0x28 cannot continue one.
    const struct {
        const char* name;
        QByteArray text;
        const char* errorPart;
    } cases[] = {
        {"repeat", "0\ta\n0\tb\n", "number 0 where row 1"},
        {"backwards", "0\ta\n3\tb\n2\tc\n", "number 2 where row 4"},
        {"too many rows", "5000\ta\n", "number 5000"},
        {"no tab", "0\ta\n1 b\n", "line 2"},
        {"no number", "\ta\n", "line 1"},
        {"signed number", "+0\ta\n", "number +0"},
        {"unknown escape", "0\ta\\x\n", "\\x"},
        {"cut-off escape", "0\ta\\\n", "backslash"},
        {"bad utf-8", "0\ta\xC3\x28\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseTableText(c.text, &error)) << c.name;
        // Only a part of the message is compared, so the rest of its wording may change.
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << c.name << ": " << qPrintable(error);
    }
}

TEST(TableText, FormatReadsBackExactly) {
    // Each row needs care when written: blanks at the ends, a backslash followed by n next to a
    // real line break, a leading tab, and a "#" that must not turn the line into a comment.
    const QStringList rows = {
        QString(),   QStringLiteral(" "),         QStringLiteral("  two  "),
        QStringLiteral("a\\nb"), QStringLiteral("line\nbreak\r\n"), QStringLiteral("\ttab"),
        QStringLiteral("#not a comment"), QString::fromUtf16(u"ＭＳ Ｐゴシック"),
    };
    const QByteArray text = formatTableText(rows);
    QString error;
    const auto back = parseTableText(text, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    // In the loop below a failed parse becomes an empty list, which cannot equal a filled table,
    // so it is reported as a mismatch.
    EXPECT_EQ(*back, rows);
    // Every built-in table survives the round trip too.
    for (const LanguageTable& t : builtInTables())
        EXPECT_EQ(parseTableText(formatTableText(t.rows)).value_or(QStringList()), t.rows);
}
