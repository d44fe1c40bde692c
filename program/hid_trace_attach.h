// The HID trace a program asks for (--hid-trace), attached to its controller.
#pragma once

#include <QString>

namespace vx::hid {
class HidController;
}

namespace vx::program {

// Opens the trace file at `path` and makes `controller` write every report
// to it; the trace lives as long as the controller. An empty path does
// nothing and succeeds. False, with the reason in `error`, when the file
// cannot be written (the controller then runs without a trace).
bool attachHidTrace(vx::hid::HidController& controller, const QString& path, QString* error = nullptr);

}  // namespace vx::program
