#include "devices/keyboard/device_d55.h"

#include "devices/ini.h"
#include "devices/memory_transfer.h"
#include "devices/profile_texts.h"
#include "devices/sum.h"
#include "platform/wait.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

namespace vx::devices {

using namespace d55;

namespace {

// Counts a nesting level for the lifetime of a scope.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() {
        if (depth_ > 0) --depth_;
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// The text buffers handed out as char16_t* lie at even offsets of records
// that are allocated one by one, so they are aligned for char16_t.
static_assert(offsetof(KeyboardProfile, name) % 2 == 0 && offsetof(KeyboardProfile, program) % 2 == 0);
static_assert(offsetof(KeyboardProfile, launchPaths) % 2 == 0 && offsetof(KeyboardProfile, sendStrings) % 2 == 0);
static_assert(sizeof(Utf16Text<521>) % 2 == 0);

uint16_t SettingsSum(const KeyboardSettingsBlock& s) { return Sum16(kDeviceBlockSeed, BytesOf(s), 187); }
bool ColoursSealed(const uint8_t* t) { return Sum16(kDeviceBlockSeed, t, 1512) == GetLe16(t + 1512); }
bool KeySealed(const KeyboardKeyBlock& k) {
    return Sum16(kDeviceBlockSeed, BytesOf(k.action), sizeof k.action) == k.sum.get();
}

std::string Hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

TClassDeviceD55* TClassDeviceD55::instance_ = nullptr;

TClassDeviceD55::TClassDeviceD55(DeviceHost& host) : TClassDevice(host, kVendorId, kProductId) {
    instance_ = this;
    std::array<uint8_t*, kProfileSlots> records{};
    for (int s = 0; s < kProfileSlots; ++s) {
        records_[size_t(s)] = std::make_unique<KeyboardProfile>();
        records[size_t(s)] = BytesOf(*records_[size_t(s)]);
    }
    storage_ = std::make_unique<ProfileStorage>(KeyboardProfileFormat(), host.configFolder, records);

    ActiveProfile = host.configFolder.empty() ? 0 : storage_->ReadActiveProfile();
    AppliedProfile = ActiveProfile;
    CurrentProfile = ActiveProfile;

    // Every profile is valid from the start (the shell may list their names
    // before a keyboard was ever bound); the program paths stay empty until
    // a keyboard is bound, so no profile switch happens for an absent one.
    LoadProfiles(-1);
    ClearProgramPaths();

    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kPreviewRetryMs);
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { OnRetryTimer(); });
    rereadTimer_.setSingleShot(true);
    rereadTimer_.setInterval(kRereadMs);
    QObject::connect(&rereadTimer_, &QTimer::timeout, &rereadTimer_, [this] { OnRereadTimer(); });
    ledTimer_.setInterval(kLedMirrorMs);
    QObject::connect(&ledTimer_, &QTimer::timeout, &ledTimer_, [this] { OnLedTimer(); });
}

TClassDeviceD55::~TClassDeviceD55() {
    retryTimer_.stop();
    rereadTimer_.stop();
    ledTimer_.stop();
    if (instance_ == this) instance_ = nullptr;
}

// ---- Profiles ----------------------------------------------------------------------

void TClassDeviceD55::LoadProfiles(int slot) {
    if (Host().configFolder.empty()) {
        // No configuration folder: defaults in memory, no files.
        storage_->BuildDefaultProfile(slot);
        storage_->RefreshProgramPaths();
    } else {
        storage_->LoadProfiles(slot);
        // What the files hold now (as read, or the defaults written for a
        // damaged one).
        for (int s = 0; s < kProfileSlots; ++s)
            if (slot < 0 || slot == s) NoteSaved(s);
    }
    SyncProgramPaths();
    FollowUpLoad();
}

bool TClassDeviceD55::SaveProfiles(int slot) {
    bool ok = true;
    if (Host().configFolder.empty()) {
        for (int s = 0; s < kProfileSlots; ++s)
            if (slot < 0 || slot == s) storage_->UpdateChecksum(s);
        storage_->RefreshProgramPaths();
    } else {
        for (int s = 0; s < kProfileSlots; ++s) {
            if (slot >= 0 && slot != s) continue;
            storage_->UpdateChecksum(s);
            // Every write saves all five profiles; a file that already holds
            // its record is not written (and flushed) again.
            if (FileHoldsRecord(s)) continue;
            if (storage_->SaveProfiles(s)) NoteSaved(s);
            else ok = false;
        }
        storage_->RefreshProgramPaths();
    }
    SyncProgramPaths();
    return ok;
}

