// Typing a text into the window that has the keyboard focus on the desktop.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vx::shell {

class TextTyper {
public:
    virtual ~TextTyper() = default;
    // Types `text` into the focused window; false when nothing could be typed.
    virtual bool typeText(const QString& text) = 0;
};

// The X11 keysym for one character: Latin-1 printable characters are their
// own keysym, line feed / carriage return are Return, tab is Tab, backspace
// is BackSpace, other control characters have none (0), everything else is
// 0x01000000 + the code point.
uint32_t keysymForCharacter(char32_t c);

// The characters of a UTF-16 text (surrogate pairs combined; a lone
// surrogate is dropped).
std::vector<char32_t> charactersOf(const QString& text);

// The desktop's typer: X11 through the XTEST extension (characters missing
// from the keyboard map are typed through a spare key code remapped for the
// moment) when an X display and XTEST are there; otherwise a typer that
// types nothing and returns false.
std::unique_ptr<TextTyper> createDesktopTextTyper();

}  // namespace vx::shell
