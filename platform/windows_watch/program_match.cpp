#include "platform/windows_watch/program_match.h"

#include <QFileInfo>

namespace vx::platform {

BoundProgram describeBoundProgram(const QString& path, const std::function<QString(const QString&)>& canonicalize) {
    BoundProgram b;
    b.path = path;
    if (path.isEmpty()) return b;
    b.canonicalPath = canonicalize ? canonicalize(path) : QFileInfo(path).canonicalFilePath();
    b.sandbox = sandboxOfProgramPath(path);
    // A link into an installed Flatpak app (exports/bin/<id> itself leads to
    // <installation>/app/<id>/...).
    if (!b.sandbox.isValid() && !b.canonicalPath.isEmpty()) b.sandbox = sandboxOfProgramPath(b.canonicalPath);
    return b;
}

bool programMatches(const BoundProgram& bound, const OpenedWindow& window) {
    if (bound.path.isEmpty()) return false;
    const QString& exe = window.executablePath;
    if (!exe.isEmpty()) {
        if (bound.path.compare(exe, Qt::CaseInsensitive) == 0) return true;
        // Through links, but not to a sandbox launcher: every Snap launcher
        // leads to /usr/bin/snap, and that says nothing about the app.
        if (!bound.canonicalPath.isEmpty() && !isSandboxLauncher(bound.canonicalPath) &&
            bound.canonicalPath.compare(exe, Qt::CaseInsensitive) == 0)
            return true;
    }
    return bound.sandbox.isValid() && bound.sandbox == window.sandbox;
}

}  // namespace vx::platform
