/*
 * Plays the device side of a vendor HID interface without hardware. The host's writes and feature
 * sets are stored with their arrival time, a write then runs the test's onWrite hook and, with
 * echo on, is answered by an input report that repeats its code. Feature reads are served from a
 * payload the test fills in. Two factory functions build the mouse and the keyboard variant.
 */
#include "tests/devices/test_endpoint.h"

#include "platform/wait.h"

#include <QTimer>

namespace vx::test {

std::vector<uint8_t> vendorDescriptor(uint16_t usage, uint8_t inId, uint8_t outId, uint8_t inCount,
                                      uint8_t outCount) {
    // Low byte first, as HID items store it: 0xFF32 becomes 0x32, 0xFF. The same value serves as
    // usage page and as usage.
    const uint8_t lo = uint8_t(usage), hi = uint8_t(usage >> 8);
    return {
        0x06, lo, hi,              // Usage Page (vendor)
        0x0A, lo, hi,              // Usage (vendor)
        0xA1, 0x01,                // Collection (Application)
        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // 0..255, 8 bits
        0x85, inId, 0x09, 0x01, 0x95, inCount, 0x81, 0x02,    // Input
        0x85, outId, 0x09, 0x02, 0x95, outCount, 0x91, 0x02,  // Output
        0x85, 0x3F, 0x09, 0x03, 0x95, 0x04, 0xB1, 0x02,       // Feature 63: stamp
        0x85, 0x21, 0x09, 0x04, 0x95, 0x08, 0xB1, 0x02,       // Feature 0x21
        0xC0,
    };
}

TestEndpoint::TestEndpoint(uint16_t productId, uint16_t usage, uint8_t id, uint16_t version)
    : descriptor(vendorDescriptor(usage, id, id)), reportId(id) {
    info.vendorId = 0x14A5;
    info.productId = productId;
    info.versionNumber = version;
    info.productName = u"Test device";
}

void TestEndpoint::sendCode(uint8_t code, int delayMs) {
    std::vector<uint8_t> r(64, 0);
    r[0] = reportId;
    r[1] = code;
    if (delayMs <= 0) {
        sendInput(r);
        return;
    }
    // Bound to the endpoint's context: a pending answer dies with it.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, &context_, [this, r] { sendInput(r); });
}

// The hook runs before the echo, so a report it sends reaches the host ahead of an undelayed echo.
// A write of one byte holds no code and gets no echo.
bool TestEndpoint::hostWrite(const uint8_t* data, size_t len) {
    std::vector<uint8_t> bytes(data, data + len);
    writes.push_back({bytes, vx::platform::monotonicMicros()});
    if (onWrite) onWrite(bytes);
    if (echo && len > 1) sendCode(data[1], answerDelayMs);
    return true;
}

bool TestEndpoint::hostGetFeature(uint8_t* buf, size_t len) {
    // Feature reads under another report id fail, which plays a device that stalls the request.
    if (buf[0] != 0x21) return false;
    // The buffer starts with the report id, so payload byte 0 goes to buf[1]. Copying stops at the
    // shorter of the two, and bytes past the payload keep their old value.
    for (size_t i = 1; i < len && i - 1 < featurePayload.size(); ++i) buf[i] = featurePayload[i - 1];
    if (featureAnswerId) buf[0] = featureAnswerId;
    return true;
}

bool TestEndpoint::hostSetFeature(const uint8_t* buf, size_t len) {
    featureSets.emplace_back(buf, buf + len);
    featureMicros.push_back(vx::platform::monotonicMicros());
    return true;
}

std::shared_ptr<TestEndpoint> mouseEndpoint(uint16_t version) {
    return std::make_shared<TestEndpoint>(0xB013, 0xFF32, 4, version);
}

std::shared_ptr<TestEndpoint> keyboardEndpoint(uint16_t version) {
    return std::make_shared<TestEndpoint>(0xB016, 0xFF19, 9, version);
}

}  // namespace vx::test
