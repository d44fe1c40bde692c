// The host side used by the emulator tests: a HidController over a virtual
// back end, and raw command reports written the way the protocol describes
// them. Deliberately no device code of the configurator.
#pragma once

#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx::emu::test {

using Bytes = std::vector<uint8_t>;

struct Input {
    vx::hid::HidDevice* device;
    Bytes bytes;   // report id first
};

class Host {
public:
    Host();
    explicit Host(std::unique_ptr<vx::hid::VirtualBackend> backend);
    ~Host();

    vx::hid::VirtualBackend* backend() const { return backend_; }
    vx::hid::HidController& controller() { return *ctl_; }

    // Runs the event loop until `done` holds (it wakes on every event, the
    // controller's scan after a plug or unplug included) or `timeoutMs`
    // passed; returns `done()`.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 2000);
    // Checks out a plugged-in, unclaimed device whose first collection has
    // this usage page (and product id when given), waiting up to `timeoutMs`
    // for the controller to list one. nullptr when none came.
    vx::hid::HidDevice* open(uint16_t usagePage, uint16_t productId = 0, int timeoutMs = 2000);

    // One command report: report id, code, parameter (LE), length, data.
    static Bytes command(uint8_t reportId, uint8_t code, uint16_t param = 0, const Bytes& data = {},
                         int lengthByte = -1);
    bool write(vx::hid::HidDevice* dev, const Bytes& report);
    // Writes a command and waits (up to timeoutMs) for the first input report
    // from `dev` with the same report id whose code byte equals the command
    // code; earlier non-matching inputs stay in inputs().
    std::optional<Bytes> exchange(vx::hid::HidDevice* dev, uint8_t reportId, uint8_t code,
                                  uint16_t param = 0, const Bytes& data = {}, int timeoutMs = 2000,
                                  int lengthByte = -1);
    // Waits for the next input (after `from` inputs) from `dev` with code
    // `code` (any code when negative).
    std::optional<Bytes> waitInput(vx::hid::HidDevice* dev, int code, size_t from, int timeoutMs = 2000);

    std::optional<Bytes> getFeature(vx::hid::HidDevice* dev, uint8_t id, size_t payload);
    bool setFeature(vx::hid::HidDevice* dev, uint8_t id, const Bytes& payload);

    const std::vector<Input>& inputs() const { return inputs_; }
    void clearInputs() { inputs_.clear(); }
    int deviceChanges() const { return changes_; }

private:
    void hook();
    std::unique_ptr<vx::hid::HidController> ctl_;
    vx::hid::VirtualBackend* backend_ = nullptr;
    std::vector<Input> inputs_;
    int changes_ = 0;
    QObject context_;
};

// Reads `count` bytes at `address` with commands 3 of at most 59 bytes.
std::optional<Bytes> readMemory(Host& host, vx::hid::HidDevice* dev, uint8_t reportId,
                                uint16_t address, size_t count);
// Writes with command `code` (4 or 5) in pieces of at most 59 bytes.
bool writeMemory(Host& host, vx::hid::HidDevice* dev, uint8_t reportId, uint8_t code,
                 uint16_t address, const Bytes& bytes);

uint16_t sum(uint16_t seed, const Bytes& b, size_t from, size_t count);

}  // namespace vx::emu::test
