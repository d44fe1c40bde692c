/*
 * Frames an emulated device's memory as a checksummed state file and moves its interfaces on and
 * off a backend as one unit. Firmware changes reach the disk through memoryCommitted(), which
 * marks the memory dirty and saves at once when a state file is set; a failed save leaves the
 * mark, so unplug() and finalSave() try again. plug() gives the interfaces one shared bus number
 * and completes their identities before the backend sees them. A derived class has to call
 * finalSave() in its own destructor, because saving uses virtual functions that the base
 * destructor can no longer reach.
 */
#include "emulator/emulated_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace vx::emu {

namespace {

// USB addresses 1..127 on bus 1, handed out in turn like a host controller
// does; every enumeration takes the next one.
uint32_t nextBusNumber() {
    static int address = 1;
    // The first call gives 2, and 127 wraps to 1, so address 0 never comes up. All devices of the
    // process share the counter.
    address = address % 127 + 1;
    return (1u << 8) | uint32_t(address);
}

const char kMagic[8] = {'V', 'X', 'E', 'M', 'U', '1', 0, 0};
constexpr uint16_t kFileSeed = 0x5645;
// decodeStateFile() refuses a larger blob, so what saveMemory() returns has to fit in this.
constexpr size_t kMaxBlob = 1u << 20;

uint16_t sum(const uint8_t* p, size_t n) {
    uint32_t s = kFileSeed;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return uint16_t(s);
}

}  // namespace

std::vector<uint8_t> encodeStateFile(uint16_t tag, const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> out(kMagic, kMagic + 8);
    out.push_back(uint8_t(tag));
    out.push_back(uint8_t(tag >> 8));
    uint32_t n = uint32_t(blob.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), blob.begin(), blob.end());
    // Covers the 14 header bytes as well as the blob, so the tag and the length count too.
    uint16_t s = sum(out.data(), out.size());
    out.push_back(uint8_t(s));
    out.push_back(uint8_t(s >> 8));
    return out;
}

bool decodeStateFile(const std::vector<uint8_t>& file, uint16_t tag, std::vector<uint8_t>* blob) {
    if (file.size() < 16 || std::memcmp(file.data(), kMagic, 8) != 0) return false;
    uint16_t t = uint16_t(file[8] | (file[9] << 8));
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(file[10 + i]) << (8 * i);
    // The length is bounded before it serves as an offset, and the file must end right after the
    // checksum: a 3-byte blob needs exactly 19 bytes.
    if (t != tag || n > kMaxBlob || file.size() != 14 + size_t(n) + 2) return false;
    uint16_t s = uint16_t(file[14 + n] | (file[15 + n] << 8));
    if (s != sum(file.data(), 14 + n)) return false;
    // Reached only when everything matches, so a refused file leaves the caller's blob untouched.
    if (blob) blob->assign(file.begin() + 14, file.begin() + 14 + n);
    return true;
}

EmulatedDevice::EmulatedDevice(std::string name) : name_(std::move(name)) {}

EmulatedDevice::~EmulatedDevice() {
    // A derived class has already saved (its memory is gone by now).
    if (plugged()) {
        // Not done through unplug(): its saveState() would now reach the base saveMemory() and
        // could write an empty blob over the file.
        for (auto& i : interfaces_) {
            i->discardInFlight();
            if (backend_) backend_->unplug(i.get());
        }
    }
}

void EmulatedDevice::finalSave() {
    if (finalSaved_) return;
    finalSaved_ = true;
    if (dirty_) saveState();
}

void EmulatedDevice::wire(EmulatedInterface* iface) {
    iface->setVersion(version_);
    iface->setUnplugHandler([this] { unplug(); });
}

void EmulatedDevice::addInterface(std::shared_ptr<EmulatedInterface> iface) {
    if (!iface) return;
    wire(iface.get());
    interfaces_.push_back(std::move(iface));
}

bool EmulatedDevice::setInterfaces(std::vector<std::shared_ptr<EmulatedInterface>> ifaces) {
    if (plugged()) return false;
    interfaces_.clear();
    for (auto& i : ifaces) addInterface(std::move(i));
    return true;
}

bool EmulatedDevice::plugged() const {
    return std::any_of(interfaces_.begin(), interfaces_.end(),
                       [](const auto& i) { return i->plugged(); });
}

void EmulatedDevice::plug(vx::hid::VirtualBackend* backend) {
    if (!backend || plugged()) return;
    backend_ = backend;
    busNumber_ = nextBusNumber();
    for (size_t n = 0; n < interfaces_.size(); ++n) {
        auto& i = interfaces_[n];
        i->discardInFlight();
        auto info = i->info();
        info.busNumber = busNumber_;
        info.versionNumber = version_;
        info.interfaceNumber = int(n);
        i->setIdentity(info);
    }
    // Runs before the first interface reaches the backend, so the firmware state is ready for the
    // host's first request.
    onPlugged();
    for (auto& i : interfaces_) backend->plug(i);
}

void EmulatedDevice::unplug() {
    if (!plugged()) return;
    for (auto& i : interfaces_) {
        i->discardInFlight();
        if (backend_ && i->plugged()) backend_->unplug(i.get());
    }
    onUnplugged();
    if (dirty_) saveState();
}

void EmulatedDevice::reenumerate() {
    // Null for a device that was never plugged in; plug() then does nothing.
    auto* b = backend_;
    unplug();
    plug(b);
}

void EmulatedDevice::setVersion(uint16_t v) {
    version_ = v;
    for (auto& i : interfaces_) i->setVersion(v);
}

void EmulatedDevice::setTiming(const TimingModel& t) {
    for (auto& i : interfaces_) i->setTiming(t);
}

void EmulatedDevice::memoryCommitted() {
    dirty_ = true;
    if (!stateFile_.isEmpty()) saveState();
}

bool EmulatedDevice::loadState() {
    if (stateFile_.isEmpty()) return false;
    QFile f(stateFile_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Checked before reading, so a huge file is never loaded; the 64 spare bytes cover the 16 of
    // framing.
    if (f.size() > qint64(kMaxBlob + 64)) return false;
    QByteArray all = f.readAll();
    std::vector<uint8_t> file(all.begin(), all.end()), blob;
    if (!decodeStateFile(file, stateTag(), &blob)) return false;
    if (!restoreMemory(blob)) return false;
    dirty_ = false;
    return true;
}

bool EmulatedDevice::saveState() {
    if (stateFile_.isEmpty()) return false;
    QFileInfo fi(stateFile_);
    QDir().mkpath(fi.absolutePath());
    auto bytes = encodeStateFile(stateTag(), saveMemory());
    // Written to a temporary file and renamed, so a crash leaves either the
    // old or the new state, never half of one.
    QSaveFile f(stateFile_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) return false;
    dirty_ = false;
    return true;
}

}  // namespace vx::emu
