// Runs our desktop-side code outside its desktop, for the window-watcher
// tests: the GNOME Shell reporter and the KWin script, each against fakes
// of the shell's or KWin's objects, on the session bus the test gives
// (DBUS_SESSION_BUS_ADDRESS). The fake owns the desktop's bus name, so the
// configurator takes its reports as the desktop's.
//
//   gjs desktop_harness.js gnome <folder of window_reporter.js>
//   gjs desktop_harness.js kwin6|kwin5
//   gjs desktop_harness.js parse <file>
//
// After the windows of its scenario it reports one more window with the
// app id "end", so the test knows that nothing else is coming.

const {Gio, GLib} = imports.gi;

// Gio.DBus.session connects on first use; the parse mode has no bus.
let bus = null;
const loop = new GLib.MainLoop(null, false);
const ownPid = Gio.Credentials.new().get_unix_pid();

function fail(message) {
    printerr(message);
    imports.system.exit(1);
}

// A GObject-like signal source: connect, disconnect, emit.
class Signals {
    constructor() {
        this._handlers = new Map();
        this._next = 1;
    }

    connect(name, handler) {
        const id = this._next++;
        this._handlers.set(id, {name, handler});
        return id;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`no handler ${id}`);
    }

    emit(name, ...args) {
        for (const {name: n, handler} of [...this._handlers.values()]) {
            if (n === name)
                handler(this, ...args);
        }
    }

    get connectedCount() {
        return this._handlers.size;
    }
}

function ownName(name, then) {
    bus.own_name(name, Gio.BusNameOwnerFlags.NONE, then, () => fail(`lost ${name}`));
}

function reportEnd() {
    bus.call('com.veltrax.Configurator', '/com/veltrax/Configurator', 'com.veltrax.Configurator1.Windows',
        'WindowOpened', new GLib.Variant('(us)', [ownPid, 'end']), null, Gio.DBusCallFlags.NONE, -1, null,
        (b, result) => {
            try {
                b.call_finish(result);
            } catch (e) {
                fail(`the end marker was refused: ${e.message}`);
            }
            loop.quit();
        });
}

// --- GNOME Shell --------------------------------------------------------

const Meta = {WindowType: {NORMAL: 0, DIALOG: 3}};

class FakeMetaWindow extends Signals {
    constructor(props) {
        super();
        this.props = Object.assign({type: Meta.WindowType.NORMAL, transientFor: null, pid: ownPid,
            sandboxedAppId: null, gtkAppId: null, wmClass: null, trackerAppId: null}, props);
    }

    get_window_type() {
        return this.props.type;
    }

    get_transient_for() {
        return this.props.transientFor;
    }

    get_pid() {
        return this.props.pid;
    }

    get_sandboxed_app_id() {
        return this.props.sandboxedAppId;
    }

    get_gtk_application_id() {
        return this.props.gtkAppId;
    }

    get_wm_class() {
        return this.props.wmClass;
    }
}

const tracker = {
    get_window_app(window) {
        const id = window.props.trackerAppId;
        return id ? {get_id: () => id} : null;
    },
};

function runGnome(reporterFolder) {
    imports.searchPath.unshift(reporterFolder);
    const {WindowReporter} = imports.window_reporter;
    const display = new Signals();
    const reporter = new WindowReporter({Gio, GLib, Meta, display, tracker, bus});
    reporter.enable();

    const open = (props, shown = true) => {
        const w = new FakeMetaWindow(props);
        display.emit('window-created', w);
        if (shown)
            w.emit('shown');
        return w;
    };
    // Not reported: a dialog, a window of another one, one never shown,
    // one that went away unshown, one without a pid.
    open({type: Meta.WindowType.DIALOG, trackerAppId: 'org.example.Dialog.desktop'});
    open({transientFor: new FakeMetaWindow({}), trackerAppId: 'org.example.Transient.desktop'});
    const hidden = open({trackerAppId: 'org.example.Hidden.desktop'}, false);
    const gone = open({trackerAppId: 'org.example.Gone.desktop'}, false);
    gone.emit('unmanaged');
    if (gone.connectedCount !== 0)
        fail('a window that went away is still watched');
    open({pid: 0, trackerAppId: 'org.example.NoPid.desktop'});
    // Reported, in this order.
    open({trackerAppId: 'org.example.Game.desktop', gtkAppId: 'org.example.GtkId'});
    open({sandboxedAppId: 'org.example.Sandboxed', trackerAppId: 'org.example.Sandboxed.desktop'});
    open({trackerAppId: 'window:7', gtkAppId: 'org.example.GtkId'});
    open({trackerAppId: 'window:8', wmClass: 'game-class'});
    // After disable(): nothing, and nothing left connected.
    reporter.disable();
    if (display.connectedCount !== 0 || hidden.connectedCount !== 0)
        fail('disable() left handlers connected');
    open({trackerAppId: 'org.example.AfterDisable.desktop'});
    reportEnd();
}

