// How a profile's desktop values (pointer, double-click, keyboard repeat)
// are put on the desktop.
#pragma once

namespace vx::devices {

enum class PersistMode {
    // The profile became active: the user's settings, each set where the
    // desktop's differs.
    Persist,
    // A preview while a slider moves or the pages show a profile: not
    // persisted.
    Temporary,
    // As Persist, but every value is set even where the desktop shows it
    // already: a preview may have put it there without persisting it.
    PersistAll,
};

}  // namespace vx::devices