void TClassDeviceD55::NoteSaved(int slot) {
    const uint8_t* r = BytesOf(Profile(slot));
    saved_[size_t(slot)].assign(r, r + sizeof(KeyboardProfile));
}

bool TClassDeviceD55::FileHoldsRecord(int slot) const {
    const auto& saved = saved_[size_t(slot)];
    if (saved.size() != sizeof(KeyboardProfile)) return false;
    if (std::memcmp(saved.data(), BytesOf(Profile(slot)), saved.size()) != 0) return false;
    // Still there, whole (removed or cut short behind the program's back:
    // written again).
    std::error_code ec;
    const auto size = std::filesystem::file_size(storage_->SlotFileName(slot), ec);
    return !ec && size == sizeof(KeyboardProfile);
}

void TClassDeviceD55::FollowUpLoad() { savedRepeat_ = KeyboardLoadFollowUp(Profile(ActiveProfile), state_); }

void TClassDeviceD55::SyncProgramPaths() {
    for (int s = 0; s < kProfileSlots; ++s) ProgramPaths[size_t(s)] = storage_->programPath(s);
}

void TClassDeviceD55::ApplyRepeatSettings(const KeyboardProfile& p, bool persist) {
    if (!Hooks.desktop || !IsConnected() || !FirmwareSupported) return;
    ApplyKeyboardRepeat(p.repeatDelay.get(), p.repeatSpeed.get(), persist, *Hooks.desktop);
}

void TClassDeviceD55::RefreshPages() {
    MirrorLeds();
    ApplyRepeatSettings(Current(), false);
    if (Hooks.refreshPages) Hooks.refreshPages();
}

std::span<const uint8_t> TClassDeviceD55::PartOf(const KeyboardProfile& p, int part) const {
    if (part == kPartSettings) return {BytesOf(p.settings), size_t(kSettingsLength)};
    if (part == kPartColours) return {BytesOf(p) + offsetof(KeyboardProfile, customTables), size_t(kColourLength)};
    return {BytesOf(p.keyBlocks[part - kPartKey0]), size_t(kKeyBlockLength)};
}

std::span<uint8_t> TClassDeviceD55::StatePart(int part) {
    if (part == kPartSettings) return {BytesOf(state_.settings), size_t(kSettingsLength)};
    if (part == kPartColours) return {state_.colourTables.data(), state_.colourTables.size()};
    return {BytesOf(state_.keys[size_t(part - kPartKey0)]), size_t(kKeyBlockLength)};
}

// ---- Transfers -----------------------------------------------------------------------

bool TClassDeviceD55::Command(int attach, uint8_t code, uint16_t param, const uint8_t* data, int length) {
    // A sequence addresses the keyboard it started with; once that one was
    // unplugged (or re-plugged), the rest of the sequence is dropped.
    if (AttachCount != attach) return false;
    return SendCommand(code, param, data, length);
}

bool TClassDeviceD55::GetFeatureFor(int attach, uint8_t id, uint8_t* dest, int length) {
    if (AttachCount != attach) return false;
    return GetFeatureReport(id, dest, length);
}

bool TClassDeviceD55::SetFeatureFor(int attach, uint8_t id, const uint8_t* src, int length) {
    if (AttachCount != attach) return false;
    return SetFeatureReport(id, src, length);
}

bool TClassDeviceD55::ReadMemoryFor(int attach, uint16_t address, int count) {
    for (int done = 0; done < count;) {
        const int n = std::min(kMaxPieceBytes, count - done);
        const uint16_t at = uint16_t(address + done);
        lastMemAddress_ = lastMemCount_ = -1;
        if (!ReadMemoryPieces(*this, kCmdReadMemory, at, n, attach)) return false;
        // The answer must be the piece asked for.
        if (lastMemAddress_ != at || lastMemCount_ != n) return false;
        done += n;
    }
    return true;
}

