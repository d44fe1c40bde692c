// Test set-up shared by the firmware tests: a virtual back end with an
// emulated keyboard (vendor interface + boot loader) and an emulated mouse
// (pointer + vendor interfaces + boot device), both with instant timing.
#pragma once

#include "emulator/boot/keyboard_boot.h"
#include "emulator/boot/mouse_boot.h"
#include "emulator/identities.h"
#include "emulator/mouse/emulated_mouse.h"
#include "firmware/intel_hex.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"

#include <memory>
#include <string>

namespace fwtest {

// Owns the controller (and through it the back end) and the devices.
struct Bench {
    vx::hid::VirtualBackend* backend = nullptr;
    std::unique_ptr<vx::hid::HidController> controller;

    Bench() {
        auto b = std::make_unique<vx::hid::VirtualBackend>();
        backend = b.get();
        controller = std::make_unique<vx::hid::HidController>(std::move(b));
    }
    ~Bench() {
        // Devices go before the back end they are plugged into.
        mouseSide.reset();
        mouse.reset();
        keyboardSide.reset();
        keyboard.reset();
        controller.reset();
    }

    // Lets queued device changes and reports through.
    void settle() {
        vx::platform::waitUntil([] { return false; }, 20);
    }

    // --- keyboard ---
    std::unique_ptr<vx::emu::EmulatedDevice> keyboard;
    std::shared_ptr<vx::emu::EmulatedInterface> keyboardVendor;
    std::unique_ptr<vx::emu::KeyboardBootSide> keyboardSide;

    void addKeyboard(uint16_t version, const vx::emu::TimingModel& t = vx::emu::TimingModel::instant()) {
        keyboard = std::make_unique<vx::emu::EmulatedDevice>("D55");
        keyboardVendor = std::make_shared<vx::emu::EmulatedInterface>();
        keyboardVendor->setIdentity(vx::emu::veltraxIdentity(vx::emu::kKeyboardProductId, u"Corvid", u"D55-T"));
        keyboardVendor->setReportDescriptor(vx::emu::keyboardVendorDescriptor());
        keyboard->addInterface(keyboardVendor);
        keyboardSide = std::make_unique<vx::emu::KeyboardBootSide>(*keyboard, version);
        keyboardSide->setRestartDelayMicros(2000);
        keyboard->setTiming(t);
        keyboard->plug(backend);
        settle();
    }

    // The keyboard's vendor interface, checked out as the device object
    // would bind it.
    vx::hid::HidDevice* bindKeyboardVendor() {
        return controller->checkOutByCallback([](vx::hid::HidDevice& d) {
            return d.vendorId() == 0x14A5 && d.productId() == 0xB016 && d.caps().usagePage == 0xFF19;
        });
    }

    // --- mouse ---
    std::unique_ptr<vx::emu::EmulatedMouse> mouse;
    std::unique_ptr<vx::emu::MouseBootSide> mouseSide;

    void addMouse(uint16_t version, const vx::emu::TimingModel& t = vx::emu::TimingModel::instant()) {
        mouse = std::make_unique<vx::emu::EmulatedMouse>();
        mouseSide = std::make_unique<vx::emu::MouseBootSide>(*mouse, version);
        mouseSide->setRestartDelayMicros(2000);
        mouseSide->setTiming(t);
        mouse->plug(backend);
        settle();
    }
};

// The mouse image carried by mouseflash.
std::unique_ptr<vx::firmware::ImageBytes> mouseImage(uint16_t* sum = nullptr);
// The keyboard image of the configurator's HEX file.
std::unique_ptr<vx::firmware::ImageBytes> keyboardImage();

}  // namespace fwtest
