/*
 * Watches an X11 session over its own xcb connection and emits windowOpened() for new windows
 * whose process can be identified. start() selects events on the root window and records what is
 * already open as the baseline; from then on the socket notifier calls processEvents(), which lets
 * takeOpenedWindows() drain the queue into a list of new windows and then looks up each one's
 * process. The shared state is the `known` set together with `hasClientList`, which says whether
 * that set mirrors the window manager's list or the root's children. Once the connection is lost,
 * `isLost` keeps the methods that talk to the server away from it.
 */
#include "platform/windows_watch/x11_window_watcher.h"

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace vx::platform {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free(); the default
// deleter of unique_ptr would use delete.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

}  // namespace

struct X11WindowWatcher::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    QSocketNotifier* notifier = nullptr;  // owned by the watcher
    xcb_atom_t clientListAtom = XCB_NONE;
    xcb_atom_t wmPidAtom = XCB_NONE;
    xcb_atom_t windowTypeAtom = XCB_NONE;
    xcb_atom_t normalTypeAtom = XCB_NONE;
    bool hasClientList = false;
    bool hasXRes = false;
    // Set when connecting fails or the connection breaks, and not cleared again: this watcher does
    // not reconnect.
    bool isLost = false;
    // Client windows (or root children, without a client list) already seen.
    std::set<xcb_window_t> known;
    QByteArray hostName;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }

    // The 0 asks the server to create the atom if it does not exist yet, so the value also matches
    // a property first set by a window manager started later. XCB_NONE means the request failed.
    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
        return r ? r->atom : XCB_NONE;
    }

    // The property as a list of 32-bit values; nothing when it is not set.
    std::optional<std::vector<uint32_t>> property32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        // Offset and length count 32-bit units, so this reads up to 65536 values from the start of
        // the property and leaves it in place.
        auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1 << 16);
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
        // If the property has another type than asked for, the server names the real type and
        // sends no value. That passes this test when the format is 32 and gives an empty list, so
        // callers check for empty as well as for nothing.
        if (!r || r->type == XCB_NONE || r->format != 32) return std::nullopt;
        auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        // The length is in bytes: 12 bytes make 3 values.
        return std::vector<uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
    }

    std::optional<QByteArray> propertyString(xcb_window_t w, xcb_atom_t property) {
        // 1024 units of four bytes: at most 4096 bytes are read. Trailing NULs are cut below so
        // that the text compares equal to the plain host name.
        auto cookie = xcb_get_property(c, 0, w, property, XCB_ATOM_STRING, 0, 1024);
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
        if (!r || r->type == XCB_NONE || r->format != 8) return std::nullopt;
        QByteArray s(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
        while (s.endsWith('\0')) s.chop(1);
        return s;
    }

    std::vector<xcb_window_t> rootChildren() {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!r) return {};
        xcb_window_t* w = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(w, w + xcb_query_tree_children_length(r.get()));
    }

    // An application's main window: not transient for another window, and
    // of the normal type (or of none, which means normal).
    bool isApplicationWindow(xcb_window_t w) {
        auto transientFor = property32(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        if (transientFor && !transientFor->empty() && (*transientFor)[0] != XCB_NONE) return false;
        auto types = property32(w, windowTypeAtom, XCB_ATOM_ATOM);
        if (!types || types->empty()) return true;
        // A window may list several types in order of preference; one normal type anywhere in the
        // list is enough.
        for (uint32_t t : *types)
            if (t == normalTypeAtom) return true;
        return false;
    }

    // The X server's own record of the client's process (XRes), else the
    // pid the window claims, if it claims one for this machine.
    quint32 pidOf(xcb_window_t w) {
        if (hasXRes) {
            xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            Reply<xcb_res_query_client_ids_reply_t> r(
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
            if (r) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1) {
                        quint32 pid = *xcb_res_client_id_value_value(it.data);
                        // A zero pid tells nothing, so the search goes on and may end at the
                        // window's own claim below.
                        if (pid) return pid;
                    }
                }
            }
        }
        auto pid = property32(w, wmPidAtom, XCB_ATOM_CARDINAL);
        if (!pid || pid->empty() || (*pid)[0] == 0) return 0;
        // A pid is only meaningful on the machine the client runs on.
        auto machine = propertyString(w, XCB_ATOM_WM_CLIENT_MACHINE);
        // Only a differing machine name rejects the claim; a window that names no machine is taken
        // as local. With host name "desk", a window from "server" yields 0, since its pid could
        // belong to an unrelated local process.
        if (machine && !machine->isEmpty() && *machine != hostName) return 0;
        return (*pid)[0];
    }

    std::optional<std::vector<xcb_window_t>> clientList() {
        return property32(root, clientListAtom, XCB_ATOM_WINDOW);
    }

    // The mask replaces this client's earlier selection on the root, so 0 turns the events off. No
    // reply is awaited here, hence the flush to get the request sent.
    void selectRootEvents(uint32_t mask) {
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
};

