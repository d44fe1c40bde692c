// The INI reader of skin files. Section and key names match without regard
// to case; entries keep their file order. Values are trimmed of surrounding
// blanks and of one pair of enclosing double quotes. Lines starting with ';'
// or '#' are comments. A section that appears more than once contributes its
// entries in file order; for a key that appears more than once, Value() gives
// the first. Text is read as UTF-8 (a leading byte-order mark is skipped);
// a file that is not valid UTF-8 is read as Latin-1.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace vx::skin {

class SkinIni {
public:
    struct Entry {
        QString key;
        QString value;
    };

    // False when the file does not exist or cannot be read (or is larger
    // than kMaxIniBytes); the reader is then empty.
    bool load(const QString& path);
    void parse(const QByteArray& text);

    bool hasSection(const QString& section) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    std::vector<Entry> entries(const QString& section) const;
    QStringList sections() const;

    static constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

private:
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    // The index of a section in sections_, by its case-folded name.
    const Section* find(const QString& section) const;
    std::vector<Section> sections_;
    QHash<QString, size_t> index_;
};

}  // namespace vx::skin
