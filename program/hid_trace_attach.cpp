/*
 * Opens a HID trace file and hands it to a controller as a raw pointer, with a QObject child of
 * the controller as its owner.
 */
#include "program/hid_trace_attach.h"

#include "platform/hid_controller.h"
#include "platform/hid_trace.h"

#include <QObject>

#include <memory>

namespace vx::program {

namespace {

// Owns the trace for as long as the controller lives (a child of it).
class TraceHolder : public QObject {
public:
    TraceHolder(std::unique_ptr<vx::hid::HidTrace> trace, QObject* parent)
        : QObject(parent), trace_(std::move(trace)) {}
    vx::hid::HidTrace* trace() const { return trace_.get(); }

private:
    std::unique_ptr<vx::hid::HidTrace> trace_;
};

}  // namespace

bool attachHidTrace(vx::hid::HidController& controller, const QString& path, QString* error) {
    if (path.isEmpty()) return true;
    auto trace = std::make_unique<vx::hid::HidTrace>(path.toStdString());
    if (!trace->ok()) {
        if (error) *error = QStringLiteral("Cannot write the HID trace to ") + path;
        return false;
    }
    // Children are deleted by the QObject base destructor, after the controller's own members are
    // gone, so the pointer set here stays valid through the controller's teardown.
    auto* holder = new TraceHolder(std::move(trace), &controller);
    controller.setTrace(holder->trace());
    return true;
}

}  // namespace vx::program
