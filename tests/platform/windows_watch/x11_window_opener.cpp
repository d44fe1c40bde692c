// A small X11 client for the window-watcher tests: opens top-level windows
// the way programs do, prints "window <id>" for each, and keeps them open
// until its standard input closes.
//
//   x11_window_opener [--no-pid] [--claim-pid N] [--dialog-first]
//
// --no-pid        sets no _NET_WM_PID (the X server still knows the client)
// --claim-pid N   sets _NET_WM_PID to N instead of its own pid
// --dialog-first  opens a dialog (window type DIALOG) before the main window
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

xcb_window_t openWindow(xcb_connection_t* c, xcb_screen_t* screen, const char* title, xcb_atom_t type, bool setPid,
                        uint32_t pid) {
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 160, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(strlen(title)), title);
    static const char wmClass[] = "opener\0Opener";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, uint32_t(strlen(host)), host);
    if (setPid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    xcb_map_window(c, w);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    bool setPid = true;
    bool dialogFirst = false;
    uint32_t pid = uint32_t(getpid());
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--no-pid")) {
            setPid = false;
        } else if (!strcmp(argv[i], "--claim-pid") && i + 1 < argc) {
            pid = uint32_t(strtoul(argv[++i], nullptr, 10));
        } else if (!strcmp(argv[i], "--dialog-first")) {
            dialogFirst = true;
        } else {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (dialogFirst) {
        xcb_window_t d = openWindow(c, screen, "dialog", atom(c, "_NET_WM_WINDOW_TYPE_DIALOG"), setPid, pid);
        printf("window %u\n", d);
    }
    xcb_window_t w = openWindow(c, screen, "main", atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"), setPid, pid);
    xcb_flush(c);
    printf("window %u\n", w);
    fflush(stdout);
    // Open until told otherwise.
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}
