#include "devices/ini.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vx::devices {

namespace {

struct IniLines {
    std::vector<QByteArray> lines;  // without line ends
    QByteArray eol = "\n";
    bool finalEol = true;
};

bool loadLines(const std::string& file, IniLines& out) {
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray all = f.readAll();
    if (all.contains("\r\n")) out.eol = "\r\n";
    out.finalEol = all.isEmpty() || all.endsWith('\n');
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf('\n', start);
        qsizetype end = nl < 0 ? all.size() : nl;
        QByteArray line = all.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        out.lines.push_back(line);
        if (nl < 0) break;
        start = nl + 1;
    }
    return true;
}

// "[name]" → name (trimmed); not a section header → false.
bool sectionName(const QByteArray& line, QByteArray& name) {
    QByteArray t = line.trimmed();
    if (!t.startsWith('[')) return false;
    qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    name = t.mid(1, close - 1).trimmed();
    return true;
}

bool sameName(const QByteArray& a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromStdString(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// "key = value" → key and value (both trimmed). Comments are not key lines.
bool keyLine(const QByteArray& line, QByteArray& key, QByteArray& value) {
    QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || t.startsWith('[')) return false;
    qsizetype eq = t.indexOf('=');
    if (eq <= 0) return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

// Index of the section header line, -1 when absent.
int findSection(const IniLines& ini, const std::string& section) {
    QByteArray name;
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
        if (!ini.lines[i].trimmed().isEmpty()) last = int(i) + 1;
        if (keyLine(ini.lines[i], k, v) && sameName(k, key)) return int(i);
    }
    if (end) *end = last;
    return -1;
}

bool parseInt(const std::string& text, bool hex, int& out) {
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
        out = int(int32_t(uint32_t(v)));
        return true;
    }
    qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}

}  // namespace

std::string readIniText(const std::string& file, const std::string& section, const std::string& key,
                        bool* found) {
    if (found) *found = false;
    IniLines ini;
    if (!loadLines(file, ini)) return {};
    int header = findSection(ini, section);
    if (header < 0) return {};
    int line = findKey(ini, header, key, nullptr);
    if (line < 0) return {};
    QByteArray k, v;
    keyLine(ini.lines[size_t(line)], k, v);
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    if (found) *found = true;
    return v.toStdString();
}

bool writeIniText(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
    // A line break, a "=" in the key or a "]" in the section name would
    // make the written line mean something else when read back.
    auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value) || key.find('=') != std::string::npos ||
        section.find(']') != std::string::npos || QByteArray::fromStdString(key).trimmed().isEmpty())
        return false;
    IniLines ini;
    loadLines(file, ini);  // a missing file starts empty
    QByteArray entry = QByteArray::fromStdString(key).trimmed() + '=' + QByteArray::fromStdString(value);
    int header = findSection(ini, section);
    if (header < 0) {
        if (!ini.lines.empty() && !ini.lines.back().trimmed().isEmpty()) ini.lines.push_back({});
        ini.lines.push_back('[' + QByteArray::fromStdString(section).trimmed() + ']');
        ini.lines.push_back(entry);
    } else {
        int end = header + 1;
        int line = findKey(ini, header, key, &end);
        if (line >= 0)
            ini.lines[size_t(line)] = entry;
        else
            ini.lines.insert(ini.lines.begin() + end, entry);
    }
    QByteArray text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        if (i + 1 < ini.lines.size() || ini.finalEol) text += ini.eol;
    }
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

int readIniInt(const std::string& file, const std::string& section, const std::string& key, int def, bool hex) {
    if (!QFileInfo(QString::fromStdString(file)).isFile()) return def;
    std::string text = readIniText(file, section, key);
    if (QByteArray::fromStdString(text).trimmed().isEmpty()) {
        writeIniInt(file, section, key, def, hex);
        return def;
    }
    int v = 0;
    return parseInt(text, hex, v) ? v : def;
}

bool writeIniInt(const std::string& file, const std::string& section, const std::string& key, int value, bool hex) {
    std::string text = hex ? QStringLiteral("%1").arg(uint32_t(value), 4, 16, QLatin1Char('0')).toUpper().toStdString()
                           : std::to_string(value);
    return writeIniText(file, section, key, text);
}

}  // namespace vx::devices