bool TClassDeviceD55::WriteMemoryFor(int attach, uint8_t code, uint16_t address, const uint8_t* data, int count) {
    return WriteMemoryPieces(*this, code, address, count, data, attach);
}

bool TClassDeviceD55::ReadMemory(uint16_t address, int count) {
    DepthGuard seq(sequenceDepth_);
    return ReadMemoryFor(AttachCount, address, count);
}

bool TClassDeviceD55::WriteMemory(uint8_t code, uint16_t address, const uint8_t* data, int count) {
    DepthGuard seq(sequenceDepth_);
    return WriteMemoryFor(AttachCount, code, address, data, count);
}

void TClassDeviceD55::SetUi(bool enabled) {
    if (Hooks.setUserInterfaceEnabled) Hooks.setUserInterfaceEnabled(enabled);
}

// ---- Reading and adopting --------------------------------------------------------------

bool TClassDeviceD55::ReadDeviceState() {
    DepthGuard seq(sequenceDepth_);
    DepthGuard reading(readDepth_);
    const int attach = AttachCount;
    LoadProfiles(ActiveProfile);
    if (!FirmwareSupported) return false;
    // Until the whole read went through, the copies hold a mix of the
    // profile and the keyboard.
    stale_.fill(true);
    if (!Command(attach, kCmdStatus)) return false;
    if (!GetFeatureFor(attach, kFeatSettings, BytesOf(state_.settings), kSettingsLength) &&
        !ReadMemoryFor(attach, kSettingsAddress, kSettingsLength))
        return false;
    if (!GetFeatureFor(attach, kFeatColours, state_.colourTables.data(), kColourLength) &&
        !ReadMemoryFor(attach, kColourAddress, kColourLength))
        return false;
    if (!ReadMemoryFor(attach, kKeysAddress, kKeysLength)) return false;
    // The copies now hold what the keyboard holds.
    stale_.fill(false);
    return true;
}

bool TClassDeviceD55::AdoptDeviceState() {
    const KeyboardDeviceState& s = state_;
    if (SettingsSum(s.settings) != s.settings.sum.get()) return false;
    if (!ColoursSealed(s.colourTables.data())) return false;
    for (const KeyboardKeyBlock& k : s.keys)
        if (!KeySealed(k)) return false;

    KeyboardProfile& p = Profile(ActiveProfile);
    p.settings = s.settings;
    std::memcpy(BytesOf(p) + offsetof(KeyboardProfile, customTables), s.colourTables.data(), s.colourTables.size());
    std::memcpy(p.keyBlocks, s.keys.data(), sizeof p.keyBlocks);

    bool normalised = false;
    for (int k = 0; k < kKeyboardKeys; ++k) {
        ActionDescriptor d = s.keys[size_t(k)].action;
        if (NormalizeAction(d)) normalised = true;
        ActionRecord& record = p.actions[k];
        if (!(record.descriptor == d)) {
            record.descriptor = d;
            if (d.kind() == kActionMacro && Hooks.adoptMacro) Hooks.adoptMacro(record);
        }
    }
    SaveProfiles(ActiveProfile);
    return !normalised;
}

void TClassDeviceD55::ReadAdoptOrRewrite() {
    if (ReadDeviceState() && !AdoptDeviceState()) WriteProfileToDevice(false, false);
}

// ---- Writing ------------------------------------------------------------------------------

