#include "emulator/boot/boot_session.h"

#include <QDir>
#include <QObject>

namespace vx::emu {

namespace {

// Child of the controller: destroyed after the controller's back end (and
// with it the emulated devices the boot sides work on).
class BootSides : public QObject {
public:
    explicit BootSides(QObject* parent) : QObject(parent) { setObjectName("vx-boot-sides"); }
    // The mouse's boot side saves its flash after the session went: the
    // state folder stays locked until then (declared first, released last).
    std::shared_ptr<const void> stateLock;
    std::unique_ptr<KeyboardBootSide> keyboard;
    std::unique_ptr<MouseBootSide> mouse;
};

BootSides* sidesOf(const vx::hid::HidController& controller) {
    return controller.findChild<BootSides*>("vx-boot-sides", Qt::FindDirectChildrenOnly);
}

}  // namespace

std::unique_ptr<vx::hid::HidController> createEmulatedUpdaterController(const EmulatorOptions& emulatorOptions,
                                                                        UpdaterDevices which, QObject* parent) {
    EmulatorOptions options = emulatorOptions;
    options.withKeyboard = which.keyboard;
    options.withMouse = which.mouse;
    auto session = createEmulatedSession(options);

    std::unique_ptr<KeyboardBootSide> keyboard;
    if (auto* kb = session->keyboard()) {
        // The boot-loader interface joins at the next enumeration.
        kb->unplug();
        keyboard = std::make_unique<KeyboardBootSide>(*kb, options.keyboardVersion.value_or(kOldKeyboardFirmware));
        kb->setTiming(options.timing);
        kb->plug(session.get());
    }
    std::unique_ptr<MouseBootSide> mouse;
    if (auto* m = session->mouse()) {
        m->unplug();
        mouse = std::make_unique<MouseBootSide>(*m, options.mouseVersion.value_or(kOldMouseFirmware));
        mouse->setTiming(options.timing);
        // The flash lives in the state folder this session writes (none
        // when another program holds it), so a mouse left in boot mode comes
        // back in boot mode.
        if (session->writesState())
            mouse->setFlashFile(QDir(options.stateDir).filePath(QStringLiteral("R17-flash.bin")));
        mouse->powerUp(session.get());
    }

    std::shared_ptr<const void> stateLock = session->stateLockShare();
    auto controller = std::make_unique<vx::hid::HidController>(std::move(session), parent);
    auto* sides = new BootSides(controller.get());
    sides->stateLock = std::move(stateLock);
    sides->keyboard = std::move(keyboard);
    sides->mouse = std::move(mouse);
    return controller;
}

KeyboardBootSide* keyboardBootOf(const vx::hid::HidController& controller) {
    auto* s = sidesOf(controller);
    return s ? s->keyboard.get() : nullptr;
}

MouseBootSide* mouseBootOf(const vx::hid::HidController& controller) {
    auto* s = sidesOf(controller);
    return s ? s->mouse.get() : nullptr;
}

}  // namespace vx::emu
