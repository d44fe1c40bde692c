// A small vendor-interface endpoint for the device-object tests: a real
// report descriptor, command echo with a configurable latency, scripted
// extra answers, and a record of what the host sent and when.
#pragma once

#include "platform/hid_virtual.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vx::test {

// A vendor descriptor: usage page and usage `usage`; input and output
// reports of `inCount`/`outCount` bytes under report ids `inId`/`outId`;
// feature report 63 with 4 bytes (the host stamp) and feature 0x21 with
// 8 bytes.
std::vector<uint8_t> vendorDescriptor(uint16_t usage, uint8_t inId, uint8_t outId, uint8_t inCount = 63,
                                      uint8_t outCount = 63);

class TestEndpoint : public vx::hid::VirtualEndpoint {
public:
    struct Write {
        std::vector<uint8_t> bytes;
        int64_t micros;  // when the host's write reached the endpoint
    };

    TestEndpoint(uint16_t productId, uint16_t usage, uint8_t reportId, uint16_t version = 0x0012);

    vx::hid::DeviceInfo info;
    std::vector<uint8_t> descriptor;
    uint8_t reportId;

    // Answer every output report with an input report repeating its code.
    bool echo = true;
    // Delay of that answer (0: next event-loop pass).
    int answerDelayMs = 0;
    // Called on every output report (after it was recorded).
    std::function<void(const std::vector<uint8_t>&)> onWrite;

    std::vector<Write> writes;
    std::vector<std::vector<uint8_t>> featureSets;
    std::vector<int64_t> featureMicros;
    // Answer of get-feature: copied after the report id. `featureAnswerId`
    // replaces the report id of the answer when not 0.
    std::vector<uint8_t> featurePayload;
    uint8_t featureAnswerId = 0;

    // An input report: report id, then `code`, then zeros up to 64 bytes.
    void sendCode(uint8_t code, int delayMs = 0);
    void sendRaw(std::vector<uint8_t> report) { sendInput(report); }

    vx::hid::DeviceInfo identity() const override { return info; }
    std::vector<uint8_t> reportDescriptor() const override { return descriptor; }
    bool hostWrite(const uint8_t* data, size_t len) override;
    bool hostGetFeature(uint8_t* buf, size_t len) override;
    bool hostSetFeature(const uint8_t* buf, size_t len) override;
    void hostOpened() override { ++opened; }

    int opened = 0;  // times the host opened the interface

private:
    QObject context_;
};

std::shared_ptr<TestEndpoint> mouseEndpoint(uint16_t version = 0x0012);
std::shared_ptr<TestEndpoint> keyboardEndpoint(uint16_t version = 0x0215);

}  // namespace vx::test
