/*
 * Emulates a mouse that swaps its USB interfaces between an application guise and a boot device,
 * along with the flash programming done in the latter. String reads on the application interfaces
 * feed a three-entry window, and the matching sequence starts the switch. In boot mode an output
 * report acts on the register state (lock, timing, address) and the flash image and is then
 * answered; the leave command starts the switch back. Both directions share one timed unplug and
 * replug, which falls back to the boot device when the image is not valid.
 */
#include "emulator/boot/mouse_boot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QTimer>

#include <algorithm>
#include <random>

namespace vx::emu {

namespace {

constexpr uint16_t kChipVendor = 0x062A;
constexpr uint16_t kChipBootProduct = 0x32AB;
constexpr size_t kReportLength = 37;    // report id 0 + 36 bytes
constexpr uint8_t kRegister = 0xF0, kErase = 0xEF, kRead = 0xF1, kLeave = 0xBB;
constexpr uint8_t kRegPage = 0x18;
constexpr uint8_t kRegLock = 0xCE, kRegTiming = 0xCC, kRegAddress = 0xC8, kRegProgram = 0xCA;
constexpr uint16_t kUnlock = 0x5AA5;
constexpr uint16_t kEraseTiming = 0x0753, kProgramTiming = 0x01E0;
// Erasing works on 512 bytes and programming on 32, so filling one erased block takes 16 program
// steps.
constexpr uint32_t kBlock = 512, kStep = 32;
// The boot-entry request: string descriptors read in this order.
constexpr std::array<int, 3> kEntryStrings{0xE7, 0x5C, 0xB3};

std::vector<uint8_t> bootDeviceDescriptor() {
    return {
        0x06, 0x32, 0xFF,          // Usage Page 0xFF32
        0x09, 0x00,                // Usage 0
        0xA1, 0x01,                // Collection (Application)
        0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
        0x09, 0x01, 0x95, 0x24, 0x81, 0x02,   // 36-byte input
        0x09, 0x02, 0x95, 0x24, 0x91, 0x02,   // 36-byte output
        0xC0,
    };
}

// Rounds up to whole milliseconds, so a delay of 1 microsecond still becomes 1 ms and not 0.
int64_t millis(int64_t micros) { return (micros + 999) / 1000; }

}  // namespace

MouseBootInterface::MouseBootInterface(MouseBootSide* side) : side_(side) {
    setReportDescriptor(bootDeviceDescriptor());
    vx::hid::DeviceInfo info;
    info.vendorId = kChipVendor;
    info.productId = kChipBootProduct;
    info.productName = u"USB Boot Device";
    info.manufacturer = u"Chip Vendor";
    setIdentity(info);
    setString(1, u"Chip Vendor");
    setString(2, u"USB Boot Device");
}

void MouseBootInterface::onOutputReport(const std::vector<uint8_t>& report) {
    side_->handleReport(report);
}

MouseBootSide::MouseBootSide(EmulatedDevice& mouse, uint16_t appVersion)
    : device_(mouse), app_(mouse.interfaces()), boot_(std::make_shared<MouseBootInterface>(this)) {
    // The interfaces share one window of reads, so the sequence counts even when it is spread over
    // several of them. The boot interface gets no observer.
    for (auto& i : app_) i->setStringObserver([this](int index) { stringRead(index); });
    flash_ = makeApplication(appVersion);
    device_.setVersion(appVersion);
}

MouseBootSide::~MouseBootSide() {
    saveFlash();
    // The observers hold a pointer to this object, while the interfaces are shared and may live
    // longer, so they are detached here.
    for (auto& i : app_) i->setStringObserver({});
}

// The version is written before the sum because the sum covers it. Seeding from the version makes
// the image repeatable.
std::vector<uint8_t> MouseBootSide::makeApplication(uint16_t version) {
    std::vector<uint8_t> f(0x10000, 0xFF);
    std::mt19937 rng(0xA17u ^ version);
    for (uint32_t a = kProgramStart; a < kProgramEnd - 4; ++a) f[a] = uint8_t(rng());
    f[kProgramEnd - 4] = uint8_t(version);
    f[kProgramEnd - 3] = uint8_t(version >> 8);
    uint32_t sum = 0;
    for (uint32_t a = kProgramStart; a < kProgramEnd - 2; ++a) sum += f[a];
    f[kProgramEnd - 2] = uint8_t(sum);
    f[kProgramEnd - 1] = uint8_t(sum >> 8);
    return f;
}

void MouseBootSide::setFlash(std::vector<uint8_t> flash) {
    // Keeps the image at 64 KiB, which the unchecked indexing elsewhere relies on.
    flash.resize(0x10000, 0xFF);
    flash_ = std::move(flash);
}

bool MouseBootSide::applicationValid() const {
    uint32_t sum = 0;
    for (uint32_t a = kProgramStart; a < kProgramEnd - 2; ++a) sum += flash_[a];
    uint16_t stored = uint16_t(flash_[kProgramEnd - 2] | flash_[kProgramEnd - 1] << 8);
    uint16_t version = uint16_t(flash_[kProgramEnd - 4] | flash_[kProgramEnd - 3] << 8);
    // The sum is cut to the 16 bits the trailer can hold. The version test turns down a blank
    // version word even where the sum fits.
    return stored == uint16_t(sum) && version != 0xFFFF;
}

uint16_t MouseBootSide::applicationVersion() const {
    if (!applicationValid()) return 0;
    return uint16_t(flash_[kProgramEnd - 4] | flash_[kProgramEnd - 3] << 8);
}

uint16_t MouseBootSide::programChecksum() const {
    // The 0xC800 bytes outside the program area count as 0xFF whatever flash_ holds there. The
    // loop below includes the trailer.
    uint32_t sum = 0xFF * (0x10000 - (kProgramEnd - kProgramStart));
    for (uint32_t a = kProgramStart; a < kProgramEnd; ++a) sum += flash_[a];
    return uint16_t(sum);
}

int MouseBootSide::commandCount(uint8_t command) const {
    auto it = commands_.find(command);
    return it == commands_.end() ? 0 : it->second;
}

// The guise follows from the image at this moment, so load or set the flash first. Interfaces and
// version are in place before the plug, because that is when the device shows itself to the host.
void MouseBootSide::powerUp(vx::hid::VirtualBackend* backend) {
    if (device_.plugged() || !backend) return;
    bool boot = !applicationValid();
    device_.setInterfaces(boot ? std::vector<std::shared_ptr<EmulatedInterface>>{boot_} : app_);
    device_.setVersion(boot ? kBootCodeVersion : applicationVersion());
    bootMode_ = boot;
    unlocked_ = false;
    device_.plug(backend);
}

void MouseBootSide::stringRead(int index) {
    if (bootMode_ || ignoreEntry_ || switching_) return;
    // A sliding window, so reads before the sequence do no harm: 0x02, 0xE7, 0x5C, 0xB3 matches on
    // the last read. A foreign read in between breaks it, as in 0xE7, 0x5C, 0x02, 0xB3.
    lastStrings_[0] = lastStrings_[1];
    lastStrings_[1] = lastStrings_[2];
    lastStrings_[2] = index;
    if (lastStrings_ != kEntryStrings) return;
    // Emptied, so a later request needs three new reads.
    lastStrings_ = {-1, -1, -1};
    ++switches_;
    // Not from inside the host's string request: the firmware finishes the
    // transfer, then resets.
    switchTo(true);
}

void MouseBootSide::setTiming(const TimingModel& t) {
    for (auto& i : app_) i->setTiming(t);
    boot_->setTiming(t);
}

// The path is kept even when the file is missing or has another size; the present image then
// stays, and the next save writes it there. Call this before powerUp, which picks the guise from
// the image.
void MouseBootSide::setFlashFile(const QString& path) {
    flashFile_ = path;
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != 0x10000) return;
    const QByteArray bytes = f.readAll();
    if (bytes.size() == 0x10000) flash_.assign(bytes.begin(), bytes.end());
}