bool TClassDeviceD55::WriteProfileToDevice(bool saveActive, bool force) {
    DepthGuard seq(sequenceDepth_);
    const int attach = AttachCount;
    const bool io = FirmwareSupported;

    // The write is counted before its opening status request, so that the
    // answer is compared with the profile instead of being copied into it.
    const bool outermost = writeDepth_ == 0;
    ++writeDepth_;
    writtenProfile_ = saveActive ? CurrentProfile : ActiveProfile;
    if (outermost && io) Command(attach, kCmdStatus);

    if (Hooks.clearKeyMarks) Hooks.clearKeyMarks();
    retryTimer_.stop();
    rereadTimer_.stop();
    SetUi(false);

    if (saveActive) {
        ActiveProfile = CurrentProfile;
        if (!Host().configFolder.empty()) {
            // Written (and flushed) only when it says something else.
            bool found = false;
            const std::string now = ReadIniText(storage_->IniFileName(), "Setting", "ActiveProfile", &found);
            if (!found || now != std::to_string(ActiveProfile)) storage_->WriteActiveProfile(ActiveProfile);
        }
    }
    // The keyboard gets the active profile: the current one after Apply, and
    // the one it is meant to hold when it is repaired after a read.
    writtenProfile_ = ActiveProfile;
    for (int s = 0; s < kProfileSlots; ++s) RebuildKeyboardDeviceImage(Profile(s));
    const KeyboardProfile& p = Profile(writtenProfile_);
    ApplyRepeatSettings(p, true);

    bool complete = false;
    if (io && Command(attach, kCmdBeginWrite)) {
        changedDuringWrite_ = false;
        std::array<bool, kPartCount> attempted{};
        // Writes one part unless the keyboard holds it already. The copy
        // follows only what the keyboard confirmed.
        auto writePart = [&](int part, bool always) {
            auto src = PartOf(p, part);
            auto copy = StatePart(part);
            if (!always && !stale_[size_t(part)] && std::equal(src.begin(), src.end(), copy.begin())) return true;
            attempted[size_t(part)] = true;
            uint8_t code = part >= kPartKey0 ? kCmdWriteKeys : kCmdWriteConfig;
            uint16_t address = part == kPartSettings  ? kSettingsAddress
                               : part == kPartColours ? kColourAddress
                                                      : uint16_t(kKeysAddress + kKeyBlockLength * (part - kPartKey0));
            // Events are handled while each piece waits for its answer and
            // may change the profile: send one consistent snapshot.
            std::vector<uint8_t> bytes(src.begin(), src.end());
            bool done = WriteMemoryFor(attach, code, address, bytes.data(), int(bytes.size()));
            if (done) std::copy(bytes.begin(), bytes.end(), copy.begin());
            stale_[size_t(part)] = !done;
            return done;
        };
        bool ok = writePart(kPartSettings, force);
        if (ok) ok = writePart(kPartColours, force);
        for (int j = 0; ok && j < kKeyboardKeys; ++j) ok = writePart(kPartKey0 + j, force);
        // The keyboard reported settings of its own during the write: put the
        // profile's back.
        while (changedDuringWrite_) {
            changedDuringWrite_ = false;
            if (!writePart(kPartSettings, true)) ok = false;
        }
        if (Command(attach, kCmdEndWrite)) {
            complete = ok;
        } else {
            // Not confirmed: write those parts again next time.
            for (int part = 0; part < kPartCount; ++part)
                if (attempted[size_t(part)]) stale_[size_t(part)] = true;
        }
        MirrorLeds();
    }

    // The closing status request still belongs to the write: it describes
    // what was just written, which need not be the profile shown.
    if (writeDepth_ == 1 && io) Command(attach, kCmdStatus);
    if (writeDepth_ > 0) --writeDepth_;

    SaveProfiles(-1);
    pendingMask_ = 0;
    previewSent_ = false;
    endPending_ = false;
    SetUi(true);
    lastWriteOk_ = complete;
    return complete;
}

// ---- Preview --------------------------------------------------------------------------------

void TClassDeviceD55::DeferPreview(int n) {
    if (n < 0 || n > kKeyboardEffectSlots) return;
    pendingMask_ |= 1u << n;
    endPending_ = false;
    retryTimer_.start();
}

