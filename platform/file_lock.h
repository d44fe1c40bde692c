// An exclusive lock on a file, held for as long as the object lives (or
// until release). flock(2): the kernel drops it when the process ends, so a
// crash leaves nothing stale, and two opens of the same file conflict even
// inside one process. Every lock of the suite is one of these: a program's
// single instance, the lock that lets one program at a time drive the
// devices, and the lock of an emulator state folder.
#pragma once

#include <QString>

namespace vx::platform {

class FileLock {
public:
    enum class Result {
        Taken,          // this object holds the lock now
        HeldElsewhere,  // another open of the file holds it
        Unusable,       // the file cannot be created or opened
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the folder and the file (mode 0600) when missing and takes the
    // lock without waiting. Taking a lock already held by this object
    // answers Taken.
    Result acquire(const QString& path);
    bool held() const { return fd_ >= 0; }
    const QString& path() const { return path_; }
    void release();

    // Whether some open of the file holds the lock now. False when the file
    // does not exist or cannot be opened.
    static bool heldByAnyone(const QString& path);

private:
    int fd_ = -1;
    QString path_;
};

}  // namespace vx::platform
