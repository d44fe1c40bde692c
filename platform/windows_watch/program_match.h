// Does a window that opened belong to the program a profile is bound to?
//
// The bound path and the window's executable are compared ignoring case.
// Symbolic links count: a path bound through a link matches the program it
// leads to (the kernel names a running executable by its resolved path).
// Sandboxed programs run from paths that say nothing about them (/app/...
// inside a Flatpak), so there the application id decides: a path bound to
// Flatpak's or Snap's launcher of an app matches the windows of that app.
#pragma once

#include "platform/windows_watch/process_identity.h"
#include "platform/windows_watch/window_watcher.h"

#include <QString>

#include <functional>

namespace vx::platform {

// A program path as a profile stores it, with what it resolves to.
struct BoundProgram {
    QString path;
    QString canonicalPath;  // symbolic links resolved; empty when the file does not exist
    SandboxId sandbox;      // the app it launches, for Flatpak's and Snap's launchers
};

// Resolves links with `canonicalize` (the file system's by default; tests
// pass a table).
BoundProgram describeBoundProgram(const QString& path,
                                  const std::function<QString(const QString&)>& canonicalize = {});

bool programMatches(const BoundProgram& bound, const OpenedWindow& window);

}  // namespace vx::platform
