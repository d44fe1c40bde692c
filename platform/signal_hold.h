// Holds off the signals that end a program (SIGINT, SIGTERM, SIGHUP) while
// a firmware update erases or programs a device's flash: a device stopped
// in the middle has no firmware to start. A signal that arrives meanwhile
// is remembered; when the last hold ends, the program's earlier handling of
// that signal is restored and the signal is raised again, so the program
// ends (or does what it did before) once the flash is whole.
//
// Windows ask active() before closing and refuse while it is true.
#pragma once

#include <functional>

namespace vx::platform {

class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // Whether some hold is in place now.
    static bool active();
    // The signal that arrived during the current holds, 0 when none.
    static int pendingSignal();
};

}  // namespace vx::platform
