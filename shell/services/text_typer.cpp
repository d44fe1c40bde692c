/*
 * Turns a text into synthetic X11 key presses for the focused window. charactersOf splits the
 * UTF-16 text into code points, keysymForCharacter gives each its keysym, and typeText looks for a
 * key code in a snapshot of the keyboard map, adding Shift or borrowing an empty key code where
 * needed. createDesktopTextTyper opens the display first and falls back to NullTyper when that
 * fails, so the caller gets an object either way.
 */
#include "shell/services/text_typer.h"

#include <QThread>

#ifdef VX_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace vx::shell {

// A result of 0 makes typeText skip the character. For example, U+00E9 gives 0xE9 and U+20AC gives
// 0x010020AC.
uint32_t keysymForCharacter(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
        return 0xFF0D;  // Return
    case U'\t':
        return 0xFF09;  // Tab
    case U'\b':
        return 0xFF08;  // BackSpace
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return 0;
    if (c <= 0xFF) return uint32_t(c);
    return 0x01000000u + uint32_t(c);
}

std::vector<char32_t> charactersOf(const QString& text) {
    std::vector<char32_t> out;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out.push_back(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
                // Steps past the low half just used: the units D83D DE00 become the single code
                // point 0x1F600.
                ++i;
            }
        } else if (!QChar::isLowSurrogate(u)) {
            out.push_back(u);
        }
    }
    return out;
}

namespace {

class NullTyper : public TextTyper {
public:
    bool typeText(const QString&) override { return false; }
};

#ifdef VX_HAVE_XTEST
class XTestTyper : public TextTyper {
public:
    ~XTestTyper() override {
        if (display_) XCloseDisplay(display_);
    }
    // When XTEST is missing, the connection stays in display_ and the destructor closes it.
    bool open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return false;
        int event, error, major, minor;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) return false;
        return true;
    }

    bool typeText(const QString& text) override {
        if (!display_) return false;
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(display_, &minCode, &maxCode);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display_, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        if (!map) return false;
        // A key code without any symbol serves for characters that the
        // keyboard map lacks.
        int spare = 0;
        // The symbols of a code start at (code - minCode) * perCode, and the code is spare when
        // all its columns are NoSymbol. 0 can mean "none found" because X key codes start at 8.
        for (int code = maxCode; code >= minCode && !spare; --code) {
            bool empty = true;
            for (int j = 0; j < perCode; ++j) empty = empty && map[(code - minCode) * perCode + j] == NoSymbol;
            if (empty) spare = code;
        }
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        bool typedAny = false;
        bool remapped = false;
        for (char32_t c : charactersOf(text)) {
            const KeySym sym = keysymForCharacter(c);
            if (!sym) continue;
            KeyCode code = XKeysymToKeycode(display_, sym);
            bool needShift = false;
            if (code) {
                // Column 0 is the symbol without Shift, column 1 the one with it. On a key
                // carrying a and A, typing A matches column 1 and sets needShift.
                const KeySym* syms = map + (code - minCode) * perCode;
                if (perCode > 1 && syms[0] != sym && syms[1] == sym)
                    needShift = true;
                else if (syms[0] != sym)
                    code = 0;  // only reachable with other modifiers: use the spare key
            }
            if (!code) {
                if (!spare) continue;
                // Both columns get the symbol, so the Shift state does not matter. XSync then
                // waits until the server has processed the new map before the key press is sent.
                KeySym pair[2] = {sym, sym};
                XChangeKeyboardMapping(display_, spare, 2, pair, 1);
                XSync(display_, False);
                code = KeyCode(spare);
                remapped = true;
            }
            if (needShift && shift) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            if (needShift && shift) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
            XSync(display_, False);
            if (code == spare) {
                // Give the focused client time to read the changed map
                // before the spare key is reused or cleared.
                QThread::msleep(20);
            }
            // One character sent is enough for a true result, even if others were skipped.
            typedAny = true;
        }
        // Empties the borrowed key again, so that a later call can find it as spare.
        if (remapped) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display_, spare, 2, none, 1);
            XSync(display_, False);
        }
        XFree(map);
        return typedAny;
    }

private:
    Display* display_ = nullptr;
};
#endif

}  // namespace

std::unique_ptr<TextTyper> createDesktopTextTyper() {
#ifdef VX_HAVE_XTEST
    auto x = std::make_unique<XTestTyper>();
    if (x->open()) return x;
#endif
    return std::make_unique<NullTyper>();
}

}  // namespace vx::shell
