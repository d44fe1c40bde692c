#include "devices/device.h"

#include "devices/hid_util.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>

namespace vx::devices {

using vx::platform::MonotonicMicros;
using vx::platform::TickCount;

namespace {

// Command report layout.
constexpr int kOffReportId = 0;
constexpr int kOffCode = 1;
constexpr int kOffParamLow = 2;
constexpr int kOffParamHigh = 3;
constexpr int kOffLength = 4;
constexpr int kOffData = 5;

constexpr uint16_t kVendorReportLength = 64;

const PageTableEntry kDefaultPages[] = {{87, 87}, {88, 88}, {89, 89}};

// Length of a NUL-terminated UTF-16 text, at most `max` units.
size_t BoundedLength(const char16_t* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

}  // namespace

TClassDevice::TClassDevice(DeviceHost& host, int vendorId, int productId)
    : VendorId(vendorId), ProductId(productId), host_(&host) {
    StampLastIo();
}

TClassDevice::~TClassDevice() {
    FreePages();
    // The host (and its controller) outlives every device object, so the
    // HID device can be handed back for the next owner.
    if (HidDevice && host_->controller) host_->controller->checkIn(HidDevice);
    HidDevice = nullptr;
}

// ---- Base behaviour of the virtual operations ----------------------------------

void TClassDevice::OnDetached() {}
void TClassDevice::OnAttached() {}
bool TClassDevice::HandleInputReport(uint8_t, const uint8_t*, uint16_t) { return false; }
uint8_t TClassDevice::GetStampReportId() const { return 0; }
bool TClassDevice::MatchHidDevice(vx::hid::HidDevice&) { return false; }
int TClassDevice::MapProfileIndex(int index) { return index; }
void TClassDevice::OnProfileSelected(int) {}
int TClassDevice::BeforePageShow(int page) { return page; }
void TClassDevice::OnPageShown(int) {}

void TClassDevice::OnWindowShown(bool) {
    if (IsConnected() || IsVirtual()) SelectProfile(ActiveProfile);
}

void TClassDevice::OnWindowClosed(bool) {}

void TClassDevice::ApplySettings(bool commit) {
    if (commit) AppliedProfile = CurrentProfile;
}

void TClassDevice::ResetToDefaults() {}
bool TClassDevice::IsFreeProfileFileName(const std::string&) { return true; }
bool TClassDevice::TransferProfileFile(bool, int, const std::u16string&) { return false; }
ActionRecord* TClassDevice::GetButtonAction(int) { return nullptr; }
char16_t* TClassDevice::GetLaunchPath(int, uint8_t*) { return nullptr; }
char16_t* TClassDevice::GetSendString(int, uint8_t*) { return nullptr; }

char16_t* TClassDevice::GetProfileInfo(int, char16_t** programPath) {
    if (programPath) *programPath = nullptr;
    return nullptr;
}

int TClassDevice::GetPageTable(const PageTableEntry** table) const {
    if (table) *table = kDefaultPages;
    return int(std::size(kDefaultPages));
}

int TClassDevice::MatchProfileProgram(int profile, const char16_t* path) {
    if (profile < 0 || profile >= kProfileCount || !path) return -1;
    const auto& entry = ProgramPaths[size_t(profile)];
    size_t n = BoundedLength(entry.data(), kPathUnits - 1);
    // A profile without a program is bound to none, not to every program
    // whose path could not be found.
    if (n == 0) return -1;
    QString bound = QString::fromUtf16(entry.data(), qsizetype(n));
    QString asked = QString::fromUtf16(path, qsizetype(BoundedLength(path, 32767)));
    return bound.compare(asked, Qt::CaseInsensitive) == 0 ? AppliedProfile : -1;
}

bool TClassDevice::CreatePages(const std::string&, QObject*, int, int) {
    FreePages();
    CurrentPage = 0;
    return true;
}

void TClassDevice::SetPageFont(const std::u16string& fontName, int charset) {
    for (auto& p : Pages)
        if (p) p->SetFont(fontName, charset, true);
}

void TClassDevice::ApplyLanguage() {}
void TClassDevice::OnWindowMoved() {}
void TClassDevice::ApplySyncEffect(const LightSyncRecord*, bool, bool) {}
void TClassDevice::SpareHook() {}
bool TClassDevice::SupportsLightSync() const { return true; }
bool TClassDevice::HasMouseFunctions() const { return true; }
bool TClassDevice::HasDpiFunctions() const { return true; }
bool TClassDevice::HasReportRateFunctions() const { return true; }
std::string TClassDevice::GetFirmwareFileCaption() const { return "Hex file"; }

// ---- Connection ------------------------------------------------------------------

bool TClassDevice::IsVirtual() const {
    return Virtual || VendorId < 0 || ProductId < 0;
}

bool TClassDevice::IsConnected() const {
    return IsHidUsable(HidDevice);
}

bool TClassDevice::IsAvailable(bool needReady) const {
    bool updating = host_->firmwareUpdateRunning(*this);
    if (!(updating || IsVirtual() || IsConnected())) return false;
    if (updating || !needReady) return true;
    return Ready;
}

std::string TClassDevice::FirmwareNameStem(const std::string& fileName) {
    if (fileName.size() < 4) return {};
    std::string ext = fileName.substr(fileName.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    if (ext != ".hex") return {};
    return fileName.substr(0, fileName.size() - 3);
}

bool TClassDevice::ScanFirmwareName(const std::string& fileName, const char* pattern, int& first, int& second) {
    first = second = -1;
    std::string stem = FirmwareNameStem(fileName);
    if (stem.empty()) return false;
    unsigned a = 0, b = 0;
    // `pattern` is always one of the models' literal patterns, never input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::sscanf(stem.c_str(), pattern, &a, &b);
#pragma GCC diagnostic pop
    if (n < 1) return false;
    first = int(a);
    if (n >= 2) second = int(b);
    return true;
}

void TClassDevice::DeleteModelConfigFiles(const std::string& iniName) {
    if (Host().configFolder.empty()) return;
    std::remove(ConfigFile(iniName).c_str());
    for (int slot = 0; slot < kProfileCount; ++slot) std::remove(ProfileFilePath(slot).c_str());
}

void TClassDevice::ClearProgramPaths() {
    for (auto& p : ProgramPaths) p.fill(0);
}

int TClassDevice::UpdateConnection() {
    if (host_->terminating()) return 0;

    bool lost = false;
    if (HidDevice && HidDevice->checkedOut() && !HidDevice->pluggedIn()) {
        if (host_->controller) host_->controller->checkIn(HidDevice);
        HidDevice = nullptr;
        FirmwareVersion = -1;
        ProductName.clear();
        Ready = false;
        Busy = false;
        FirmwareSupported = true;
        FwFilePath.clear();
        FwFileLines.clear();
        FwUpdateAvailable = false;
        FwUpdateExcluded = true;
        ClearProgramPaths();
        OnDetached();
        StampLastIo();
        lost = true;
    }
    if (HidDevice) return 0;

    if (host_->controller)
        HidDevice = host_->controller->checkOutByCallback(
            [this](vx::hid::HidDevice& d) { return MatchHidDevice(d); });

    int result = lost ? -1 : 0;
    bool connected = IsConnected();
    // A virtual object appears once, on its first pass; later passes only
    // report a real device bound or lost, so that every device-change event
    // does not count as an arrival again.
    if (!connected && (!IsVirtual() || AttachedOnce)) return result;

    if (connected) {
        ++AttachCount;
        StampLastIo();
        Busy = false;
        FirmwareVersion = HidDevice->versionNumber();
        ProductName = HidDevice->productName();
        uint16_t v = uint16_t(FirmwareVersion);
        FirmwareSupported = GetMinFirmwareVersion() <= v && v <= GetMaxFirmwareVersion();
    } else {
        FirmwareSupported = true;
    }

    ClearProgramPaths();
    OnAttached();
    if (connected) SendHostStamp();

    AttachedOnce = true;
    return 1;
}

void TClassDevice::SelectProfile(int index) {
    int p = MapProfileIndex(index);
    if (p < 0 || p >= kProfileCount) return;
    CurrentProfile = p;
    OnProfileSelected(p);
}

void TClassDevice::ShowPage(int index) {
    int page = BeforePageShow(index);
    if (page < 0) return;
    RequestedPage = page;
    if (page >= kMaxPages) return;
    if (!Pages[size_t(page)]) return;
    Pages[size_t(page)]->BringToFront();
    CurrentPage = page;
    OnPageShown(page);
}

void TClassDevice::FreePages() {
    for (auto& p : Pages) p.reset();
}

void TClassDevice::ResetPagePointerState() {
    for (auto& p : Pages)
        if (p) p->ResetPointer();
}

int TClassDevice::PageTabText(int index) const {
    const PageTableEntry* table = nullptr;
    int n = std::min(GetPageTable(&table), kMaxPages);
    if (!table || index < 0 || index >= n) return -1;
    return table[index].tabText;
}

int TClassDevice::PageCaptionText(int index) const {
    const PageTableEntry* table = nullptr;
    int n = std::min(GetPageTable(&table), kMaxPages);
    if (!table || index < 0 || index >= n) return -1;
    return table[index].captionText;
}

std::string TClassDevice::ConfigFile(const std::string& name) const {
    std::string folder = host_->configFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

std::string TClassDevice::ProfileFilePath(int slot) const {
    return ConfigFile("Default" + std::to_string(slot + 1) + GetProfileFileExt());
}

bool TClassDevice::MatchesIdentity(const vx::hid::HidDevice& dev, uint16_t usage, uint8_t reportId) const {
    if (!dev.pluggedIn()) return false;
    if (VendorId < 0 || ProductId < 0) return false;
    if (dev.vendorId() != VendorId || dev.productId() != ProductId) return false;
    const auto& caps = dev.caps();
    if (caps.usagePage != usage || caps.usage != usage) return false;
    if (caps.inputReportLength != kVendorReportLength || caps.outputReportLength != kVendorReportLength)
        return false;
    return HasInputReportId(&dev, reportId) && HasOutputReportId(&dev, reportId);
}

// ---- Transport ---------------------------------------------------------------------

void TClassDevice::StampLastIo() {
    lastIoMicros_ = MonotonicMicros();
    LastIoTick = TickCount();
}

bool TClassDevice::WaitIdle() {
    return WaitIdleFor(IoAttachCount);
}

bool TClassDevice::WaitIdleFor(int attach) {
    // Ends early when the device goes away; otherwise sleeps in the event
    // loop until the gap since the last transfer has passed.
    vx::platform::WaitUntilMicros(
        [this, attach] { return host_->terminating() || !IsHidUsable(HidDevice) || AttachCount != attach; },
        lastIoMicros_ + IdleGapMicros);
    return AttachCount == attach && IsHidUsable(HidDevice);
}

bool TClassDevice::SendCommand(uint8_t code, uint16_t param, const uint8_t* data, int length) {
    Busy = true;
    IoAttachCount = AttachCount;
    // The device this exchange is for. Kept here as well as in IoAttachCount,
    // because a transfer run from an event handler during the wait (the
    // binding of a re-plugged device, say) updates IoAttachCount for itself;
    // this exchange must still end as abandoned.
    const int attach = AttachCount;

    auto exchange = [&]() -> bool {
        if (!HidDevice || length < 0 || length > kMaxCommandData || !IsHidUsable(HidDevice)) return false;
        size_t reportLength = HidDevice->caps().outputReportLength;
        std::vector<uint8_t> report(std::max<size_t>(kCommandReportSize, reportLength), 0);
        report[kOffReportId] = GetReportId();
        report[kOffCode] = code;
        report[kOffParamLow] = uint8_t(param & 0xFF);
        report[kOffParamHigh] = uint8_t(param >> 8);
        report[kOffLength] = uint8_t(length);
        if (data && length > 0) std::memcpy(report.data() + kOffData, data, size_t(length));
        LastAnswerCode = -1;
        // From here an input report with this code counts as the answer,
        // even when another report (a status the device sends on its own)
        // is handled right after it and overwrites LastAnswerCode before the
        // wait looks again.
        const size_t slot = awaited_.size();
        awaited_.push_back(AwaitedAnswer{code, false});
        struct Pop {
            std::vector<AwaitedAnswer>& v;
            size_t n;
            ~Pop() { v.resize(n); }
        } pop{awaited_, slot};
        auto answered = [this, slot] { return awaited_[slot].arrived; };

        if (!WaitIdleFor(attach)) {
            StampLastIo();
            return false;
        }
        size_t written = 0;
        bool wrote = HidDevice->writeOutput(report.data(), reportLength, &written);
        StampLastIo();
        if (!wrote || written < reportLength) return false;

        vx::platform::WaitUntil(
            [&] {
                return host_->terminating() || AttachCount != attach || !IsHidUsable(HidDevice) || answered();
            },
            AnswerTimeoutMs);
        return AttachCount == attach && answered();
    };

    bool ok = exchange();
    Busy = false;
    IoAttachCount = AttachCount;
    return ok;
}

bool TClassDevice::GetFeatureReport(uint8_t reportId, uint8_t* dest, int length) {
    if (length <= 0 || !IsHidUsable(HidDevice)) return false;
    IoAttachCount = AttachCount;
    const int attach = AttachCount;
    std::vector<uint8_t> buf(size_t(length) + 1, 0);
    buf[0] = reportId;
    bool ok = false;
    if (WaitIdleFor(attach)) {
        ok = HidDevice->getFeature(buf.data(), buf.size()) && buf[0] == reportId;
        if (ok && dest) std::memcpy(dest, buf.data() + 1, size_t(length));
    }
    StampLastIo();
    return ok;
}

bool TClassDevice::SetFeatureReport(uint8_t reportId, const uint8_t* src, int length) {
    if (length <= 0 || !src || !IsHidUsable(HidDevice)) return false;
    // Waits for the device bound now (not for the one a stale IoAttachCount
    // may still name) and leaves IoAttachCount to the exchange that set it.
    const int attach = AttachCount;
    std::vector<uint8_t> buf(size_t(length) + 1);
    buf[0] = reportId;
    std::memcpy(buf.data() + 1, src, size_t(length));
    bool ok = WaitIdleFor(attach) && HidDevice->setFeature(buf.data(), buf.size());
    StampLastIo();
    return ok;
}

bool TClassDevice::SendHostStamp() {
    uint8_t id = GetStampReportId();
    if (id == 0) return false;
    uint32_t tick = TickCount();
    uint8_t payload[4] = {uint8_t(tick), uint8_t(tick >> 8), uint8_t(tick >> 16), uint8_t(tick >> 24)};
    return SetFeatureReport(id, payload, sizeof payload);
}

bool TClassDevice::DispatchInputReport(vx::hid::HidDevice* dev, uint8_t reportId, uint16_t size,
                                       const uint8_t* data) {
    if (host_->terminating() || !IsBoundHid(dev, HidDevice)) return false;
    if (size > 0 && !data) return false;
    if (!HandleInputReport(reportId, data, size)) return false;
    LastAnswerCode = size > 0 ? data[0] : -1;
    for (AwaitedAnswer& a : awaited_)
        if (a.code == LastAnswerCode) a.arrived = true;
    return true;
}

}  // namespace vx::devices