bool MouseBootSide::saveFlash() const {
    if (flashFile_.isEmpty()) return false;
    // QSaveFile does not create directories, so the folder has to exist first.
    QDir().mkpath(QFileInfo(flashFile_).absolutePath());
    // The old file is replaced only by commit, so a failed write leaves it intact.
    QSaveFile f(flashFile_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(reinterpret_cast<const char*>(flash_.data()), qint64(flash_.size())) != qint64(flash_.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

void MouseBootSide::switchTo(bool boot) {
    saveFlash();
    // Blocks further entry requests until the mouse is back or the restart is dropped.
    switching_ = true;
    auto* backend = device_.backend();
    // An answer still on its way leaves before the mouse drops off the bus.
    int64_t away = std::max(restartDelayMicros_, boot_->timing().inMicros + 1000);
    QTimer::singleShot(std::chrono::milliseconds(millis(away)), Qt::PreciseTimer,
                       &context_, [this, backend, boot] {
        // Pulled from the bus before it could restart: it stays away.
        if (!device_.plugged()) {
            switching_ = false;
            return;
        }
        device_.unplug();
        // Validity is checked when the mouse leaves the bus, not when the switch was requested.
        // Leaving with a half-programmed image therefore ends in the boot device again.
        bool toBoot = boot || !applicationValid();
        device_.setInterfaces(toBoot ? std::vector<std::shared_ptr<EmulatedInterface>>{boot_} : app_);
        device_.setVersion(toBoot ? kBootCodeVersion : applicationVersion());
        bootMode_ = toBoot;
        unlocked_ = false;
        QTimer::singleShot(std::chrono::milliseconds(millis(restartDelayMicros_)), Qt::PreciseTimer,
                           &context_, [this, backend] {
            switching_ = false;
            // The backend was noted before the unplug. If the mouse was plugged in during the
            // pause, it is not plugged a second time.
            if (backend && !device_.plugged()) device_.plug(backend);
        });
    });
}

// The answer has no status byte: a refused operation is echoed like a successful one and shows
// only in refused_ and in what a later read returns.
void MouseBootSide::handleReport(const std::vector<uint8_t>& report) {
    if (report.size() != kReportLength || !bootMode_) return;
    const uint8_t command = report[1], p1 = report[2], p2 = report[3], length = report[4];
    const uint8_t* data = report.data() + 5;
    ++commands_[command];

    std::vector<uint8_t> answer(kReportLength, 0);
    answer[1] = command;
    answer[2] = p1;
    answer[3] = p2;
    answer[4] = length;
    auto inProgram = [](uint32_t a, uint32_t n) { return a >= kProgramStart && a + n <= kProgramEnd; };

    switch (command) {
    case kRegister: {
        if (p2 != kRegPage) { ++refused_; break; }
        uint16_t value = uint16_t(data[0] | data[1] << 8);
        if (p1 == kRegLock && length == 2) {
            unlocked_ = value == kUnlock;
        } else if (p1 == kRegTiming && length == 2) {
            timing_ = value;
        } else if (p1 == kRegAddress && length == 2) {
            // Undoes the host's offset of 0x40 modulo 256: for 0xC200 the host sends 0x00, 0x02,
            // and 0x02 - 0x40 wraps to 0xC2.
            address_ = uint32_t(data[0]) | uint32_t(uint8_t(data[1] - 0x40)) << 8;
        } else if (p1 == kRegProgram && length == kStep) {
            // address_ does not advance after a step, so the host has to set it again for the next
            // 32 bytes. Otherwise the new data would be ANDed into the same cells.
            if (!unlocked_ || timing_ != kProgramTiming || !inProgram(address_, kStep)) {
                ++refused_;
                break;
            }
            for (uint32_t i = 0; i < kStep; ++i)
                if (int(address_ + i) != stuckCell_) flash_[address_ + i] &= data[i];
            ++programmedSteps_;
        } else {
            ++refused_;
        }
        break;
    }
    case kErase:
        // The address must be the start of a block and is not rounded down. The last one is
        // 0xF600, since 0xF600 + 0x200 is 0xF800.
        if (!unlocked_ || timing_ != kEraseTiming || address_ % kBlock != 0 || !inProgram(address_, kBlock)) {
            ++refused_;
            break;
        }
        std::fill(flash_.begin() + address_, flash_.begin() + address_ + kBlock, 0xFF);
        ++erasedBlocks_;
        break;
    case kRead: {
        uint32_t a = uint32_t(p1) | uint32_t(p2) << 8;
        // Reading needs no unlock and is not limited to the program area. Past the end of the
        // image it yields 0xFF: from 0xFFF0, 16 bytes come from flash and 16 are filler.
        for (uint32_t i = 0; i < kStep; ++i) answer[5 + i] = a + i < flash_.size() ? flash_[a + i] : 0xFF;
        break;
    }
    case kLeave:
        break;
    default:
        ++refused_;
        break;
    }
    boot_->sendReport(answer);

    // Comes after sendReport, so the answer is queued before the switch starts its timer.
    if (command == kLeave) {
        ++restarts_;
        switchTo(false);
    }
}

}  // namespace vx::emu