// --- KWin ---------------------------------------------------------------

const ScriptingInterface = `
<node>
  <interface name="org.kde.kwin.Scripting">
    <method name="unloadScript"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="loadScript"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="i" direction="out"/></method>
    <method name="start"/>
  </interface>
</node>`;

// KWin hands JavaScript values to D-Bus the way QJSValue::toVariant does:
// whole numbers as int32, other numbers as double.
function variantType(value) {
    if (typeof value === 'string')
        return 's';
    if (typeof value === 'boolean')
        return 'b';
    if (Number.isInteger(value) && value >= -2147483648 && value <= 2147483647)
        return 'i';
    return 'd';
}

function callDBus(service, path, iface, method, ...args) {
    const callback = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    const signature = `(${args.map(variantType).join('')})`;
    bus.call(service, path, iface, method, new GLib.Variant(signature, args), null, Gio.DBusCallFlags.NONE, -1,
        null, (b, result) => {
            try {
                const reply = b.call_finish(result);
                if (callback)
                    callback(...reply.deepUnpack());
            } catch (e) {
                // KWin drops failed calls without a callback.
            }
        });
}

function runKWin(plasma) {
    let script = null;
    const scripting = Gio.DBusExportedObject.wrapJSObject(ScriptingInterface, {
        unloadScript(name) {
            return false;
        },
        loadScript(path, name) {
            if (name !== 'veltrax-window-reports-configurator')
                fail(`loaded as ${name}`);
            script = path;
            return 0;
        },
        start() {
            // Run it as KWin does, once start() has answered.
            GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
                runScript(plasma, script);
                return GLib.SOURCE_REMOVE;
            });
        },
    });
    scripting.export(bus, '/Scripting');
}

function runScript(plasma, path) {
    const [, bytes] = GLib.file_get_contents(path);
    const added = new Signals();
    const workspace = plasma === 6
        ? {windowAdded: {connect: f => added.connect('added', (s, w) => f(w))}}
        : {clientAdded: {connect: f => added.connect('added', (s, w) => f(w))}};
    new Function('workspace', 'callDBus', new TextDecoder().decode(bytes))(workspace, callDBus);

    const window = props => Object.assign({normalWindow: true, transient: false, pid: ownPid,
        desktopFileName: '', resourceClass: ''}, props);
    // Not reported: a dialog, a transient window, one without a pid.
    added.emit('added', window({normalWindow: false, desktopFileName: 'org.example.Dialog'}));
    added.emit('added', window({transient: true, desktopFileName: 'org.example.Transient'}));
    added.emit('added', window({pid: 0, desktopFileName: 'org.example.NoPid'}));
    // Reported: by desktop file name, by window class (text in Plasma 6;
    // a byte array, which says nothing, in Plasma 5).
    added.emit('added', window({desktopFileName: 'org.kde.dolphin'}));
    added.emit('added', window({resourceClass: plasma === 6 ? 'game' : new ArrayBuffer(4)}));
    reportEnd();
}

// --- main ---------------------------------------------------------------

const [mode, argument] = ARGV;
if (mode !== 'parse')
    bus = Gio.DBus.session;
if (mode === 'parse') {
    const [, bytes] = GLib.file_get_contents(argument);
    try {
        new Function(new TextDecoder().decode(bytes));
    } catch (e) {
        fail(`${argument}: ${e}`);
    }
    imports.system.exit(0);
} else if (mode === 'gnome') {
    ownName('org.gnome.Shell', () => runGnome(argument));
} else if (mode === 'kwin6' || mode === 'kwin5') {
    // The scripting object is there before the name that leads to it.
    runKWin(mode === 'kwin6' ? 6 : 5);
    ownName('org.kde.KWin', () => {});
} else {
    fail(`unknown mode ${mode}`);
}
loop.run();
