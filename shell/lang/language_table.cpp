/*
 * Turns the embedded language texts into tables of rows and converts between rows and their text
 * form. builtInTables parses the embedded texts on its first call, and the lookups by tag and
 * component name search its result. parseTableText accepts a text as a whole or not at all; a
 * built-in table whose text fails stays in the list without its texts. formatTableText writes the
 * form that parseTableText reads.
 */
#include "shell/lang/language_table.h"

#include <algorithm>

#include "shell/lang/embedded_tables.h"

#include <QStringDecoder>
#include <QtDebug>

#include <cstring>

namespace vx::lang {

QString LanguageTable::text(int row) const {
    if (row < 0)
        return QStringLiteral("[???]");
    if (row >= rowCount())
        return QStringLiteral("[%1]").arg(row);
    return rows.at(row);
}

namespace {

struct TableInfo {
    const char* fileName;
    const char* componentName;
    int tag;
    int charset;
    bool offered;
};

// Order matters: it is the order in which the system language is tested.
constexpr TableInfo kTableInfo[] = {
    {"en", "TntListBoxEng", kTagEnglish, kAnsiCharset, true},
    {"zh_CN", "TntListBoxChS", kTagChineseSimplified, kGb2312Charset, false},
    {"zh_TW", "TntListBoxChT", kTagChineseTraditional, kChineseBig5Charset, false},
    {"ja", "TntListBoxJapanese", kTagJapanese, kShiftJisCharset, false},
    {"de", "TntListBoxGerman", kTagGerman, kEastEuropeCharset, true},
};

std::vector<LanguageTable> loadBuiltInTables() {
    std::vector<LanguageTable> tables;
    // The result follows kTableInfo, not the order of the embedded files, and each entry yields a
    // table even when its file is absent. builtIn() in languages.cpp relies on this when it
    // dereferences a lookup by tag unchecked.
    for (const TableInfo& info : kTableInfo) {
        LanguageTable table;
        table.componentName = QString::fromLatin1(info.componentName);
        table.tag = info.tag;
        table.charset = info.charset;
        table.offered = info.offered;
        bool found = false;
        for (int i = 0; i < detail::kEmbeddedTableCount; ++i) {
            const detail::EmbeddedTable& e = detail::kEmbeddedTables[i];
            if (std::strcmp(e.name, info.fileName) != 0)
                continue;
            found = true;
            QString error;
            auto rows = parseTableText(
                QByteArrayView(reinterpret_cast<const char*>(e.data), qsizetype(e.size)), &error);
            if (rows)
                table.rows = std::move(*rows);
            else
                qCritical("language table %s: %s", info.fileName, qPrintable(error));
        }
        if (!found)
            qCritical("language table %s is not built in", info.fileName);
        tables.push_back(std::move(table));
    }
    // Every table answers every row: a row some table does not reach is empty
    // there (the caller falls back to nothing rather than to "[row]").
    qsizetype longest = 0;
    for (const LanguageTable& t : tables)
        longest = std::max(longest, t.rows.size());
    // Padding needs the longest length of all tables first: with lengths 254 and 260, the shorter
    // table gains six empty rows.
    for (LanguageTable& t : tables)
        while (t.rows.size() < longest)
            t.rows.append(QString());
    return tables;
}

// Decodes one row's escaped text; false on an unknown or cut-off escape.
bool unescapeRow(QStringView in, QString* out, QString* error) {
    out->clear();
    out->reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != u'\\') {
            out->append(c);
            continue;
        }
        if (i + 1 >= in.size()) {
            *error = QStringLiteral("backslash at the end of the text");
            return false;
        }
        // Steps over the escaped character as well, so two backslashes followed by an n give one
        // backslash and a plain n, not a line break.
        const QChar e = in[++i];
        switch (e.unicode()) {
        case u'\\': out->append(u'\\'); break;
        case u'n': out->append(u'\n'); break;
        case u'r': out->append(u'\r'); break;
        case u't': out->append(u'\t'); break;
        case u's': out->append(u' '); break;
        default:
            *error = QStringLiteral("unknown escape \\%1").arg(e);
            return false;
        }
    }
    return true;
}

}  // namespace

