#include "devices/record_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace vx::devices {

std::optional<std::vector<uint8_t>> readExactFile(const std::string& path, size_t size) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte more than wanted tells an over-long file apart, whatever the
    // file system reports as its size.
    std::vector<uint8_t> buf(size + 1);
    qint64 got = 0;
    while (got < qint64(buf.size())) {
        qint64 n = f.read(reinterpret_cast<char*>(buf.data()) + got, qint64(buf.size()) - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    if (got != qint64(size)) return std::nullopt;
    buf.resize(size);
    return buf;
}

bool writeFileAtomic(const std::string& path, const uint8_t* data, size_t size) {
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();  // flushes to disk, then renames over the target
}

bool makeFolder(const std::string& folder) {
    if (folder.empty()) return true;
    return QDir().mkpath(QString::fromStdString(folder));
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace vx::devices
