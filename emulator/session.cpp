#include "emulator/session.h"

#include <QDir>

namespace vx::emu {

namespace {

QString stateFile(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name) + ".mem");
}

}  // namespace

EmulatedSession::EmulatedSession(const EmulatorOptions& options) : options_(options) {
    // Two programs emulating the same devices must never both write their
    // state: the second one reads it and keeps its changes to itself.
    bool write = false;
    if (!options_.stateDir.isEmpty()) {
        using vx::platform::FileLock;
        stateLock_ = std::make_shared<FileLock>();
        const FileLock::Result r = stateLock_->acquire(QDir(options_.stateDir).filePath(QStringLiteral("state.lock")));
        write = r == FileLock::Result::Taken;
        stateBusy_ = r == FileLock::Result::HeldElsewhere;
    }
    auto attachState = [&](EmulatedDevice& d, const char* name) {
        if (options_.stateDir.isEmpty()) return;
        d.setStateFile(stateFile(options_.stateDir, name));
        d.loadState();
        if (!write) d.setStateFile(QString());
    };
    if (options_.withMouse) {
        auto m = std::make_unique<EmulatedMouse>(options_.mouseMemory);
        if (options_.mouseVersion) m->setVersion(*options_.mouseVersion);
        attachState(*m, "R17");
        mouse_ = m.get();
        devices_.push_back(std::move(m));
    }
    if (options_.withKeyboard) {
        auto k = std::make_unique<EmulatedKeyboard>(options_.keyboardMemory, options_.keyboardLayout);
        if (options_.keyboardVersion) k->setVersion(*options_.keyboardVersion);
        attachState(*k, "D55");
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
