// Reports each application window that opens to the Veltrax configurator,
// which switches a mouse or keyboard profile bound to that program. Shared
// by both formats of the extension (see extension-*.js.in): it gets GNOME
// Shell's objects passed in and declares only `var`s, so the legacy
// importer, the ES-module wrapper and the tests can all take it in.
//
// The configurator's method: com.veltrax.Configurator
// /com/veltrax/Configurator com.veltrax.Configurator1.Windows
// WindowOpened(u pid, s appId). A configurator that does not run is not
// started for it, and its answers (refusals included) are not waited for.

var CONFIGURATOR_SERVICE = 'com.veltrax.Configurator';
var CONFIGURATOR_PATH = '/com/veltrax/Configurator';
var WINDOWS_INTERFACE = 'com.veltrax.Configurator1.Windows';
var CALL_TIMEOUT_MS = 5000;

// shell: {Gio, GLib, Meta, display (global.display), tracker
// (Shell.WindowTracker.get_default()), bus (Gio.DBus.session)}.
var WindowReporter = class {
    constructor(shell) {
        this._shell = shell;
        this._createdId = 0;
        // Windows created but not shown yet, each with its cleanup.
        this._waiting = new Map();
    }

    enable() {
        if (this._createdId)
            return;
        this._createdId = this._shell.display.connect('window-created',
            (display, window) => this._waitUntilShown(window));
    }

    disable() {
        if (this._createdId)
            this._shell.display.disconnect(this._createdId);
        this._createdId = 0;
        for (const forget of [...this._waiting.values()])
            forget();
        this._waiting.clear();
    }

    // A Wayland client names its application after its window exists, so
    // the report waits for the window to be shown (a window that never
    // shows is no window that opened).
    _waitUntilShown(window) {
        let shownId = 0;
        let unmanagedId = 0;
        const forget = () => {
            window.disconnect(shownId);
            if (unmanagedId)
                window.disconnect(unmanagedId);
            this._waiting.delete(window);
        };
        try {
            shownId = window.connect('shown', () => {
                forget();
                this._report(window);
            });
        } catch (e) {
            // A shell without the signal: report at once.
            this._report(window);
            return;
        }
        unmanagedId = window.connect('unmanaged', forget);
        this._waiting.set(window, forget);
    }

    _report(window) {
        const {Meta} = this._shell;
        // An application's own windows: not dialogs, menus or tooltips, and
        // not windows that belong to another one.
        if (window.get_window_type() !== Meta.WindowType.NORMAL || window.get_transient_for())
            return;
        const pid = window.get_pid();
        if (!(pid > 0))
            return;
        const {Gio, GLib} = this._shell;
        this._shell.bus.call(CONFIGURATOR_SERVICE, CONFIGURATOR_PATH, WINDOWS_INTERFACE, 'WindowOpened',
            new GLib.Variant('(us)', [pid, this._appIdOf(window)]), null,
            Gio.DBusCallFlags.NO_AUTO_START, CALL_TIMEOUT_MS, null,
            (bus, result) => {
                try {
                    bus.call_finish(result);
                } catch (e) {
                    // The configurator does not run, or did not want it.
                }
            });
    }

    // The sandboxed app id (Flatpak, Snap) where there is one, else the
    // desktop id GNOME Shell matched the window to, the GTK application id
    // or the window class.
    _appIdOf(window) {
        const sandboxed = typeof window.get_sandboxed_app_id === 'function'
            ? window.get_sandboxed_app_id() : null;
        if (sandboxed)
            return sandboxed;
        const app = this._shell.tracker.get_window_app(window);
        const desktopId = app ? app.get_id() : null;
        if (desktopId && !desktopId.startsWith('window:'))
            return desktopId;
        return window.get_gtk_application_id() || window.get_wm_class() || '';
    }
};