void TClassDeviceD55::SendPreview(int n, bool ending, bool exiting) {
    if (!FirmwareSupported) return;
    if (n < 0 || n > kKeyboardEffectSlots) return;
    if (Host().firmwareUpdateRunning(*this)) {
        // Kept for the retry, so that a custom table asked for now is not
        // lost, and an end stays an end.
        if (ending) {
            endPending_ = true;
            endExiting_ = exiting;
        } else {
            pendingMask_ |= 1u << n;
            endPending_ = false;
        }
        retryTimer_.start();
        return;
    }
    if (ending && !previewSent_) return;

    const bool uiOff = ending && !exiting;
    if (uiOff) SetUi(false);
    if (!ending) {
        pendingMask_ |= 1u << n;
        endPending_ = false;
    }

    if (InExchange()) {
        // Everything runs on one thread: an exchange in progress is one this
        // call is nested in, and it cannot finish before this call returns.
        // Both a preview and its end are left to the retry timer.
        if (ending) {
            endPending_ = true;
            endExiting_ = exiting;
        }
        retryTimer_.start();
        if (uiOff) SetUi(true);
        return;
    }

    DepthGuard seq(sequenceDepth_);
    const int attach = AttachCount;
    if (ending) {
        endPending_ = false;
        if (Command(attach, kCmdPreviewEnd)) {
            previewSent_ = false;
            if (!exiting) ReadAdoptOrRewrite();
        }
        pendingMask_ = 0;
    } else if (Command(attach, kCmdPreviewBegin)) {
        KeyboardProfile& cur = Current();
        if (pendingMask_ & 1u) {
            pendingMask_ &= ~1u;
            cur.settings.sum.set(SettingsSum(cur.settings));
            KeyboardSettingsBlock snapshot = cur.settings;
            WriteMemoryFor(attach, kCmdWriteConfig, kSettingsAddress, BytesOf(snapshot), kSettingsLength);
        }
        for (int t = 1; t <= kKeyboardEffectSlots; ++t) {
            if (Host().terminating()) break;
            if (!(pendingMask_ & (1u << t))) continue;
            pendingMask_ &= ~(1u << t);
            CustomColourTable table = cur.customTables[t - 1];
            if (!SetFeatureFor(attach, uint8_t(kFeatCustomTable0 + t - 1), BytesOf(table), kCustomTableLength))
                continue;
            auto gone = [&] { return Host().terminating() || !IsConnected() || AttachCount != attach; };
            for (int poll = 0; poll < kTableTakenPolls; ++poll) {
                uint8_t taken = 0;
                if (GetFeatureFor(attach, kFeatTableTaken, &taken, 1) && taken != 0) break;
                if (gone()) break;
                if (poll + 1 < kTableTakenPolls) vx::platform::WaitUntil(gone, kTableTakenPollMs);
            }
        }
        const uint8_t closing[2] = {0x00, 0x00};
        Command(attach, kCmdPreviewUpdateEnd, 0, closing, 2);
        MirrorLeds();
        previewSent_ = true;
    }
    if (uiOff) SetUi(true);
}

void TClassDeviceD55::OnRetryTimer() {
    if (endPending_) SendPreview(0, true, endExiting_);
    else SendPreview(0, false, false);
}

// ---- Layout and LED mirror -------------------------------------------------------------------------

bool TClassDeviceD55::ReadLayout() {
    DepthGuard seq(sequenceDepth_);
    const int attach = AttachCount;
    KeyboardLayoutInfo l;
    bool ok = GetFeatureFor(attach, kFeatMatrix, l.matrix.data(), kMatrixLength) &&
              ClampMatrixDescription(l.matrix) && GetFeatureFor(attach, kFeatKeyMap, l.keyMap.data(), kKeyMapLength) &&
              GetFeatureFor(attach, kFeatLiveColours, l.liveColours.data(), l.liveColoursLength()) &&
              GetFeatureFor(attach, kFeatSecondMap, l.secondMap.data(), l.secondMapLength());
    if (!ok) {
        layout_.Forget();
        live_ = {};
        return false;
    }
    l.valid = true;
    layout_ = l;
    live_ = DecodeLiveColours(layout_);
    return true;
}

bool TClassDeviceD55::MirrorLeds() {
    if (!layout_.valid || !FirmwareSupported || !IsConnected()) return false;
    if (!GetFeatureReport(kFeatLiveColours, layout_.liveColours.data(), layout_.liveColoursLength())) return false;
    live_ = DecodeLiveColours(layout_);
    if (Hooks.paintKeyboard) Hooks.paintKeyboard(live_, Current().settings.brightness);
    return true;
}

void TClassDeviceD55::StartLedMirror() { ledTimer_.start(); }
void TClassDeviceD55::StopLedMirror() { ledTimer_.stop(); }

