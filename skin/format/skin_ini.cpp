/*
 * Turns INI text into an ordered list of sections and answers look-ups from it. load() reads the
 * file and hands its bytes to parse(), which decodes them, splits them into lines and fills
 * sections_ along with index_, the map from case-folded name to position. Look-ups by section name
 * go through find(), while sections() walks the list itself. The two containers must be cleared
 * and filled together, since a position from index_ is used without a bounds check.
 */
#include "skin/format/skin_ini.h"

#include <QFile>
#include <QStringDecoder>

namespace vx::skin {

bool SkinIni::load(const QString& path) {
    sections_.clear();
    index_.clear();
    QString local = path;
    local.replace(u'\\', u'/');
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (file.size() > kMaxIniBytes) return false;
    parse(file.readAll());
    return true;
}

namespace {

QString decode(const QByteArray& text) {
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) s = QString::fromLatin1(bytes);
    return s;
}

QString trimValue(QString v) {
    v = v.trimmed();
    // The length check keeps a lone quote character as it is, which would otherwise match as both
    // first and last. Blanks inside the quotes survive, because trimming comes first.
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

void SkinIni::parse(const QByteArray& text) {
    sections_.clear();
    index_.clear();
    const QString all = decode(text);
    Section* current = nullptr;
    qsizetype start = 0;
    // With <= the text after the last newline is handled too: for "a\nb" (size 3) start goes 0, 2,
    // 4.
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0) end = all.size();
        QStringView line = QStringView(all).mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            // One hash look-up per header: a file of many sections loads in
            // linear time.
            const QString folded = name.toCaseFolded();
            auto it = index_.constFind(folded);
            if (it == index_.constEnd()) {
                it = index_.insert(folded, sections_.size());
                sections_.push_back(Section{name, {}});
            }
            // Taken anew at each header, because push_back may move the sections and leave an
            // older pointer dangling.
            current = &sections_[*it];
            continue;
        }
        if (!current) continue;
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        current->entries.push_back(Entry{line.left(eq).trimmed().toString(), trimValue(line.mid(eq + 1).toString())});
    }
}

const SkinIni::Section* SkinIni::find(const QString& section) const {
    auto it = index_.constFind(section.toCaseFolded());
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

bool SkinIni::hasSection(const QString& section) const { return find(section) != nullptr; }

QString SkinIni::value(const QString& section, const QString& key, const QString& fallback) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return fallback;
}

std::vector<SkinIni::Entry> SkinIni::entries(const QString& section) const {
    if (const Section* s = find(section)) return s->entries;
    return {};
}

QStringList SkinIni::sections() const {
    QStringList out;
    for (const Section& s : sections_) out << s.name;
    return out;
}

}  // namespace vx::skin
