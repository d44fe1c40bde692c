// KWin script: reports each application window that opens to the Veltrax
// configurator, which switches a mouse or keyboard profile bound to that
// program. The configurator loads it through KWin's scripting interface
// (org.kde.KWin /Scripting loadScript, start).
//
// The configurator's method: com.veltrax.Configurator
// /com/veltrax/Configurator com.veltrax.Configurator1.Windows
// WindowOpened(pid, appId). KWin passes the pid as a JavaScript number
// (an int32 on the bus); the configurator takes that form too.

var configuratorService = "com.veltrax.Configurator";
var configuratorPath = "/com/veltrax/Configurator";
var windowsInterface = "com.veltrax.Configurator1.Windows";

// The desktop file name (a Flatpak's app id for sandboxed programs), else
// the window class where KWin gives it as text (Plasma 6).
function appIdOf(window) {
    if (window.desktopFileName)
        return String(window.desktopFileName);
    if (typeof window.resourceClass === "string")
        return window.resourceClass;
    return "";
}

function reportWindow(window) {
    // An application's own windows: not dialogs, menus or panels, and not
    // windows that belong to another one.
    if (!window || !window.normalWindow || window.transient)
        return;
    var pid = window.pid;
    if (!(pid > 0))
        return;
    callDBus(configuratorService, configuratorPath, windowsInterface, "WindowOpened", pid, appIdOf(window));
}

if (workspace.windowAdded)
    workspace.windowAdded.connect(reportWindow);   // Plasma 6
else
    workspace.clientAdded.connect(reportWindow);   // Plasma 5
