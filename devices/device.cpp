#include "devices/device.h"

#include "devices/hid_util.h"
#include "devices/record_file.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace vx::devices {

using vx::platform::monotonicMicros;
using vx::platform::tickCount;

namespace {

// Command report layout.
constexpr int kOffReportId = 0;
constexpr int kOffCode = 1;
constexpr int kOffParamLow = 2;
constexpr int kOffParamHigh = 3;
constexpr int kOffLength = 4;
constexpr int kOffData = 5;

// Length of a NUL-terminated UTF-16 text, at most `max` units.
size_t boundedLength(const char16_t* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

}  // namespace

Device::Device(DeviceHost& host, const DeviceModel& model) : host_(&host), model_(model) {
    stampLastIo();
}

Device::~Device() {
    freePages();
    // The host (and its controller) outlives every device object, so the
    // HID device can be handed back for the next owner.
    if (hidDevice && host_->controller) host_->controller->checkIn(hidDevice);
    hidDevice = nullptr;
}

// ---- Base behaviour of the virtual operations ----------------------------------

void Device::onDetached() {}
void Device::onAttached() {}
bool Device::handleInputReport(uint8_t, const uint8_t*, uint16_t) { return false; }
int Device::mapProfileIndex(int index) { return index; }
void Device::onProfileSelected(int) {}
int Device::beforePageShow(int page) { return page; }
void Device::onPageShown(int) {}

void Device::onWindowShown(bool) {
    if (isConnected() || isVirtual()) selectProfile(activeProfile);
}

void Device::onWindowClosed(bool) {}

void Device::applySettings(bool commit) {
    if (commit) appliedProfile = currentProfile;
}

void Device::resetToDefaults() {}
bool Device::isFreeProfileFileName(const std::string&) { return true; }
bool Device::transferProfileFile(ProfileTransfer, int, const std::string&, std::string*) { return false; }
ActionRecord* Device::buttonAction(int) { return nullptr; }
char16_t* Device::launchPath(int, uint8_t*) { return nullptr; }
char16_t* Device::sendString(int, uint8_t*) { return nullptr; }

char16_t* Device::profileName(int, char16_t** programPath) {
    if (programPath) *programPath = nullptr;
    return nullptr;
}

bool Device::createPages(const std::string& skinsFolder, QObject* owner, int left, int top) {
    freePages();
    currentPage = 0;
    if (!pageMaker) return true;
    return pageMaker->create(skinsFolder, owner, left, top);
}

void Device::applyLanguage() {
    if (pageMaker) pageMaker->applyLanguage();
}
void Device::onWindowMoved() {}
void Device::applySyncEffect(const LightSyncRecord*, SyncEffectOptions) {}

// ---- Identity and files ----------------------------------------------------------

bool Device::matchesHidDevice(const vx::hid::HidDevice& dev) const {
    return matchesVendorInterface(model_, dev);
}

std::span<const PageTableEntry> Device::pageTable() const {
    return model_.pages.first(std::min(model_.pages.size(), size_t(kMaxPages)));
}

int Device::matchProfileProgram(int profile, const char16_t* path) const {
    if (profile < 0 || profile >= kProfileCount || !path) return -1;
    const auto& entry = programPaths[size_t(profile)];
    size_t n = boundedLength(entry.data(), kPathUnits - 1);
    // A profile without a program is bound to none, not to every program
    // whose path could not be found.
    if (n == 0) return -1;
    QString bound = QString::fromUtf16(entry.data(), qsizetype(n));
    QString asked = QString::fromUtf16(path, qsizetype(boundedLength(path, 32767)));
    return bound.compare(asked, Qt::CaseInsensitive) == 0 ? appliedProfile : -1;
}

void Device::setPageFont(const std::u16string& fontName, int charset) {
    for (auto& p : pages)
        if (p) p->setFont(fontName, charset, true);
}

void Device::deleteConfigFiles() {
    if (host().configFolder.empty() || host().readOnlyFiles) return;
    std::vector<std::string> files{configFile(std::string(model_.configIni))};
    for (int slot = 0; slot < kProfileCount; ++slot) files.push_back(profileFilePath(slot));
    for (const std::string& f : files) std::remove(f.c_str());
    // The copies of damaged ones that were moved aside are configuration
    // files too.
    std::vector<std::string> copies;
    if (DIR* d = ::opendir(host().configFolder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            for (const std::string& f : files)
                if (name.rfind(baseName(f) + ".damaged-", 0) == 0) copies.push_back(configFile(name));
        }
        ::closedir(d);
    }
    for (const std::string& c : copies) std::remove(c.c_str());
}

// ---- Connection ------------------------------------------------------------------

bool Device::isVirtual() const {
    return forcedVirtual || !model_.hasHardware();
}

bool Device::isConnected() const {
    return isHidUsable(hidDevice);
}

bool Device::isAvailable(bool needReady) const {
    bool updating = host_->firmwareUpdateRunning(*this);
    if (!(updating || isVirtual() || isConnected())) return false;
    if (updating || !needReady) return true;
    return ready;
}

void Device::clearProgramPaths() {
    for (auto& p : programPaths) p.fill(0);
}

ConnectionChange Device::updateConnection() {
    if (host_->terminating()) return ConnectionChange::Unchanged;

    bool lost = false;
    if (hidDevice && hidDevice->checkedOut() && !hidDevice->pluggedIn()) {
        if (host_->controller) host_->controller->checkIn(hidDevice);
        hidDevice = nullptr;
        firmwareVersion = -1;
        hidProductName.clear();
        ready = false;
        busy = false;
        firmwareSupported = true;
        fwFilePath.clear();
        fwFileLines.clear();
        fwUpdateAvailable = false;
        fwUpdateExcluded = true;
        clearProgramPaths();
        onDetached();
        stampLastIo();
        lost = true;
    }
    if (hidDevice) return ConnectionChange::Unchanged;

    if (host_->controller)
        hidDevice = host_->controller->checkOutByCallback(
            [this](vx::hid::HidDevice& d) { return matchesHidDevice(d); });

    const ConnectionChange result = lost ? ConnectionChange::Lost : ConnectionChange::Unchanged;
    bool connected = isConnected();
    // A virtual object appears once, on its first pass; later passes only
    // report a real device bound or lost, so that every device-change event
    // does not count as an arrival again.
    if (!connected && (!isVirtual() || attachedOnce)) return result;

    if (connected) {
        ++attachCount;
        stampLastIo();
        busy = false;
        firmwareVersion = hidDevice->versionNumber();
        hidProductName = hidDevice->productName();
        firmwareSupported = model_.firmware.supports(uint16_t(firmwareVersion));
    } else {
        firmwareSupported = true;
    }

    clearProgramPaths();
    onAttached();
    if (connected) sendHostStamp();

    attachedOnce = true;
    return ConnectionChange::Appeared;
}

void Device::selectProfile(int index) {
    int p = mapProfileIndex(index);
    if (p < 0 || p >= kProfileCount) return;
    currentProfile = p;
    onProfileSelected(p);
}

void Device::showPage(int index) {
    int page = beforePageShow(index);
    if (page < 0) return;
    requestedPage = page;
    if (page >= kMaxPages) return;
    if (!pages[size_t(page)]) return;
    pages[size_t(page)]->bringToFront();
    currentPage = page;
    onPageShown(page);
}

void Device::freePages() {
    for (auto& p : pages) p.reset();
}

void Device::resetPagePointerState() {
    for (auto& p : pages)
        if (p) p->resetPointer();
}

int Device::pageTabText(int index) const {
    const auto table = pageTable();
    if (index < 0 || size_t(index) >= table.size()) return -1;
    return table[size_t(index)].tabText;
}

int Device::pageCaptionText(int index) const {
    const auto table = pageTable();
    if (index < 0 || size_t(index) >= table.size()) return -1;
    return table[size_t(index)].captionText;
}

std::string Device::configFile(const std::string& name) const {
    std::string folder = host_->configFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

std::string Device::profileFilePath(int slot) const {
    return configFile(profileFileName(model_, slot));
}

// ---- Transport ---------------------------------------------------------------------

void Device::stampLastIo() {
    lastIoMicros_ = monotonicMicros();
    lastIoTick = tickCount();
}

bool Device::waitIdle() {
    return waitIdleFor(ioAttachCount);
}

bool Device::waitIdleFor(int attach) {
    // Ends early when the device goes away; otherwise sleeps in the event
    // loop until the gap since the last transfer has passed.
    vx::platform::waitUntilMicros(
        [this, attach] { return host_->terminating() || !isHidUsable(hidDevice) || attachCount != attach; },
        lastIoMicros_ + idleGapMicros);
    return attachCount == attach && isHidUsable(hidDevice);
}

bool Device::sendCommand(uint8_t code, uint16_t param, const uint8_t* data, int length) {
    busy = true;
    ioAttachCount = attachCount;
    // The device this exchange is for. Kept here as well as in ioAttachCount,
    // because a transfer run from an event handler during the wait (the
    // binding of a re-plugged device, say) updates ioAttachCount for itself;
    // this exchange must still end as abandoned.
    const int attach = attachCount;

    auto exchange = [&]() -> bool {
        if (!hidDevice || length < 0 || length > kMaxCommandData || !isHidUsable(hidDevice)) return false;
        size_t reportLength = hidDevice->caps().outputReportLength;
        std::vector<uint8_t> report(std::max<size_t>(kCommandReportSize, reportLength), 0);
        report[kOffReportId] = model_.reportId;
        report[kOffCode] = code;
        report[kOffParamLow] = uint8_t(param & 0xFF);
        report[kOffParamHigh] = uint8_t(param >> 8);
        report[kOffLength] = uint8_t(length);
        if (data && length > 0) std::memcpy(report.data() + kOffData, data, size_t(length));
        lastAnswerCode = -1;
        // From here an input report with this code counts as the answer,
        // even when another report (a status the device sends on its own)
        // is handled right after it and overwrites lastAnswerCode before the
        // wait looks again.
        const size_t slot = awaited_.size();
        awaited_.push_back(AwaitedAnswer{code, false});
        struct Pop {
            std::vector<AwaitedAnswer>& v;
            size_t n;
            ~Pop() { v.resize(n); }
        } pop{awaited_, slot};
        auto answered = [this, slot] { return awaited_[slot].arrived; };

        if (!waitIdleFor(attach)) {
            stampLastIo();
            return false;
        }
        size_t written = 0;
        bool wrote = hidDevice->writeOutput(report.data(), reportLength, &written);
        stampLastIo();
        if (!wrote || written < reportLength) return false;

        vx::platform::waitUntil(
            [&] {
                return host_->terminating() || attachCount != attach || !isHidUsable(hidDevice) || answered();
            },
            answerTimeoutMs);
        return attachCount == attach && answered();
    };

    bool ok = exchange();
    busy = false;
    ioAttachCount = attachCount;
    return ok;
}

bool Device::getFeatureReport(uint8_t reportId, uint8_t* dest, int length) {
    if (length <= 0 || !isHidUsable(hidDevice)) return false;
    ioAttachCount = attachCount;
    const int attach = attachCount;
    std::vector<uint8_t> buf(size_t(length) + 1, 0);
    buf[0] = reportId;
    bool ok = false;
    if (waitIdleFor(attach)) {
        ok = hidDevice->getFeature(buf.data(), buf.size()) && buf[0] == reportId;
        if (ok && dest) std::memcpy(dest, buf.data() + 1, size_t(length));
    }
    stampLastIo();
    return ok;
}

bool Device::setFeatureReport(uint8_t reportId, const uint8_t* src, int length) {
    if (length <= 0 || !src || !isHidUsable(hidDevice)) return false;
    // Waits for the device bound now (not for the one a stale ioAttachCount
    // may still name) and leaves ioAttachCount to the exchange that set it.
    const int attach = attachCount;
    std::vector<uint8_t> buf(size_t(length) + 1);
    buf[0] = reportId;
    std::memcpy(buf.data() + 1, src, size_t(length));
    bool ok = waitIdleFor(attach) && hidDevice->setFeature(buf.data(), buf.size());
    stampLastIo();
    return ok;
}

bool Device::sendHostStamp() {
    const uint8_t id = model_.stampReportId;
    if (id == 0) return false;
    uint32_t tick = tickCount();
    uint8_t payload[4] = {uint8_t(tick), uint8_t(tick >> 8), uint8_t(tick >> 16), uint8_t(tick >> 24)};
    return setFeatureReport(id, payload, sizeof payload);
}

bool Device::dispatchInputReport(vx::hid::HidDevice* dev, uint8_t reportId, uint16_t size,
                                       const uint8_t* data) {
    if (host_->terminating() || !isBoundHid(dev, hidDevice)) return false;
    if (size > 0 && !data) return false;
    if (!handleInputReport(reportId, data, size)) return false;
    lastAnswerCode = size > 0 ? data[0] : -1;
    for (AwaitedAnswer& a : awaited_)
        if (a.code == lastAnswerCode) a.arrived = true;
    return true;
}

}  // namespace vx::devices