bool TClassDeviceD55::LedMirrorAllowed() const {
    auto ask = [](const std::function<bool()>& f, bool otherwise) { return f ? f() : otherwise; };
    if (Host().firmwareUpdateRunning(*this)) return false;
    if (!ask(Hooks.isShownDevice, false) || !ask(Hooks.keyboardPictureExists, false)) return false;
    if (!ask(Hooks.mainWindowVisible, false)) return false;
    if (InExchange()) return false;
    if (ask(Hooks.popupOrDialogOpen, false)) return false;
    if (!ask(Hooks.userInterfaceEnabled, true)) return false;
    return ask(Hooks.mainWindowInFront, false);
}

void TClassDeviceD55::OnLedTimer() {
    // While the main window is hidden in the tray nothing can be mirrored and
    // the timer stops, so an idle program does not wake 20 times a second;
    // showing the window (OnWindowShown, BeforePageShow) starts it again.
    // Otherwise (minimised included, which a restore does not announce) it
    // keeps running and a tick that may not read waits for the next.
    if (!Hooks.mainWindowOnDesktop || !Hooks.mainWindowOnDesktop()) {
        StopLedMirror();
        return;
    }
    if (LedMirrorAllowed()) MirrorLeds();
}

// ---- Input reports --------------------------------------------------------------------------------

bool TClassDeviceD55::HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) {
    if (reportId != kReportId || size != kInputDataSize || !data) return false;
    if (!FirmwareSupported) return true;  // accepted and ignored
    switch (data[0]) {
    case kInStatus: OnStatus(data); break;
    case kInMemory: OnMemoryData(data); break;
    case kInButton: Host().runAction(data[1]); break;
    case kInReread: rereadTimer_.start(); break;
    default: break;  // answers
    }
    return true;
}

void TClassDeviceD55::OnStatus(const uint8_t* d) {
    const bool visible = Hooks.mainWindowVisible && Hooks.mainWindowVisible();
    if (CurrentProfile != ActiveProfile && !visible) return;
    const uint8_t* bytes = d + 1;
    if (writeDepth_ > 0) {
        if (std::memcmp(bytes, BytesOf(Profile(writtenProfile_).settings), kStatusBytes) != 0)
            changedDuringWrite_ = true;
        return;
    }
    // While the keyboard is being read, what it holds is adopted whole (or
    // rewritten when damaged); its status must not leak into a profile.
    if (readDepth_ > 0) return;
    KeyboardSettingsBlock& s = Current().settings;
    std::memcpy(BytesOf(s), bytes, kStatusBytes);
    s.sum.set(SettingsSum(s));
    RefreshPages();
}

void TClassDeviceD55::OnMemoryData(const uint8_t* d) {
    auto answer = ParseMemoryAnswer(d, kInputDataSize);
    if (!answer) return;
    lastMemAddress_ = answer->address;
    lastMemCount_ = answer->count;
    if (CopyMemoryAnswer(*answer, kSettingsAddress, kSettingsLength, BytesOf(state_.settings))) return;
    if (CopyMemoryAnswer(*answer, kColourAddress, kColourLength, state_.colourTables.data())) return;
    CopyMemoryAnswer(*answer, kKeysAddress, kKeysLength, reinterpret_cast<uint8_t*>(state_.keys.data()));
}

void TClassDeviceD55::OnRereadTimer() {
    if (!FirmwareSupported) return;
    if (InExchange() || Host().firmwareUpdateRunning(*this)) {
        rereadTimer_.start();
        return;
    }
    if (!IsConnected()) return;
    ReadAdoptOrRewrite();
    RefreshPages();
}

// ---- Virtual operations -------------------------------------------------------------------------------

void TClassDeviceD55::OnDetached() {
    layout_.Forget();
    live_ = {};
    retryTimer_.stop();
    rereadTimer_.stop();
}

