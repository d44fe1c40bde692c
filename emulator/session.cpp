#include "emulator/session.h"

#include <QDir>

namespace vx::emu {

namespace {

QString stateFile(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name) + ".mem");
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

EmulatedSession* emulatorOf(const vx::hid::HidController& controller) {
    return dynamic_cast<EmulatedSession*>(controller.backend());
}

}  // namespace vx::emu
