/*
 * Holds a lock file for as long as the object lives, so a second copy can tell that it is not the
 * first.
 */
#include "firmware/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace vx::firmware {

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString file = name;
    // A '/' would be taken as a folder separator in the path.
    file.replace('/', '_');
    lock_ = std::make_unique<QLockFile>(QDir(dir).filePath(file + ".lock"));
    lock_->setStaleLockTime(0);   // only a lock of a running process counts
    first_ = lock_->tryLock(0);
}

SingleInstance::~SingleInstance() {
    if (first_) lock_->unlock();
}

}  // namespace vx::firmware
