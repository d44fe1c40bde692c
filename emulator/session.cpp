#include "emulator/session.h"

#include "platform/hid_trace.h"
#include "platform/linux/linux_backend.h"
#include "platform/options.h"

#include <QDir>
#include <QObject>

#include <cstdio>
#include <cstdlib>

namespace vx::emu {

namespace {

QString stateFile(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name) + ".mem");
}

// Owns the trace for as long as the controller lives.
class TraceHolder : public QObject {
public:
    TraceHolder(std::unique_ptr<vx::hid::HidTrace> trace, QObject* parent)
        : QObject(parent), trace_(std::move(trace)) {}
    vx::hid::HidTrace* trace() const { return trace_.get(); }

private:
    std::unique_ptr<vx::hid::HidTrace> trace_;
};

std::optional<uint16_t> parseVersion(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (!end || *end != 0 || v > 0xFFFF) return std::nullopt;
    return uint16_t(v);
}

}  // namespace

EmulatedSession::EmulatedSession(const EmulatorOptions& options) : options_(options) {
    if (options_.withMouse) {
        auto m = std::make_unique<EmulatedMouse>(options_.mouseMemory);
        if (options_.mouseVersion) m->setVersion(*options_.mouseVersion);
        if (!options_.stateDir.isEmpty()) {
            m->setStateFile(stateFile(options_.stateDir, "R17"));
            m->loadState();
        }
        mouse_ = m.get();
        devices_.push_back(std::move(m));
    }
    if (options_.withKeyboard) {
        auto k = std::make_unique<EmulatedKeyboard>(options_.keyboardMemory, options_.keyboardLayout);
        if (options_.keyboardVersion) k->setVersion(*options_.keyboardVersion);
        if (!options_.stateDir.isEmpty()) {
            k->setStateFile(stateFile(options_.stateDir, "D55"));
            k->loadState();
        }
        keyboard_ = k.get();
        devices_.push_back(std::move(k));
    }
    for (auto& d : devices_) {
        d->setTiming(options_.timing);
        d->plug(this);
    }
}

EmulatedSession::~EmulatedSession() {
    // No device-change events while tearing down: the controller is going.
    setChangeCallback({});
    // Newest first, so devices added later (which may refer to the standard
    // ones) go before them. Each saves its memory and leaves the bus.
    while (!devices_.empty()) devices_.pop_back();
}

std::vector<EmulatedDevice*> EmulatedSession::devices() const {
    std::vector<EmulatedDevice*> out;
    for (auto& d : devices_) out.push_back(d.get());
    return out;
}

EmulatedDevice* EmulatedSession::addDevice(std::unique_ptr<EmulatedDevice> device, bool plugIn) {
    if (!device) return nullptr;
    EmulatedDevice* d = device.get();
    devices_.push_back(std::move(device));
    if (plugIn) d->plug(this);
    return d;
}

std::unique_ptr<EmulatedSession> createEmulatedSession(const EmulatorOptions& options) {
    return std::make_unique<EmulatedSession>(options);
}

HidSetup parseHidSetup(int argc, char** argv, const QString& configDir) {
    using vx::platform::hasOption;
    using vx::platform::optionValue;
    HidSetup s;
    s.emulate = vx::platform::wantsEmulation(argc, argv);
    s.tracePath = vx::hid::HidTrace::pathFromArgs(argc, argv);

    auto& e = s.emulator;
    if (!configDir.isEmpty()) e.stateDir = QDir(configDir).filePath("emulator");
    if (auto dir = optionValue(argc, argv, "--emulator-state")) e.stateDir = QString::fromStdString(*dir);
    if (hasOption(argc, argv, "--emulator-no-state")) e.stateDir.clear();

    if (auto v = optionValue(argc, argv, "--emulator-latency")) {
        char* end = nullptr;
        long us = std::strtol(v->c_str(), &end, 10);
        if (end && *end == 0 && us >= 0 && us <= 1000000) {
            e.timing.outMicros = e.timing.inMicros = us;
            e.timing.featureCallsBlock = us > 0;
        } else {
            s.errors.push_back("--emulator-latency: not a number of microseconds (0..1000000): " + *v);
        }
    }
    if (auto v = optionValue(argc, argv, "--emulator-memory")) {
        MemoryKind k;
        if (parseMemoryKind(*v, &k)) e.mouseMemory = e.keyboardMemory = k;
        else s.errors.push_back("--emulator-memory: unknown kind: " + *v);
    }
    if (auto v = optionValue(argc, argv, "--emulator-layout")) {
        if (*v == "uk") e.keyboardLayout = KeyboardLayout::Uk;
        else if (*v == "standard") e.keyboardLayout = KeyboardLayout::Standard;
        else s.errors.push_back("--emulator-layout: unknown layout: " + *v);
    }
    if (auto v = optionValue(argc, argv, "--emulator-mouse-version")) {
        if (auto n = parseVersion(*v)) e.mouseVersion = *n;
        else s.errors.push_back("--emulator-mouse-version: not a hexadecimal version: " + *v);
    }
    if (auto v = optionValue(argc, argv, "--emulator-keyboard-version")) {
        if (auto n = parseVersion(*v)) e.keyboardVersion = *n;
        else s.errors.push_back("--emulator-keyboard-version: not a hexadecimal version: " + *v);
    }
    return s;
}

std::unique_ptr<vx::hid::HidController> createHidController(int argc, char** argv, const QString& configDir,
                                                            QObject* parent) {
    HidSetup setup = parseHidSetup(argc, argv, configDir);
    for (const auto& err : setup.errors) std::fprintf(stderr, "%s\n", err.c_str());

    std::unique_ptr<vx::hid::HidBackend> backend;
    if (setup.emulate) backend = createEmulatedSession(setup.emulator);
    else backend = vx::hid::createLinuxHidBackend();
    auto controller = std::make_unique<vx::hid::HidController>(std::move(backend), parent);

    if (!setup.tracePath.empty()) {
        auto trace = std::make_unique<vx::hid::HidTrace>(setup.tracePath);
        if (trace->ok()) {
            auto* holder = new TraceHolder(std::move(trace), controller.get());
            controller->setTrace(holder->trace());
        } else {
            std::fprintf(stderr, "Cannot write the HID trace to %s\n", setup.tracePath.c_str());
        }
    }
    return controller;
}

EmulatedSession* emulatorOf(const vx::hid::HidController& controller) {
    return dynamic_cast<EmulatedSession*>(controller.backend());
}

}  // namespace vx::emu