const std::vector<LanguageTable>& builtInTables() {
    // Built once on first use and never changed afterwards, so callers may keep pointers to the
    // tables and their rows.
    static const std::vector<LanguageTable> tables = loadBuiltInTables();
    return tables;
}

const LanguageTable* tableByTag(int tag) {
    for (const LanguageTable& t : builtInTables())
        if (t.tag == tag)
            return &t;
    return nullptr;
}

const LanguageTable* tableByComponentName(QStringView name) {
    for (const LanguageTable& t : builtInTables())
        if (t.componentName == name)
            return &t;
    return nullptr;
}

QString languageCode(int tag) {
    // Indexed by tag value, which is not the order of kTableInfo: here German is 3 and Japanese 4.
    static const char* const kCodes[] = {"EN", "ZH-CN", "ZH-TW", "DE", "JA"};
    if (tag < 0 || tag >= int(std::size(kCodes)))
        tag = 0;
    return QString::fromLatin1(kCodes[tag]);
}

std::optional<QStringList> parseTableText(QByteArrayView utf8, QString* error) {
    QString localError;
    // Lets the code below write its message without testing for a null `error` each time.
    QString& err = error ? *error : localError;
    err.clear();

    // The default flags drop a leading byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts lazily: assigning to a QString runs it, so hasError can be asked only
    // afterwards.
    const QString text = decoder(utf8);
    if (decoder.hasError()) {
        err = QStringLiteral("the text is not valid UTF-8");
        return std::nullopt;
    }

    QStringList rows;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        const qsizetype tab = line.indexOf(u'\t');
        // Index 0 means the row number is missing, and -1 means the line has no tab.
        if (tab <= 0) {
            err = where + QStringLiteral("expected a row number and a tab");
            return std::nullopt;
        }
        const QStringView number = line.left(tab);
        // toInt alone would also take a sign or surrounding spaces, so "+5" is ruled out here;
        // `ok` still catches numbers too large for an int.
        bool digitsOnly = true;
        for (QChar c : number)
            digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
        bool ok = false;
        const int row = digitsOnly ? number.toInt(&ok) : -1;
        // Rows count up; a row left out between two others is empty (so
        // texts added on different branches can take separate blocks).
        if (!ok || row < rows.size() || row > kMaxLanguageRows) {
            err = where + QStringLiteral("row number %1 where row %2 or a later one was expected")
                              .arg(number.toString())
                              .arg(rows.size());
            return std::nullopt;
        }
        // The check above ensures that `row` is not below rows.size(), so a repeated number has
        // already failed. With 3 rows read and row 5 next, rows 3 and 4 become empty and the text
        // lands at index 5.
        while (rows.size() < row)
            rows.append(QString());
        QString value;
        QString escapeError;
        // Only the first tab separates; any later raw tab belongs to the text and is kept.
        if (!unescapeRow(line.mid(tab + 1), &value, &escapeError)) {
            err = where + escapeError;
            return std::nullopt;
        }
        rows.append(std::move(value));
    }
    return rows;
}

// Backslashes are doubled so that unescapeRow returns the same text. For example, a space, "a b"
// and a space become "\sa b\s", the inner space staying plain.
QString escapeRowText(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u' ':
            // Spaces at either end are written escaped so they survive editors.
            if (i == 0 || i == text.size() - 1)
                out += QLatin1String("\\s");
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

QByteArray formatTableText(const QStringList& rows) {
    QString out;
    // Empty rows are written too, as a number and a tab, so trailing ones are not lost when the
    // text is parsed again.
    for (qsizetype i = 0; i < rows.size(); ++i)
        out += QString::number(i) + u'\t' + escapeRowText(rows[i]) + u'\n';
    return out.toUtf8();
}

}  // namespace vx::lang
