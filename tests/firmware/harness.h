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

#include <cstdint>
#include <functional>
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

    // Runs the event loop until `done` holds or `timeoutMs` passed; returns
    // `done()`. The loop wakes on every event (a device change, a report, a
    // timer of the emulated devices), so this returns as soon as `done` holds.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        return vx::platform::waitUntil(done, timeoutMs);
    }
    // True when the controller lists an interface on `busNumber`.
    bool listed(uint32_t busNumber) const {
        for (auto* d : controller->devices())
            if (d->info().busNumber == busNumber) return true;
        return false;
    }
    // Waits until `device` is plugged in and the controller has seen it (the
    // controller's device-change handlers have run).
    bool waitListed(const vx::emu::EmulatedDevice& device, int timeoutMs = 3000) {
        return waitUntil([&] { return device.plugged() && listed(device.busNumber()); }, timeoutMs);
    }
    // Waits until the controller has seen the interfaces on `busNumber` go.
    bool waitGone(uint32_t busNumber, int timeoutMs = 3000) {
        return waitUntil([&] { return !listed(busNumber); }, timeoutMs);
    }

    // --- keyboard ---
    std::unique_ptr<vx::emu::EmulatedDevice> keyboard;
    std::shared_ptr<vx::emu::EmulatedInterface> keyboardVendor;
    std::unique_ptr<vx::emu::KeyboardBootSide> keyboardSide;

    // Adds the keyboard and returns once the controller lists it.
    void addKeyboard(uint16_t version, const vx::emu::TimingModel& t = vx::emu::TimingModel::instant(),
                     int64_t restartDelayMicros = 2000) {
        keyboard = std::make_unique<vx::emu::EmulatedDevice>("D55");
        keyboardVendor = std::make_shared<vx::emu::EmulatedInterface>();
        keyboardVendor->setIdentity(vx::emu::veltraxIdentity(vx::emu::kKeyboardProductId, u"Corvid", u"D55-T"));
        keyboardVendor->setReportDescriptor(vx::emu::keyboardVendorDescriptor());
        keyboard->addInterface(keyboardVendor);
        keyboardSide = std::make_unique<vx::emu::KeyboardBootSide>(*keyboard, version);
        keyboardSide->setRestartDelayMicros(restartDelayMicros);
        keyboard->setTiming(t);
        keyboard->plug(backend);
        waitListed(*keyboard);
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

    // Adds the mouse and returns once the controller lists it.
    void addMouse(uint16_t version, const vx::emu::TimingModel& t = vx::emu::TimingModel::instant(),
                  int64_t restartDelayMicros = 2000) {
        mouse = std::make_unique<vx::emu::EmulatedMouse>();
        mouseSide = std::make_unique<vx::emu::MouseBootSide>(*mouse, version);
        mouseSide->setRestartDelayMicros(restartDelayMicros);
        mouseSide->setTiming(t);
        mouse->plug(backend);
        waitListed(*mouse);
    }
};

// The mouse image carried by mouseflash.
std::unique_ptr<vx::firmware::ImageBytes> mouseImage(uint16_t* sum = nullptr);
// The keyboard image of the configurator's HEX file.
std::unique_ptr<vx::firmware::ImageBytes> keyboardImage();

}  // namespace fwtest
