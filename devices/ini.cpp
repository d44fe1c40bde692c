/*
 * Reads and writes single values of small ini files, treating the file as a list of lines. Each
 * call loads the file afresh, looks for the section header and then for the key below it; nothing
 * is kept between calls. A write changes or adds one entry and hands the whole text to
 * writeFileAtomic, so comments, order and unknown lines survive. The integer functions sit on the
 * text ones, and reading an integer can itself write the file.
 */
#include "devices/ini.h"

#include "devices/record_file.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vx::devices {

namespace {

struct IniLines {
    std::vector<QByteArray> lines;  // without line ends
    // Used for a file that does not exist yet or holds no CRLF.
    QByteArray eol = "\n";
    bool finalEol = true;
};

enum class LoadStatus { Ok, Missing, Unreadable };

LoadStatus loadLines(const std::string& file, IniLines& out, std::string* reason = nullptr) {
    bool missing = false;
    std::string why;
    auto bytes = readSmallFile(file, kMaxIniFileSize, &missing, &why);
    if (!bytes) {
        // A reason starting with "longer" has no subject of its own, so one is put in front.
        if (reason) *reason = why.rfind("longer", 0) == 0 ? "the file is " + why : why;
        return missing ? LoadStatus::Missing : LoadStatus::Unreadable;
    }
    QByteArray all(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    // One CRLF anywhere decides for the whole file: a file with mixed line ends is written back
    // with CRLF throughout.
    if (all.contains("\r\n")) out.eol = "\r\n";
    out.finalEol = all.isEmpty() || all.endsWith('\n');
    qsizetype start = 0;
    // "a\nb" and "a\nb\n" both give two lines; only finalEol tells them apart, and no empty last
    // line is added for the second.
    while (start < all.size()) {
        qsizetype nl = all.indexOf('\n', start);
        qsizetype end = nl < 0 ? all.size() : nl;
        QByteArray line = all.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        out.lines.push_back(line);
        if (nl < 0) break;
        start = nl + 1;
    }
    return LoadStatus::Ok;
}

// "[name]" → name (trimmed); not a section header → false.
bool sectionName(const QByteArray& line, QByteArray& name) {
    QByteArray t = line.trimmed();
    if (!t.startsWith('[')) return false;
    qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    // Text after the bracket is ignored: "[ab] x" has its bracket at index 3 and yields "ab".
    name = t.mid(1, close - 1).trimmed();
    return true;
}

bool sameName(const QByteArray& a, const std::string& b) {
    // Only b is trimmed here, because a comes already trimmed from sectionName or keyLine.
    return QString::fromUtf8(a).compare(QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// "key = value" → key and value (both trimmed). Comments are not key lines.
bool keyLine(const QByteArray& line, QByteArray& key, QByteArray& value) {
    QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || t.startsWith('[')) return false;
    qsizetype eq = t.indexOf('=');
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c"; a line starting with
    // "=" has no key.
    if (eq <= 0) return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

// Index of the section header line, -1 when absent.
int findSection(const IniLines& ini, const std::string& section) {
    QByteArray name;
    // The first matching header wins; keys under a later section of the same name are not found.
    for (size_t i = 0; i < ini.lines.size(); ++i)
        if (sectionName(ini.lines[i], name) && sameName(name, section)) return int(i);
    return -1;
}

// Index of the key line inside the section starting at `header`, -1 when absent.
// `end` receives the index just past the section's last non-blank line.
int findKey(const IniLines& ini, int header, const std::string& key, int* end) {
    QByteArray k, v, name;
    int last = header + 1;
    for (size_t i = size_t(header) + 1; i < ini.lines.size(); ++i) {
        if (sectionName(ini.lines[i], name)) break;
        // Blank lines before the next header do not move the insertion point. With the header at
        // 0, "a=1" at 1, a blank at 2 and "[B]" at 3, last is 2, so a new key joins its section
        // above the blank.
        if (!ini.lines[i].trimmed().isEmpty()) last = int(i) + 1;
        if (keyLine(ini.lines[i], k, v) && sameName(k, key)) return int(i);
    }
    // Set only when the key is absent; on a hit the caller's value stays as it was.
    if (end) *end = last;
    return -1;
}

}  // namespace

bool parseIniInt(const std::string& text, bool hex, int& out) {
    QString t = QString::fromStdString(text).trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    if (hex) {
        // The text is taken as if "0x" were written before it, so it must
        // be hexadecimal digits only; up to 32 bits, read as a signed value.
        for (QChar c : t)
            if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return false;
        qulonglong v = t.toULongLong(&ok, 16);
        if (!ok || v > std::numeric_limits<uint32_t>::max()) return false;
        // "FFFFFFFF" fits 32 bits and becomes -1, matching what writeIniInt writes for -1.
        out = int(int32_t(uint32_t(v)));
        return true;
    }
    qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}

IniRead readIniTextChecked(const std::string& file, const std::string& section, const std::string& key, bool* found,
                           std::string* reason) {
    // Cleared first so that every early return reports the key as not found; status Ok with found
    // false means the file was read but lacks the section or key.
    if (found) *found = false;
    IniRead r;
    IniLines ini;
    const LoadStatus st = loadLines(file, ini, reason);
    if (st != LoadStatus::Ok) {
        r.status = st == LoadStatus::Missing ? IniRead::Missing : IniRead::Unreadable;
        return r;
    }
    r.status = IniRead::Ok;
    int header = findSection(ini, section);
    if (header < 0) return r;
    int line = findKey(ini, header, key, nullptr);
    if (line < 0) return r;
    QByteArray k, v;
    keyLine(ini.lines[size_t(line)], k, v);
    // One outer pair of quotes is removed, which lets a value keep blanks at its ends. The size
    // check stops a lone quote from counting as both.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    if (found) *found = true;
    r.text = v.toStdString();
    return r;
}

std::string readIniText(const std::string& file, const std::string& section, const std::string& key,
                        bool* found) {
    return readIniTextChecked(file, section, key, found, nullptr).text;
}

bool writeIniText(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value, std::string* reason) {
    // A line break, a "=" in the key or a "]" in the section name would
    // make the written line mean something else when read back.
    auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value) || key.find('=') != std::string::npos ||
        section.find(']') != std::string::npos || QByteArray::fromStdString(key).trimmed().isEmpty()) {
        if (reason) *reason = "the key or value cannot be written as one line";
        return false;
    }
    IniLines ini;
    // A missing file starts empty; one that cannot be read is not replaced.
    if (loadLines(file, ini, reason) == LoadStatus::Unreadable) return false;
    QByteArray entry = QByteArray::fromStdString(key).trimmed() + '=' + QByteArray::fromStdString(value);
    int header = findSection(ini, section);
    if (header < 0) {
        // A blank line sets the new section off from existing text, unless the file is empty or
        // already ends with one.
        if (!ini.lines.empty() && !ini.lines.back().trimmed().isEmpty()) ini.lines.push_back({});
        ini.lines.push_back('[' + QByteArray::fromStdString(section).trimmed() + ']');
        ini.lines.push_back(entry);
    } else {
        int end = header + 1;
        // A hit replaces the whole line, including the spacing and letter case of the old key;
        // otherwise end says where to insert.
        int line = findKey(ini, header, key, &end);
        if (line >= 0)
            ini.lines[size_t(line)] = entry;
        else
            ini.lines.insert(ini.lines.begin() + end, entry);
    }
    QByteArray text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        // The last line gets a line end only if the loaded file had one, or was empty or missing.
        if (i + 1 < ini.lines.size() || ini.finalEol) text += ini.eol;
    }
    return writeFileAtomic(file, reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size()), reason);
}

int readIniInt(const std::string& file, const std::string& section, const std::string& key, int def, bool hex) {
    bool found = false;
    const IniRead r = readIniTextChecked(file, section, key, &found, nullptr);
    if (r.status != IniRead::Ok) return def;
    const std::string& text = r.text;
    // An absent section or key also arrives here as empty text, so the default is written into a
    // readable file. A missing or unreadable file was left alone above, and text that does not
    // parse gives def without a write.
    if (QByteArray::fromStdString(text).trimmed().isEmpty()) {
        writeIniInt(file, section, key, def, hex);
        return def;
    }
    int v = 0;
    return parseIniInt(text, hex, v) ? v : def;
}

bool writeIniInt(const std::string& file, const std::string& section, const std::string& key, int value, bool hex) {
    // Hex is padded to at least four digits: 10 becomes "000A". The unsigned cast writes negative
    // values as their 32-bit pattern, without a sign that parseIniInt would reject.
    std::string text = hex ? QStringLiteral("%1").arg(uint32_t(value), 4, 16, QLatin1Char('0')).toUpper().toStdString()
                           : std::to_string(value);
    return writeIniText(file, section, key, text);
}

}  // namespace vx::devices
