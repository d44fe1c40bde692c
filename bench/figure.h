// One machine-readable line per measured figure, beside each benchmark's own
// readable output, so that bench/run-all.sh can put every figure of every
// benchmark into one table:
//   FIGURE <tab> name <tab> value <tab> unit <tab> floor|goal <tab> reference
// A floor is what the emulator's timing model alone needs (the figure is shown
// as a ratio to it); a goal is a limit the figure should stay under.
#pragma once

#include <cstdio>

namespace vx::bench {

inline void figureAboveFloor(const char* name, double value, const char* unit, double floor) {
    std::printf("FIGURE\t%s\t%.3f\t%s\tfloor\t%.3f\n", name, value, unit, floor);
    std::fflush(stdout);
}

inline void figureWithGoal(const char* name, double value, const char* unit, double goal) {
    std::printf("FIGURE\t%s\t%.3f\t%s\tgoal\t%.3f\n", name, value, unit, goal);
    std::fflush(stdout);
}

// A figure with neither (shown as it is, for reference).
inline void figure(const char* name, double value, const char* unit) {
    std::printf("FIGURE\t%s\t%.3f\t%s\t-\t0\n", name, value, unit);
    std::fflush(stdout);
}

}  // namespace vx::bench
