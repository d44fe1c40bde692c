// The language tables: every user-visible text of the configurator is a row
// number; the same row means the same text in every language.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace vx::lang {

// Windows character-set numbers. Each table carries one; the interface font
// is created with it.
enum Charset : int {
    kAnsiCharset = 0,
    kDefaultCharset = 1,
    kShiftJisCharset = 128,
    kGb2312Charset = 134,
    kChineseBig5Charset = 136,
    kEastEuropeCharset = 238,
};

// Language tags, as stored under "Language" in the main configuration.
enum LanguageTag : int {
    kTagEnglish = 0,
    kTagChineseSimplified = 1,
    kTagChineseTraditional = 2,
    kTagGerman = 3,
    kTagJapanese = 4,
};

// Rows every built-in table has had from the first release (0..253); the
// program's own later texts follow them.
inline constexpr int kLanguageRowCount = 254;
// No table has more rows than this.
inline constexpr int kMaxLanguageRows = 4096;

// Fixed rows at the start of every table.
inline constexpr int kRowChineseName = 0;   // the language's name in Chinese (shown nowhere)
inline constexpr int kRowOwnName = 1;       // the language's own name (language menu)
inline constexpr int kRowFontFile = 2;      // font file to install from "font/" (may be empty)
inline constexpr int kRowFontFace = 3;      // preferred interface font face
inline constexpr int kRowFontFaceAlt = 4;   // alternative interface font face

struct LanguageTable {
    QString componentName;  // "TntListBoxEng", "TntListBoxGerman", ...
    int tag = kTagEnglish;
    int charset = kDefaultCharset;
    bool offered = false;   // offered in the language menu
    QStringList rows;

    int rowCount() const { return int(rows.size()); }
    // The row's text; "[???]" for a negative row, "[<row>]" beyond the end.
    QString text(int row) const;
};

// The five built-in tables, in the order the system language is tested:
// English, Simplified Chinese, Traditional Chinese, Japanese, German.
const std::vector<LanguageTable>& builtInTables();
// The built-in table with that tag or component name; nullptr when none.
const LanguageTable* tableByTag(int tag);
const LanguageTable* tableByComponentName(QStringView name);

// "EN", "ZH-CN", "ZH-TW", "DE", "JA" for tags 0..4; "EN" for any other tag.
QString languageCode(int tag);

// The text form of a table (UTF-8, one row per line):
//   <row number><TAB><text>
// Row numbers count up from 0; a row left out is empty, as is "<n><TAB>".
// In the text, "\\" is a backslash, "\n" a line break, "\r" a carriage
// return, "\t" a tab and "\s" a space (for leading or trailing spaces that an
// editor might otherwise strip). Blank lines and lines starting with '#' are
// ignored. Returns the rows, or nullopt with a message in `error`.
std::optional<QStringList> parseTableText(QByteArrayView utf8, QString* error = nullptr);
// One row's text in the escaped form ParseTableText reads back.
QString escapeRowText(const QString& text);
// A whole table in the text form.
QByteArray formatTableText(const QStringList& rows);

}  // namespace vx::lang