void TClassDeviceD55::OnAttached() {
    pendingMask_ = 0;
    previewSent_ = false;
    endPending_ = false;
    changedDuringWrite_ = false;
    layout_.Forget();
    live_ = {};
    LoadProfiles(ActiveProfile);
    const int attach = AttachCount;
    if (FirmwareSupported && IsConnected()) {
        DepthGuard seq(sequenceDepth_);
        // The whole binding is a read: status answers are not taken into a
        // profile before the keyboard's state was checked.
        DepthGuard reading(readDepth_);
        if (Command(attach, kCmdStatus)) {
            ReadLayout();
            if (Command(attach, kCmdPreviewEnd)) ReadAdoptOrRewrite();
        }
    }
    if (Hooks.showKeyboardPicture) Hooks.showKeyboardPicture(layout_.ukLayout());
    ApplyRepeatSettings(Profile(ActiveProfile), true);
    // A keyboard unplugged while it was being read has been released
    // meanwhile (that cleared Ready); it is not ready.
    Ready = IsVirtual() || (AttachCount == attach && HidDevice != nullptr);
}

bool TClassDeviceD55::MatchHidDevice(vx::hid::HidDevice& dev) {
    return MatchesIdentity(dev, kUsage, kReportId);
}

void TClassDeviceD55::OnProfileSelected(int) {
    RefreshPages();
    if (!SuppressPreview) SendPreview(0, false, false);
}

int TClassDeviceD55::BeforePageShow(int page) {
    if (Hooks.clearKeyMarks) Hooks.clearKeyMarks();
    StartLedMirror();
    return page;
}

void TClassDeviceD55::OnWindowShown(bool) {
    if (IsConnected() || IsVirtual()) {
        SelectProfile(ActiveProfile);
        if (FirmwareSupported && IsConnected()) Command(AttachCount, kCmdStatus);
        StartLedMirror();
    } else {
        StopLedMirror();
    }
}

void TClassDeviceD55::OnWindowClosed(bool exiting) {
    StopLedMirror();
    // The desktop's repeat settings as they were before the pages showed a
    // profile (not written to the user's settings).
    if (Hooks.desktop && IsConnected() && FirmwareSupported)
        ApplyKeyboardRepeat(savedRepeat_.delay, savedRepeat_.speed, false, *Hooks.desktop);
    if (!exiting) {
        LoadProfiles(-1);
        const bool was = SuppressPreview;
        SuppressPreview = true;
        SelectProfile(ActiveProfile);
        SuppressPreview = was;
    }
    if (Hooks.endRepeatTest) Hooks.endRepeatTest();
    SendPreview(0, true, exiting);
}

void TClassDeviceD55::ApplySettings(bool commit) {
    TClassDevice::ApplySettings(commit);
    WriteProfileToDevice(true, false);
}

void TClassDeviceD55::ResetToDefaults() {
    if (Hooks.clearKeyMarks) Hooks.clearKeyMarks();
    storage_->BuildDefaultProfile(CurrentProfile);
    SaveProfiles(CurrentProfile);
    if (FirmwareSupported && IsConnected()) {
        // A command in progress is one this call is nested in; give it the
        // time of one answer, no more.
        vx::platform::WaitUntil([this] { return !Busy || !IsConnected() || Host().terminating(); },
                                kAnswerTimeoutMs);
        DepthGuard seq(sequenceDepth_);
        if (Command(AttachCount, kCmdFactoryRestore)) {
            if (CurrentProfile == ActiveProfile) {
                ReadAdoptOrRewrite();
            } else {
                // The profile reset is not the one the keyboard holds: the
                // factory state is not taken into the active profile (that
                // would overwrite it); the keyboard gets the active profile
                // back instead.
                ReadDeviceState();
                WriteProfileToDevice(false, false);
            }
        }
    }
    RefreshPages();
}

bool TClassDeviceD55::IsFreeProfileFileName(const std::string& path) {
    if (Host().configFolder.empty()) return true;
    return storage_->IsFreeProfileFileName(path);
}

bool TClassDeviceD55::TransferProfileFile(bool import, int profile, const std::u16string& path) {
    const int slot = profile == -1 ? CurrentProfile : profile;
    if (slot < 0 || slot >= kProfileSlots || path.empty()) return false;
    const std::string file = QString::fromStdU16String(path).toStdString();
    if (!import) return storage_->ExportProfileRecord(slot, file);
    if (!storage_->ImportProfileRecord(slot, file)) return false;
    SyncProgramPaths();
    RefreshPages();
    return true;
}

ActionRecord* TClassDeviceD55::GetButtonAction(int index) {
    if (index < 0 || index >= kKeyboardKeys) return nullptr;
    return &Current().actions[index];
}

