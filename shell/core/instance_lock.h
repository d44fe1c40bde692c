// The per-user lock a running configurator holds for its whole life (the
// kernel releases it when the process dies). Programs that must not drive a
// device while a configurator runs check it here; QtCore only, so headless
// tools can use it.
#pragma once

#include <QString>

namespace vx::shell {

// Where the lock file lives: $XDG_RUNTIME_DIR/veltrax-configurator.lock when
// XDG_RUNTIME_DIR is set and absolute (one lock per user session), else
// ".configurator.lock" in the configuration folder.
QString instanceLockPath(const QString& configFolder);

// Whether some process holds the lock at `lockPath` now. False when the file
// does not exist or cannot be opened.
bool instanceLockHeld(const QString& lockPath);

}  // namespace vx::shell
