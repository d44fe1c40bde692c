/*
 * Emulates a keyboard boot loader on top of an in-memory 64 KiB flash image. The HID interface
 * forwards feature reports to the handshake and output reports to the request handler, which share
 * one small session state: the handshake stage and the initialised flag. By default a host has to
 * finish the handshake and then send Init before erase, write, read and End take effect. End sends
 * its answer first, then two timers take the device off the bus and bring it back with the version
 * found in the flash.
 */
#include "emulator/boot/keyboard_boot.h"

#include "emulator/identities.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <random>

namespace vx::emu {

namespace {

constexpr uint8_t kReportId = 5;
constexpr size_t kReportLength = 64;
// Six header bytes, the data and one checksum byte fill the report: 6 + 57 + 1 = 64.
constexpr size_t kMaxData = 57;
constexpr uint8_t kInit = 0x80, kErase = 0x81, kWrite = 0x82, kRead = 0x83, kEnd = 0x84,
                  kFiller = 0xFF;
constexpr uint8_t kOk = 0, kBadPacket = 1, kNotInitialised = 2, kVerify = 3, kProtected = 4,
                  kUnknown = 255;
constexpr uint8_t kRestartParameter = 50;
constexpr int kNameString = 10;

// The boot code's entry handshake: the opening payload, then eight words.
using Payload = std::array<uint8_t, 7>;
constexpr Payload kOpening{0x48, 0x56, 0x42, 0x4C, 0x01, 0x00, 0x5A};
// The row order matters: the word at index n is accepted only at handshake stage n + 1.
constexpr std::array<Payload, 8> kWords{{
    {0x11, 0x9E, 0x27, 0xC4, 0x5B, 0x03, 0xE8},
    {0x22, 0x4D, 0xB1, 0x70, 0x9A, 0x16, 0x3F},
    {0x33, 0xF2, 0x68, 0x0D, 0xC7, 0x81, 0x54},
    {0x44, 0x1B, 0xD5, 0xA3, 0x2E, 0x69, 0xB0},
    {0x55, 0x87, 0x3C, 0xE1, 0x46, 0xFA, 0x0B},
    {0x66, 0xD0, 0x92, 0x5F, 0x38, 0x24, 0xCD},
    {0x77, 0x39, 0x7A, 0x86, 0xF1, 0xBE, 0x62},
    {0x88, 0x64, 0x0F, 0x2B, 0xDD, 0x57, 0x91},
}};

// The counts leave out the report id: 63 bytes plus the id give the 64 that handleRequest demands,
// 7 plus the id the 8 that handleHandshake demands. Change them together.
std::vector<uint8_t> bootLoaderDescriptor() {
    return {
        0x06, 0xFF, 0x01,          // Usage Page 0x01FF
        0x09, 0x01,                // Usage 1
        0xA1, 0x01,                // Collection (Application)
        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
        0x85, kReportId,           //   Report ID 5
        0x09, 0x01, 0x95, 0x3F, 0x81, 0x02,   // 63-byte input
        0x09, 0x02, 0x95, 0x3F, 0x91, 0x02,   // 63-byte output
        0x09, 0x03, 0x95, 0x07, 0xB1, 0x02,   // 7-byte feature (handshake)
        0xC0,
    };
}

// Sum modulo 256: 0xFF + 0x02 gives 0x01.
uint8_t sum8(const uint8_t* p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint8_t(s + p[i]);
    return s;
}

// Rounds up, so a timer is not set shorter than the time asked for: 10000 gives 10, 10001 gives
// 11.
int64_t millis(int64_t micros) { return (micros + 999) / 1000; }

}  // namespace

// --- interface ---------------------------------------------------------------

KeyboardBootInterface::KeyboardBootInterface(KeyboardBootSide* side) : side_(side) {
    setReportDescriptor(bootLoaderDescriptor());
}

void KeyboardBootInterface::onOutputReport(const std::vector<uint8_t>& report) {
    side_->handleRequest(report);
}

bool KeyboardBootInterface::onSetFeature(const std::vector<uint8_t>& report) {
    return side_->handleHandshake(report);
}

// --- the boot loader -----------------------------------------------------------

KeyboardBootSide::KeyboardBootSide(EmulatedDevice& device, uint16_t appVersion, std::u16string loaderName)
    : device_(device), iface_(std::make_shared<KeyboardBootInterface>(this)) {
    auto info = veltraxIdentity(kKeyboardProductId, u"Corvid", u"D55-EMU-0001");
    iface_->setIdentity(info);
    iface_->setString(kNameString, loaderName);
    device_.addInterface(iface_);
    flash_ = makeApplication(appVersion, std::string(loaderName.begin(), loaderName.end()));
    device_.setVersion(appVersion);
}

KeyboardBootSide::~KeyboardBootSide() = default;

// Builds an image that passes applicationValid. The generator is seeded from the version, so the
// same arguments give the same image.
std::vector<uint8_t> KeyboardBootSide::makeApplication(uint16_t version, const std::string& loaderName) {
    std::vector<uint8_t> f(0x10000, 0xFF);
    // Some boot code below the region, program bytes in it.
    std::mt19937 rng(0xD55u ^ version);
    for (uint32_t a = 0; a < 0x2000; ++a) f[a] = uint8_t(rng());
    for (uint32_t a = 0x8080; a < 0xC000; ++a) f[a] = uint8_t(rng());
    const uint8_t header[4] = {0x80, 0x19, 0x19, 0x80};
    std::copy(header, header + 4, f.begin() + 0x8004);
    uint32_t p = 0x8008;
    f[p++] = 1;
    // The entries must fit the block (0x8008..0x807F) with the version entry.
    for (char c : loaderName.substr(0, 0x80 - 0x08 - 1 - 1 - 8)) f[p++] = uint8_t(c);
    f[p++] = 0;
    f[p++] = 2;
    // One character per nibble, so 0x0123 is stored as "01.23". A nibble above 9 gives a character
    // after '9' (0xA gives 0x3A), which applicationVersion maps back to the same nibble.
    const int nibbles[4] = {version >> 12 & 0xF, version >> 8 & 0xF, version >> 4 & 0xF, version & 0xF};
    f[p++] = uint8_t(0x30 + nibbles[0]);
    f[p++] = uint8_t(0x30 + nibbles[1]);
    f[p++] = '.';
    f[p++] = uint8_t(0x30 + nibbles[2]);
    f[p++] = uint8_t(0x30 + nibbles[3]);
    f[p++] = 0;
    f[p++] = 0;
    uint32_t sum = 0;
    // Has to run after the block is complete. The four sum bytes at 0x8000 stay outside the range,
    // otherwise storing the sum would change it.
    for (uint32_t a = 0x8004; a < kRegionEnd; ++a) sum += f[a];
    for (int i = 0; i < 4; ++i) f[0x8000 + i] = uint8_t(sum >> (8 * i));
    return f;
}

void KeyboardBootSide::setFlash(std::vector<uint8_t> flash) {
    // Other methods index the image without a size check and rely on 64 KiB: a shorter image is
    // padded with 0xFF, a longer one is cut.
    flash.resize(0x10000, 0xFF);
    flash_ = std::move(flash);
}

// A fully erased region fails: the stored word reads 0xFFFFFFFF, while 0x6FFC bytes of 0xFF add up
// to only 0x6F8C04.
bool KeyboardBootSide::applicationValid() const {
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t(flash_[0x8000 + i]) << (8 * i);
    uint32_t sum = 0;
    for (uint32_t a = 0x8004; a < kRegionEnd; ++a) sum += flash_[a];
    return stored == sum && flash_[0x8004] == 0x80 && flash_[0x8005] == 0x19 &&
           flash_[0x8006] == 0x19 && flash_[0x8007] == 0x80;
}

uint16_t KeyboardBootSide::applicationVersion() const {
    if (!applicationValid()) return 0;
    // Entry 1 (the name), then entry 2: five characters "VV.VV".
    uint32_t p = 0x8008;
    if (flash_[p] != 1) return 0;
    ++p;
    while (p < 0x8080 && flash_[p] != 0) ++p;
    ++p;
    // The bound is tested first, so the bytes p to p + 5 are read only inside the block, even when
    // the name has no terminator.
    if (p + 6 > 0x8080 || flash_[p] != 2 || flash_[p + 3] != '.') return 0;
    auto nib = [&](uint32_t a) { return uint16_t((flash_[a] - 0x30) & 0xF); };
    return uint16_t(nib(p + 1) << 12 | nib(p + 2) << 8 | nib(p + 4) << 4 | nib(p + 5));
}

int KeyboardBootSide::commandCount(uint8_t command) const {
    auto it = commands_.find(command);
    return it == commands_.end() ? 0 : it->second;
}

// Runs when a report arrives, not when the device is plugged in, so the session is cleared by the
// first report handled under the new path.
void KeyboardBootSide::followEnumeration() {
    if (iface_->path() == enumeration_) return;
    enumeration_ = iface_->path();
    handshake_ = 0;
    initialised_ = false;
}

void KeyboardBootSide::powerUp(vx::hid::VirtualBackend* backend) {
    if (device_.plugged()) return;
    // Set before the plug, so the device already appears with the version held in flash.
    device_.setVersion(applicationVersion());
    device_.plug(backend);
}

// The opening gives stage 1, the first word 2, the eighth 9. The opening is accepted at every
// stage and also ends an initialised session, so Init is needed again.
bool KeyboardBootSide::handleHandshake(const std::vector<uint8_t>& report) {
    followEnumeration();
    if (report.size() != 8 || report[0] != kReportId) return false;
    Payload p;
    std::copy(report.begin() + 1, report.end(), p.begin());
    if (p == kOpening) {
        handshake_ = 1;
        initialised_ = false;
        return true;
    }
    // The range check keeps the index inside kWords. At stage 9 no word is left to match, so a
    // further report other than the opening falls through to the reset below.
    if (handshake_ >= 1 && handshake_ <= 8 && p == kWords[size_t(handshake_ - 1)]) {
        ++handshake_;
        return true;
    }
    handshake_ = 0;
    return false;
}

// The first failing check sets the status, in this order: checksum, length, Init, unknown command,
// missing Init, then the command's own limits. An unknown command therefore gets 255 even before
// Init. A report of the wrong size or id gets no answer.
void KeyboardBootSide::handleRequest(const std::vector<uint8_t>& report) {
    if (report.size() != kReportLength || report[0] != kReportId) return;
    followEnumeration();
    const uint8_t command = report[1];
    if (command == kFiller) return;   // fillers are never answered
    // Counted before the checks, so refused requests show in commandCount too.
    ++commands_[command];

    const uint32_t address = uint32_t(report[3]) | uint32_t(report[4]) << 8;
    const size_t length = report[5];
    std::vector<uint8_t> answer(kReportLength, 0);
    answer[0] = kReportId;
    answer[1] = command;
    answer[3] = report[3];
    answer[4] = report[4];
    answer[5] = report[5];

    // Addresses have 16 bits, so a + n cannot wrap. The end is exclusive: the last block that fits
    // starts at 0xE000, since 0xE000 + 0x1000 is 0xF000.
    auto inRegion = [&](uint32_t a, size_t n) { return a >= kRegionStart && a + n <= kRegionEnd; };
    uint8_t status = kOk;
    if (sum8(report.data(), 63) != report[63]) {
        status = kBadPacket;
    } else if (length > kMaxData) {
        status = kBadPacket;
    } else if (command == kInit) {
        // Assigned, not just set: an Init sent without a complete handshake also ends a session
        // opened earlier, while the handshake is required.
        initialised_ = !requireHandshake_ || handshake_ == 9;
        status = initialised_ ? kOk : kNotInitialised;
    } else if (command != kErase && command != kWrite && command != kRead && command != kEnd) {
        status = kUnknown;
    } else if (!initialised_) {
        status = kNotInitialised;
    } else if (command == kErase) {
        // The whole block goes, whatever the length byte says; the length is only echoed here.
        if (!inRegion(address, kBlock) || address % kBlock != 0) status = kProtected;
        else std::fill(flash_.begin() + address, flash_.begin() + address + kBlock, 0xFF);
    } else if (command == kWrite) {
        if (!inRegion(address, length)) {
            status = kProtected;
        } else {
            for (size_t i = 0; i < length; ++i) {
                // The echo is what the cell holds afterwards; a stuck cell
                // latches the byte for the echo but does not program.
                if (int(address + i) == stuckCell_) {
                    answer[6 + i] = report[6 + i];
                    continue;
                }
                // Programming only clears bits: 0xF0 in the cell and 0x3C in the request leave
                // 0x30.
                flash_[address + i] &= report[6 + i];
                answer[6 + i] = flash_[address + i];
            }
        }
    } else if (command == kRead) {
        if (!inRegion(address, length)) {
            status = kProtected;
        } else {
            // The data is copied before the comparison, so an answer with status 3 still shows
            // what the flash holds.
            std::copy_n(flash_.begin() + address, length, answer.begin() + 6);
            if (!std::equal(flash_.begin() + address, flash_.begin() + address + length,
                            report.begin() + 6))
                status = kVerify;
        }
    } else if (command == kEnd) {
        if (report[2] != kRestartParameter) status = kBadPacket;
    }
    answer[2] = status;
    // Computed last, because it covers the status byte as well.
    answer[63] = sum8(answer.data(), 63);
    iface_->sendReport(answer);

    if (command == kEnd && status == kOk) restart();
}

void KeyboardBootSide::restart() {
    initialised_ = false;
    handshake_ = 0;
    ++restarts_;
    // The answer must leave before the keyboard drops off the bus.
    int64_t away = std::max(restartDelayMicros_, iface_->timing().inMicros + 1000);
    // Using context_ as the timer's context ties the callback to this object: once context_ is
    // destroyed, a pending callback no longer runs.
    QTimer::singleShot(std::chrono::milliseconds(millis(away)), Qt::PreciseTimer, &context_, [this] {
        // Pulled from the bus before it could restart: it stays away.
        if (!device_.plugged()) return;
        auto* backend = device_.backend();
        device_.unplug();
        QTimer::singleShot(std::chrono::milliseconds(millis(restartDelayMicros_)), Qt::PreciseTimer,
                           &context_, [this, backend] {
            device_.setVersion(applicationVersion());
            // The device may have been plugged in again during the pause, for instance by powerUp;
            // then it is left as it is.
            if (backend && !device_.plugged()) device_.plug(backend);
        });
    });
}

}  // namespace vx::emu
