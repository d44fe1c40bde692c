/*
 * Drives emulated devices from the host side through a real controller over a virtual back end.
 * Signals from the controller append each input report to one growing list, and the waiting calls
 * run the event loop and search that list from a starting index. A command exchange notes the
 * list's size, writes the report and then waits for an answer with the same code beyond that
 * point. The memory helpers are built on such exchanges and split long transfers into pieces of at
 * most 59 bytes.
 */
#include "tests/emulator/host.h"

#include <algorithm>

namespace vx::emu::test {

using vx::hid::HidDevice;

Host::Host() : Host(std::make_unique<vx::hid::VirtualBackend>()) {}

Host::Host(std::unique_ptr<vx::hid::VirtualBackend> backend) {
    // The raw pointer is taken before the move, as the controller owns the back end from then on
    // and `backend` is empty.
    backend_ = backend.get();
    ctl_ = std::make_unique<vx::hid::HidController>(std::move(backend));
    hook();
}

Host::~Host() = default;

void Host::hook() {
    // `context_` is the last member and so the first destroyed, which cuts both connections before
    // the lists the lambdas write to go away.
    QObject::connect(ctl_.get(), &vx::hid::HidController::deviceChange, &context_, [this] { ++changes_; });
    QObject::connect(ctl_.get(), &vx::hid::HidController::deviceData, &context_,
                     [this](HidDevice* d, quint8, const QByteArray& data) {
                         inputs_.push_back({d, Bytes(data.begin(), data.end())});
                     });
}

bool Host::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return vx::platform::waitUntil(done, timeoutMs);
}

HidDevice* Host::open(uint16_t usagePage, uint16_t productId, int timeoutMs) {
    HidDevice* found = nullptr;
    waitUntil(
        [&] {
            // The search claims the device it finds, so a second open() with the same values looks
            // for another one. Product id 0 accepts any.
            found = ctl_->checkOutByCallback([&](HidDevice& d) {
                return d.caps().usagePage == usagePage && (productId == 0 || d.productId() == productId);
            });
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

Bytes Host::command(uint8_t reportId, uint8_t code, uint16_t param, const Bytes& data, int lengthByte) {
    Bytes r(64, 0);
    r[0] = reportId;
    r[1] = code;
    r[2] = uint8_t(param);
    r[3] = uint8_t(param >> 8);
    // A negative `lengthByte` means the size of the data. A read passes its count explicitly,
    // since it has no data to measure.
    r[4] = uint8_t(lengthByte >= 0 ? lengthByte : int(data.size()));
    // Data past the 59 bytes that fit is left out, while the length byte still gives the full
    // size.
    for (size_t i = 0; i < data.size() && 5 + i < r.size(); ++i) r[5 + i] = data[i];
    return r;
}

bool Host::write(HidDevice* dev, const Bytes& report) {
    return dev && dev->writeOutput(report.data(), report.size());
}

std::optional<Bytes> Host::waitInput(HidDevice* dev, int code, size_t from, int timeoutMs) {
    std::optional<Bytes> found;
    auto scan = [&] {
        for (size_t i = from; i < inputs_.size(); ++i) {
            const auto& in = inputs_[i];
            if (in.device == dev && in.bytes.size() > 1 && (code < 0 || in.bytes[1] == code)) {
                found = in.bytes;
                return true;
            }
        }
        return false;
    };
    vx::platform::waitUntil(scan, timeoutMs);
    return found;
}

std::optional<Bytes> Host::exchange(HidDevice* dev, uint8_t reportId, uint8_t code, uint16_t param,
                                    const Bytes& data, int timeoutMs, int lengthByte) {
    // Taken before the write, so an older answer with the same code can't be mistaken for this
    // one.
    size_t from = inputs_.size();
    if (!write(dev, command(reportId, code, param, data, lengthByte))) return std::nullopt;
    auto got = waitInput(dev, code, from, timeoutMs);
    // The wait matches by code alone; an answer under another report id ends the exchange as
    // failed.
    if (got && (*got)[0] != reportId) return std::nullopt;
    return got;
}

std::optional<Bytes> Host::getFeature(HidDevice* dev, uint8_t id, size_t payload) {
    // Byte 0 carries the id in both directions and is stripped from the result.
    Bytes buf(payload + 1, 0);
    buf[0] = id;
    if (!dev || !dev->getFeature(buf.data(), buf.size()) || buf[0] != id) return std::nullopt;
    return Bytes(buf.begin() + 1, buf.end());
}

bool Host::setFeature(HidDevice* dev, uint8_t id, const Bytes& payload) {
    Bytes buf{id};
    buf.insert(buf.end(), payload.begin(), payload.end());
    return dev && dev->setFeature(buf.data(), buf.size());
}

std::optional<Bytes> readMemory(Host& host, HidDevice* dev, uint8_t reportId, uint16_t address, size_t count) {
    Bytes out;
    while (out.size() < count) {
        // 59 is what a 64-byte report leaves after its 5 header bytes. 130 bytes take reads of 59,
        // 59 and 12; a count of 0 returns an empty result without a command.
        size_t n = std::min<size_t>(59, count - out.size());
        uint16_t at = uint16_t(address + out.size());
        auto a = host.exchange(dev, reportId, 3, at, {}, 2000, int(n));
        if (!a) return std::nullopt;
        const Bytes& r = *a;
        // d[1..2] address, d[3] count, d[4..] data.
        if (uint16_t(r[2] | (r[3] << 8)) != at || r[4] != n) return std::nullopt;
        out.insert(out.end(), r.begin() + 5, r.begin() + 5 + long(n));
    }
    return out;
}

bool writeMemory(Host& host, HidDevice* dev, uint8_t reportId, uint8_t code, uint16_t address, const Bytes& bytes) {
    for (size_t off = 0; off < bytes.size(); off += 59) {
        size_t n = std::min<size_t>(59, bytes.size() - off);
        Bytes piece(bytes.begin() + long(off), bytes.begin() + long(off + n));
        // Pieces already written stay written when a later one gets no answer.
        if (!host.exchange(dev, reportId, code, uint16_t(address + off), piece)) return false;
    }
    return true;
}

// Adds in 32 bits and keeps the low 16: seed 0xFFFF plus a byte 2 gives 1. The caller must keep
// from + count within `b`.
uint16_t sum(uint16_t seed, const Bytes& b, size_t from, size_t count) {
    uint32_t s = seed;
    for (size_t i = 0; i < count; ++i) s += b[from + i];
    return uint16_t(s);
}

}  // namespace vx::emu::test
