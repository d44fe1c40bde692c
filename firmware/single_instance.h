// One running copy of an updater program: a lock file named after the
// program's instance name in the user's runtime folder. A copy that finds
// the lock held by a running process ends quietly; a lock left by a copy
// that crashed is taken over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vx::firmware {

class SingleInstance {
public:
    // `name`, e.g. "Brisca Halvard-Fennic Firmware Update Semaphore";
    // `folder`: where the lock lives (empty: the runtime folder).
    explicit SingleInstance(const QString& name, const QString& folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only copy.
    bool first() const { return first_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool first_ = false;
};

}  // namespace vx::firmware
