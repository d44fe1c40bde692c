// How veltraxctl writes to where its output goes.
//
// On a terminal a progress bar redraws itself in place and messages may be
// coloured; into a pipe, a file or a log every progress step is a plain line
// and nothing carries escape sequences. Colour is used only on a terminal,
// never with NO_COLOR set (to anything but empty) and never with TERM=dumb.
#pragma once

#include "firmware/boot_progress.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vx::veltraxctl {

struct Terminal {
    bool outIsTerminal = false;  // stdout is a terminal
    bool errIsTerminal = false;  // stderr is a terminal
    bool outColour = false;      // colour on stdout
    bool errColour = false;      // colour on stderr

    // From whether stdout and stderr are terminals and the environment
    // (NO_COLOR, TERM).
    static Terminal from(bool outIsTerminal, bool errIsTerminal,
                         const std::function<const char*(const char*)>& getEnv);
    // This process's: isatty() of its stdout and stderr, its environment.
    static Terminal detect();
};

enum class Paint { Error, Good, Bar };

// `text` in the colour of `paint` when `colour`, else unchanged.
std::string painted(bool colour, Paint paint, std::string_view text);

// The progress of a firmware or full write, shown on `out`: on a terminal a
// bar redrawn in place ("progress [#####.....]  45%"), else one plain line
// per tenth ("progress 40%").
std::unique_ptr<vx::firmware::BootProgress> makeProgress(std::ostream& out, const Terminal& terminal);

}  // namespace vx::veltraxctl