// One launch path and one string per programmable key.
static_assert(std::extent_v<decltype(KeyboardProfile::launchPaths)> == kKeyboardKeys);
static_assert(std::extent_v<decltype(KeyboardProfile::sendStrings)> == kKeyboardKeys);

char16_t* TClassDeviceD55::GetLaunchPath(int index, uint8_t* slot) {
    return ActionText(Current().launchPaths, index, slot);
}

char16_t* TClassDeviceD55::GetSendString(int index, uint8_t* slot) {
    return ActionText(Current().sendStrings, index, slot);
}

char16_t* TClassDeviceD55::GetProfileInfo(int profile, char16_t** programPath) {
    const int slot = profile == -1 ? CurrentProfile : profile;
    if (slot < 0 || slot >= kProfileSlots) {
        if (programPath) *programPath = nullptr;
        return nullptr;
    }
    return ProfileTexts(Profile(slot), programPath);
}

void TClassDeviceD55::OnWindowMoved() {
    if (ledTimer_.isActive()) ledTimer_.start();
}

void TClassDeviceD55::ApplySyncEffect(const LightSyncRecord* effect, bool commit, bool deferred) {
    KeyboardSyncHooks h;
    h.refreshPages = [this] { RefreshPages(); };
    h.sendPreview = [this](bool later) {
        if (later) DeferPreview(0);
        else SendPreview(0, false, false);
    };
    ApplyKeyboardSyncEffect(Current(), syncBackup_, effect, commit, deferred, h);
}

// ---- Tool access -------------------------------------------------------------------------------------

bool TClassDeviceD55::WriteCurrentProfile(bool force) {
    TClassDevice::ApplySettings(true);
    return WriteProfileToDevice(true, force);
}

bool TClassDeviceD55::DeviceStateKnown() const {
    return std::none_of(stale_.begin(), stale_.end(), [](bool s) { return s; });
}

std::vector<std::string> TClassDeviceD55::DescribeDeviceState() const {
    std::vector<std::string> out;
    const KeyboardSettingsBlock& s = state_.settings;
    auto sealed = [](bool ok) { return std::string(ok ? "valid" : "WRONG"); };
    out.push_back("settings checksum: " + sealed(SettingsSum(s) == s.sum.get()));
    out.push_back(std::string("game mode: ") + (s.gameMode ? "on" : "off") + ", options 0x" + Hex(s.gameOptions, 2));
    out.push_back("brightness: " + std::to_string(s.brightness));
    out.push_back("effect slot: " + std::to_string(s.currentSlot + 1));
    for (int slot = 0; slot < kKeyboardEffectSlots; ++slot)
        out.push_back("slot " + std::to_string(slot + 1) + " effect type: " + std::to_string(s.slotType[slot]));
    out.push_back(std::string("key rollover: ") + (s.rollover ? "full" : "six keys"));
    for (int t = 0; t < kKeyboardEffectTypes; ++t)
        out.push_back("type " + std::to_string(t) + ": colour " + std::to_string(s.typeParams[t][0]) + ", speed " +
                      std::to_string(s.typeParams[t][1]));
    out.push_back("custom colour tables checksum: " + sealed(ColoursSealed(state_.colourTables.data())));
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const KeyboardKeyBlock& b = state_.keys[size_t(k)];
        const std::string name = "key P" + std::to_string(k + 1);
        if (!KeySealed(b)) out.push_back(name + " checksum: WRONG");
        out.push_back(name + ": " + DescribeMenuAction(b.action));
    }
    if (layout_.valid) {
        out.push_back("key matrix: " + std::to_string(layout_.rows()) + " rows, " + std::to_string(layout_.columns()) +
                      " columns");
        out.push_back(std::string("layout: ") + (layout_.ukLayout() ? "UK" : "standard"));
    } else {
        out.push_back("key matrix: not read");
    }
    return out;
}

void TClassDeviceD55::DeleteConfigFiles() { DeleteModelConfigFiles(kConfigIni); }

bool TClassDeviceD55::ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const {
    return ScanFirmwareName(fileName, "Brisca-Halvard-Fennic-%*[^-]-%*[^.].%*[^-]-%04x-%04x.", first, second);
}

}  // namespace vx::devices
