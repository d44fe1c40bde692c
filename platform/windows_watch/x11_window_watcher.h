// Windows of an X11 session. New top-level client windows are the ones
// that join the window manager's client list (_NET_CLIENT_LIST on the root
// window); where the window manager keeps no such list, windows created as
// children of the root (CreateNotify) stand in for them. The owning process
// is the one the X server itself names (the XRes extension's client pid),
// or the window's _NET_WM_PID where the server cannot tell. Events come
// through a socket notifier on the X connection: no polling, no thread.
#pragma once

#include "platform/windows_watch/window_watcher.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace vx::platform {

class X11WindowWatcher : public WindowWatcher {
    Q_OBJECT
public:
    // `displayName` empty: $DISPLAY. Connects at once; a display that does
    // not answer leaves the watcher unavailable.
    explicit X11WindowWatcher(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11WindowWatcher() override;

    WindowWatcherKind kind() const override { return WindowWatcherKind::X11; }
    void start() override;
    void stop() override;
    bool isWatching() const override { return watching_; }

    // Whether new windows are found through the window manager's client
    // list (true) or through CreateNotify on the root (false).
    bool usesClientList() const;
    // Whether the X server answers XRes client-pid queries.
    bool hasClientPids() const;

private:
    struct Connection;
    void processEvents();
    // Drains the event queue; the windows that opened meanwhile.
    std::vector<uint32_t> takeOpenedWindows();
    void connectionLost();

    std::unique_ptr<Connection> x_;
    bool watching_ = false;
};

}  // namespace vx::platform
