// Any bytes as an input report of the keyboard's boot loader, through the
// reply handler of both programs (configurator and keyflash).
#include "firmware/boot_loader.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/hid_virtual.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A boot-loader interface that takes every write.
class BootLoaderEndpoint : public vx::hid::VirtualEndpoint {
public:
    vx::hid::DeviceInfo identity() const override {
        vx::hid::DeviceInfo i;
        i.vendorId = 0x14A5;
        i.productId = 0xB016;
        return i;
    }
    std::vector<uint8_t> reportDescriptor() const override {
        return {0x06, 0xFF, 0x01, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                0x85, 0x05, 0x09, 0x01, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02,
                0x09, 0x03, 0x95, 0x07, 0xB1, 0x02, 0xC0};
    }
    bool hostWrite(const uint8_t*, size_t) override { return true; }
    bool hostGetFeature(uint8_t*, size_t) override { return false; }
    bool hostSetFeature(const uint8_t*, size_t) override { return true; }
};

struct Setup {
    Setup() {
        auto backend = std::make_unique<vx::hid::VirtualBackend>();
        backend->plug(endpoint);
        controller = std::make_unique<vx::hid::HidController>(std::move(backend));
        configurator = std::make_unique<vx::firmware::BootLoader>(*controller, vx::firmware::BootFlavor::Configurator, false);
        device = configurator->acquire({});
        keyflash = std::make_unique<vx::firmware::BootLoader>(*controller, vx::firmware::BootFlavor::KeyFlash, false);
    }
    std::shared_ptr<BootLoaderEndpoint> endpoint = std::make_shared<BootLoaderEndpoint>();
    std::unique_ptr<vx::hid::HidController> controller;
    std::unique_ptr<vx::firmware::BootLoader> configurator, keyflash;
    vx::hid::HidDevice* device = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    if (!s.device || size == 0) return 0;
    // As delivered (report id first), and as a well-formed 64-byte reply.
    s.configurator->handleReply(s.device, data[0], data + 1, size - 1);
    if (size >= 64) s.configurator->handleReply(s.device, 5, data + 1, 63);
    int v = s.configurator->replyValidity();
    if (v < -1 || v > 1) __builtin_trap();
    // keyflash takes replies only while it awaits one (it never does here),
    // and only from the device it holds.
    s.keyflash->handleReply(s.device, 5, data + 1, size - 1);
    if (s.keyflash->replyValidity() != 0) __builtin_trap();
    return 0;
}