X11WindowWatcher::X11WindowWatcher(const QByteArray& displayName, QObject* parent)
    : WindowWatcher(parent), x_(std::make_unique<Connection>()) {
    int screenNumber = 0;
    x_->c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!x_->c || xcb_connection_has_error(x_->c)) {
        QString name = QString::fromLocal8Bit(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName);
        setUnavailability({WatchUnavailable::X11ConnectionFailed, name.isEmpty() ? QStringLiteral("(none)") : name});
        x_->isLost = true;
        return;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(x_->c));
    // The display name may choose a screen: ":0.1" gives screenNumber 1, and one step leads to
    // that screen's root.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    x_->root = screens.data->root;

    x_->clientListAtom = x_->atom("_NET_CLIENT_LIST");
    x_->wmPidAtom = x_->atom("_NET_WM_PID");
    x_->windowTypeAtom = x_->atom("_NET_WM_WINDOW_TYPE");
    x_->normalTypeAtom = x_->atom("_NET_WM_WINDOW_TYPE_NORMAL");

    // This data belongs to the connection and must not be freed, so it is not wrapped in Reply.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(x_->c, &xcb_res_id);
    if (res && res->present) {
        Reply<xcb_res_query_version_reply_t> v(
            xcb_res_query_version_reply(x_->c, xcb_res_query_version(x_->c, 1, 2), nullptr));
        // Client ids (and with them pids) came with XRes 1.2.
        x_->hasXRes = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
    }
    char host[256] = {};
    // Leaving out the last byte keeps the zero-filled buffer terminated even if the name is cut
    // short.
    if (gethostname(host, sizeof host - 1) == 0) x_->hostName = host;

    x_->notifier = new QSocketNotifier(xcb_get_file_descriptor(x_->c), QSocketNotifier::Read, this);
    connect(x_->notifier, &QSocketNotifier::activated, this, &X11WindowWatcher::processEvents);
}

X11WindowWatcher::~X11WindowWatcher() = default;

bool X11WindowWatcher::usesClientList() const {
    return x_->hasClientList;
}

bool X11WindowWatcher::hasClientPids() const {
    return x_->hasXRes;
}

void X11WindowWatcher::start() {
    if (watching_) return;
    watching_ = true;
    if (x_->isLost) return;
    // Select first, then read: a change in between arrives as an event.
    x_->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    auto list = x_->clientList();
    x_->hasClientList = bool(list);
    std::vector<xcb_window_t> open = list ? *list : x_->rootChildren();
    // Windows open at this point are only recorded, not reported.
    x_->known = std::set<xcb_window_t>(open.begin(), open.end());
    // Replies may have queued events that the socket will not announce again.
    processEvents();
}

void X11WindowWatcher::stop() {
    if (!watching_) return;
    watching_ = false;
    if (x_->isLost) return;
    // Events already queued can still arrive after this; takeOpenedWindows() discards them while
    // watching_ is false. The known set can go because start() builds it afresh.
    x_->selectRootEvents(0);
    x_->known.clear();
}

void X11WindowWatcher::processEvents() {
    QPointer<X11WindowWatcher> self(this);
    // Reading a new window's properties may queue further events, which the
    // socket will not announce again: drain until nothing new opened.
    for (;;) {
        if (x_->isLost) return;
        std::vector<xcb_window_t> opened = takeOpenedWindows();
        // Polling returns null both for an empty queue and for a broken connection, so the error
        // is checked after draining and before an empty result is taken as done.
        if (xcb_connection_has_error(x_->c)) {
            connectionLost();
            return;
        }
        if (opened.empty()) return;
        for (xcb_window_t w : opened) {
            // A client list names managed windows, whose properties are set
            // before they map; a window seen at its creation has none yet.
            if (x_->hasClientList && !x_->isApplicationWindow(w)) continue;
            const quint32 pid = x_->pidOf(w);
            auto identity = readProcessIdentity(pid);
            // The window is already in `known`, so it is not tried again while it stays there.
            if (!identity) continue;
            OpenedWindow window;
            window.pid = pid;
            window.executablePath = identity->executablePath;
            window.sandbox = identity->sandbox;
            window.x11Window = w;
            emit windowOpened(window);
            // A receiver may have stopped or deleted the watcher.
            if (!self || !watching_) return;
        }
    }
}

std::vector<uint32_t> X11WindowWatcher::takeOpenedWindows() {
    std::vector<xcb_window_t> opened;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x_->c)) {
        // The top bit marks events sent by another client with SendEvent; it is masked off so they
        // are handled like the server's own.
        const uint8_t type = ev->response_type & 0x7f;
        if (!watching_) {
            // Left over from before stop().
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (e->window == x_->root && e->atom == x_->clientListAtom) {
                // This reads the list as it is now, not as it was at the event, so several queued
                // changes collapse into the first. With known {A, B} and a list of {B, C}, C is
                // opened and known becomes {B, C}; A would count as new if it came back.
                if (auto list = x_->clientList()) {
                    x_->hasClientList = true;
                    for (xcb_window_t w : *list)
                        if (!x_->known.count(w)) opened.push_back(w);
                    x_->known = std::set<xcb_window_t>(list->begin(), list->end());
                } else {
                    // The window manager went away: root children again.
                    x_->hasClientList = false;
                    auto children = x_->rootChildren();
                    // The present children become the new baseline without being reported, since
                    // many of them were open before.
                    x_->known = std::set<xcb_window_t>(children.begin(), children.end());
                }
            }
        } else if (type == XCB_CREATE_NOTIFY) {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
            // Override-redirect windows, such as menus and tooltips, are skipped. The insert also
            // filters out a window that rootChildren() already returned while its creation event
            // was still in the queue.
            if (!x_->hasClientList && e->parent == x_->root && !e->override_redirect && x_->known.insert(e->window).second)
                opened.push_back(e->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
            // The server may give a destroyed window's id to a new one, which would go unnoticed
            // if the id stayed here. With a client list, the next list replaces the set anyway.
            if (!x_->hasClientList) x_->known.erase(e->window);
        }
        std::free(ev);
    }
    return opened;
}

void X11WindowWatcher::connectionLost() {
    x_->isLost = true;
    // A closed socket stays readable, so an enabled notifier would fire again and again.
    if (x_->notifier) x_->notifier->setEnabled(false);
    x_->known.clear();
    setUnavailability({WatchUnavailable::X11ConnectionLost, {}});
}

}  // namespace vx::platform
