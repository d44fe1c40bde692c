// Any bytes as an input report of the mouse's boot device, through the
// answer handler of both programs (configurator and mouseflash).
#include "mouseflash/boot_device.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/hid_virtual.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The fuzz input never passes through this endpoint. It only gives the controller a device to
// check out, and the target then calls the answer handlers directly.
class BootDeviceEndpoint : public vx::hid::VirtualEndpoint {
public:
    vx::hid::DeviceInfo identity() const override {
        vx::hid::DeviceInfo i;
        i.vendorId = 0x062A;
        i.productId = 0x32AB;
        return i;
    }
    // One vendor collection with 36-byte input and output reports (count 0x24, 8 bits each) and no
    // report id item.
    std::vector<uint8_t> reportDescriptor() const override {
        return {0x06, 0x32, 0xFF, 0x09, 0x00, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                0x09, 0x01, 0x95, 0x24, 0x81, 0x02, 0x09, 0x02, 0x95, 0x24, 0x91, 0x02, 0xC0};
    }
    bool hostWrite(const uint8_t*, size_t) override { return true; }
    bool hostGetFeature(uint8_t*, size_t) override { return false; }
    bool hostSetFeature(const uint8_t*, size_t) override { return false; }
};

struct Setup {
    Setup() {
        auto backend = std::make_unique<vx::hid::VirtualBackend>();
        // Plugged in before the backend is moved into the controller, which owns it from then on.
        backend->plug(endpoint);
        controller = std::make_unique<vx::hid::HidController>(std::move(backend));
        device = controller->checkOutByCallback([](vx::hid::HidDevice& d) { return vx::mouseflash::isMouseBootDevice(d); });
        using vx::mouseflash::BootDeviceFlavor;
        configurator = std::make_unique<vx::mouseflash::MouseBootDevice>(*controller, BootDeviceFlavor::Configurator, false);
        mouseflash = std::make_unique<vx::mouseflash::MouseBootDevice>(*controller, BootDeviceFlavor::MouseFlash, false);
        // Both programs' objects hold the same device, so one input can be given to each.
        configurator->setDevice(device);
        mouseflash->setDevice(device);
    }
    // Initialised before the constructor body runs, so plug() gets a live endpoint. Members are
    // destroyed in reverse order, so both boot device objects go before the controller they were
    // built on.
    std::shared_ptr<BootDeviceEndpoint> endpoint = std::make_shared<BootDeviceEndpoint>();
    std::unique_ptr<vx::hid::HidController> controller;
    std::unique_ptr<vx::mouseflash::MouseBootDevice> configurator, mouseflash;
    vx::hid::HidDevice* device = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    // An empty input has no data[0], and size - 1 would wrap round.
    if (!s.device || size == 0) return 0;
    // Setup outlives each input, so an answer left from the previous one would upset the checks
    // below.
    s.configurator->clearAnswer();
    s.mouseflash->clearAnswer();
    s.configurator->handleAnswer(s.device, data[0], data + 1, size - 1);
    s.mouseflash->handleAnswer(s.device, data[0], data + 1, size - 1);
    // The configurator takes only 36-byte answers; mouseflash any report.
    if (s.configurator->answered() != (size - 1 == vx::mouseflash::kAnswerLength)) __builtin_trap();
    if (!s.mouseflash->answered()) __builtin_trap();
    // With 41 input bytes the report has 40, and the first 36 are compared; with one input byte n
    // is 0 and nothing is.
    const size_t n = std::min(size - 1, vx::mouseflash::kAnswerLength);
    if (std::memcmp(s.mouseflash->answer().data(), data + 1, n) != 0) __builtin_trap();
    // A report of another device is no answer.
    s.mouseflash->clearAnswer();
    s.mouseflash->handleAnswer(nullptr, data[0], data + 1, size - 1);
    if (s.mouseflash->answered()) __builtin_trap();
    return 0;
}
