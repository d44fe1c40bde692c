/*
 * Keeps three things in step for one mouse: the profiles in memory, their files, and state_, the
 * local copy of the mouse's memory. On attachment the memory is read by commands whose answers
 * arrive through HandleInputReport, and AdoptDeviceState moves the copy into the active profile
 * once its sums match. Writing runs the other way: WriteSlotToDevice rebuilds and saves the
 * profiles, then sends the parts that differ from state_ or are marked in unknown_. Longer
 * exchanges note AttachCount at the start, because the mouse may be bound again while a command
 * waits.
 */
#include "devices/mouse/device_r17.h"

#include "devices/ini.h"
#include "devices/memory_transfer.h"
#include "devices/profile_texts.h"
#include "devices/record_file.h"
#include "devices/sum.h"
#include "platform/desktop_settings.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vx::devices {

TClassDeviceR17* TClassDeviceR17::instance_ = nullptr;

namespace {

// The sum covers the first 33 bytes of the block, the same range that SendPreview copies into its
// report.
bool SettingsSealed(const MouseSettingsBlock& s) {
    return Sum16(kDeviceBlockSeed, BytesOf(s), 33) == s.sum.get();
}

bool BlockSealed(const MouseButtonBlock& b) {
    return Sum16(kDeviceBlockSeed, BytesOf(b), 510) == b.sum.get();
}

// Pads with zeros but never cuts: Hex(10, 2) gives "0A" and Hex(0x1FF, 2) gives "1FF".
std::string Hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

TClassDeviceR17::TClassDeviceR17(DeviceHost& host)
    : TClassDevice(host, kVendorId, kProductId) {
    // The storage gets raw pointers into records that records_ owns, so the records must stay in
    // place while storage_ uses them. Entries without a record stay null.
    std::array<uint8_t*, kProfileSlots> pointers{};
    for (int s = 0; s < kProfileCount; ++s) {
        records_[size_t(s)] = std::make_unique<MouseProfile>();
        pointers[size_t(s)] = BytesOf(*records_[size_t(s)]);
    }
    storage_ = std::make_unique<ProfileStorage>(MouseProfileFormat(), host.configFolder, pointers);
    instance_ = this;
    ActiveProfile = host.configFolder.empty() ? 0 : storage_->ReadActiveProfile();
    AppliedProfile = ActiveProfile;
    CurrentProfile = ActiveProfile;
    ClearProgramPaths();
    // Nothing is known of the mouse's memory yet, so a write before a complete read sends every
    // part.
    unknown_.fill(true);

    // Starting a running QTimer begins its interval anew, so a burst of stage changes leads to one
    // refresh, kDpiDisplayMs after the last of them.
    dpiDisplayTimer_.setSingleShot(true);
    dpiDisplayTimer_.setInterval(kDpiDisplayMs);
    QObject::connect(&dpiDisplayTimer_, &QTimer::timeout, [this] {
        if (Hooks.refreshDpiDisplay) Hooks.refreshDpiDisplay();
    });
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewRepeatMs);
    QObject::connect(&previewTimer_, &QTimer::timeout, [this] { SendPreview(false, false); });
}

TClassDeviceR17::~TClassDeviceR17() {
    // A later object may have taken over instance_; its pointer must survive this destructor.
    if (instance_ == this) instance_ = nullptr;
}

// ---- Profiles ----------------------------------------------------------------------

void TClassDeviceR17::SyncProgramPaths() {
    for (int s = 0; s < kProfileCount; ++s) ProgramPaths[size_t(s)] = Storage().programPath(s);
}

void TClassDeviceR17::LoadProfiles(int slot) {
    Storage().LoadProfiles(slot);
    // Loading a single slot leaves the flag alone, so EnsureProfilesLoaded still fetches the other
    // profiles before a write.
    if (slot < 0) profilesLoaded_ = true;
    SyncProgramPaths();
    MouseLoadFollowUp(Profile(ActiveProfile), state_);
}

bool TClassDeviceR17::SaveProfiles(int slot) {
    // A file that already holds exactly the record is left alone: every
    // write saves all five profiles, and writing (and flushing to disk) four
    // unchanged files would cost more than the whole exchange with the mouse.
    bool ok = true;
    bool saved = false;
    // A negative slot visits every profile. Slot 2 starts at 2 and stops after it, and a slot past
    // the end visits none and returns true.
    for (int s = slot < 0 ? 0 : slot; s < kProfileCount && (slot < 0 || s == slot); ++s) {
        // Comes before the comparison, so that the file is compared with the record as it would be
        // saved.
        Storage().UpdateChecksum(s);
        auto onDisk = ReadExactFile(Storage().SlotFileName(s), sizeof(MouseProfile));
        if (onDisk && std::memcmp(onDisk->data(), BytesOf(Profile(s)), sizeof(MouseProfile)) == 0) continue;
        // One failed file does not keep the others from being saved; it only turns the result
        // false.
        if (!Storage().SaveProfiles(s)) ok = false;
        saved = true;
    }
    if (!saved) Storage().RefreshProgramPaths();
    SyncProgramPaths();
    return ok;
}

void TClassDeviceR17::WriteActiveProfileSetting(int slot) {
    // Same for the ini file: only a different value is written.
    bool found = false;
    // A missing entry is written too, which is why `found` is tested besides the text.
    const std::string text = ReadIniText(Storage().IniFileName(), "Setting", "ActiveProfile", &found);
    if (found && text == std::to_string(slot)) return;
    Storage().WriteActiveProfile(slot);
}

void TClassDeviceR17::EnsureProfilesLoaded() {
    // Every write saves all five files: the four not shown must hold what
    // their files hold, never an empty record.
    if (!profilesLoaded_) LoadProfiles(-1);
}

void TClassDeviceR17::RebuildDeviceImages(int applySlot) {
    for (int s = 0; s < kProfileCount; ++s) RebuildMouseDeviceImage(Profile(s));
    ApplyPointerSettings(applySlot);
}

void TClassDeviceR17::ApplyPointerSettings(int slot) {
    // Callers may pass any slot; one out of range is ignored. The desktop settings are touched
    // only for a connected mouse with supported firmware, so a virtual one leaves them alone.
    if (slot < 0 || slot >= kProfileCount) return;
    if (!Hooks.desktop || !IsConnected() || !FirmwareSupported) return;
    // The qualified name selects the free function; unqualified, it would find this member
    // instead.
    vx::devices::ApplyPointerSettings(Profile(slot).pointer, *Hooks.desktop);
}

// ---- Transport helpers ------------------------------------------------------------

void TClassDeviceR17::SetUserInterfaceEnabled(bool enabled) {
    if (Hooks.setUserInterfaceEnabled) Hooks.setUserInterfaceEnabled(enabled);
}

// `attach` is the count the caller noted when its sequence began. After a new binding the command
// is refused, so the rest of an old sequence does not reach the newly bound mouse.
bool TClassDeviceR17::Command(int attach, uint8_t code, uint16_t param) {
    if (AttachCount != attach) return false;
    return SendCommand(code, param, nullptr, 0);
}

bool TClassDeviceR17::ReadMemory(uint16_t address, int count) {
    // AttachCount is taken at this call and so guards only the pieces of this one transfer.
    // Callers that chain several transfers compare their own noted count as well.
    return ReadMemoryPieces(*this, kCmdReadMemory, address, count, AttachCount);
}

bool TClassDeviceR17::WriteMemory(uint16_t address, int count, const uint8_t* source, bool settings) {
    return WriteMemoryPieces(*this, settings ? kCmdWriteSettings : kCmdWriteButtons, address, count, source,
                             AttachCount);
}

// ---- Input reports ------------------------------------------------------------------

bool TClassDeviceR17::HandleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) {
    // HandleStatus reads fixed offsets up to d[17] without checks of its own and relies on this
    // exact size test.
    if (reportId != kReportId || size != kInputDataSize || !data) return false;
    switch (data[0]) {
    case kInStatus:
        HandleStatus(data);
        break;
    case kInMemory:
        HandleMemoryAnswer(data, size);
        break;
    case kInButton:
        Host().runAction(data[1]);
        break;
    default:
        // 0x82 and the answers to commands 2, 4, 5, 6 and 7: nothing to do.
        break;
    }
    return true;
}

void TClassDeviceR17::HandleStatus(const uint8_t* d) {
    // The mouse reports what it runs on now; that is the active profile's
    // business, whatever profile the pages show.
    MouseSettingsBlock& s = Profile(ActiveProfile).settings;
    // The effect byte counts only when d[16] is not zero; otherwise the profile keeps its effect.
    if (d[16] != 0) s.effect = d[17];
    // Only the interval codes 1, 2, 4 and 8 are accepted; another value leaves the profile's
    // interval as it was.
    if (d[1] == 1 || d[1] == 2 || d[1] == 4 || d[1] == 8) s.reportInterval = d[1];
    if (d[2] < kMouseDpiStages) {
        s.dpiStage = d[2];
        RestartDpiDisplayTimer();
    }
    // The stage in use must not be marked disabled. The range is tested again because a rejected
    // report leaves the stage that came from the profile.
    if (s.dpiStage < kMouseDpiStages && s.stages[s.dpiStage].enabled == 0) s.stages[s.dpiStage].enabled = 1;
    // The copy takes what the profile now holds, so after a rejected byte it receives the
    // profile's earlier value.
    state_.settings.reportInterval = s.reportInterval;
    state_.settings.dpiStage = s.dpiStage;
}

void TClassDeviceR17::HandleMemoryAnswer(const uint8_t* d, uint16_t size) {
    auto answer = ParseMemoryAnswer(d, size);
    if (!answer) return;
    // An answer must lie wholly inside the settings or wholly inside the button table; one that
    // straddles a border or lies elsewhere is dropped.
    if (CopyMemoryAnswer(*answer, kSettingsAddress, kSettingsLength, BytesOf(state_.settings))) return;
    // The blocks of state_.buttons are treated as one run of bytes, so an answer may cross from
    // one button's block into the next.
    CopyMemoryAnswer(*answer, kTableAddress, kTableLength, BytesOf(state_.buttons[0]));
}

// ---- The mouse protocol -------------------------------------------------------------

bool TClassDeviceR17::ReadDeviceState() {
    LoadProfiles(ActiveProfile);
    // From here the copies hold a mix of the profile and the mouse until the
    // whole read went through.
    unknown_.fill(true);
    const int attach = AttachCount;
    if (!Command(attach, kCmdStatus)) return false;
    if (!ReadMemory(kSettingsAddress, kSettingsLength)) return false;
    if (!ReadMemory(kTableAddress, kTableLength)) return false;
    // Catches a new binding during the last command, when the copies could hold bytes from two
    // bindings.
    if (AttachCount != attach) return false;
    // Reached only after a complete read. Every earlier return leaves all parts unknown, so the
    // next write sends them all.
    unknown_.fill(false);
    return true;
}

// True means the sums matched and no action needed repair. False covers both a wrong sum and a
// repaired action, and OnAttached answers either with a rewrite.
bool TClassDeviceR17::AdoptDeviceState() {
    // All sums are checked before the profile is touched, so a damaged copy leaves it as loaded.
    if (!SettingsSealed(state_.settings)) return false;
    for (const MouseButtonBlock& b : state_.buttons)
        if (!BlockSealed(b)) return false;

    MouseProfile& p = Profile(ActiveProfile);
    p.settings = state_.settings;
    std::memcpy(p.buttonTable, state_.buttons.data(), sizeof p.buttonTable);

    bool repaired = false;
    for (int j = 0; j < kMouseButtons; ++j) {
        for (int layer = 0; layer < 2; ++layer) {
            ActionDescriptor& d = layer == 0 ? p.buttonTable[j].layerA : p.buttonTable[j].layerB;
            // The repair is made in the profile's table; state_ keeps the bytes the mouse sent,
            // for the comparison in WriteSlotToDevice.
            if (NormalizeAction(d)) repaired = true;
            // Layer A fills the first half of the actions and layer B the second: with eight
            // buttons, j = 2 on layer B is action 10.
            ActionRecord& r = p.action(j + kMouseButtons * layer);
            // An unchanged descriptor keeps the rest of its record. Only a changed one goes to the
            // hooks, which handle what belongs to a macro or a hot key.
            if (r.descriptor == d) continue;
            r.descriptor = d;
            if (r.descriptor.kind() == kActionMacro) {
                if (Hooks.adoptMacro) Hooks.adoptMacro(r);
            } else if (r.descriptor.kind() == kActionHotKey) {
                if (Hooks.deriveModifierFlags) Hooks.deriveModifierFlags(r);
            }
        }
    }
    Storage().UpdateChecksum(ActiveProfile);
    SaveProfiles(ActiveProfile);
    return !repaired;
}

bool TClassDeviceR17::WriteProfileToDevice(bool saveActive, bool force) {
    // Writes the profile the pages show, which need not be the active one; with saveActive it
    // becomes the active one.
    return WriteSlotToDevice(CurrentProfile, saveActive, force);
}

// The files are dealt with before the mouse is addressed, so with no mouse or with unsupported
// firmware the result is false although SaveProfiles has already run.
bool TClassDeviceR17::WriteSlotToDevice(int slot, bool saveActive, bool force) {
    SetUserInterfaceEnabled(false);
    EnsureProfilesLoaded();
    if (saveActive) {
        ActiveProfile = slot;
        WriteActiveProfileSetting(slot);
    }
    // Must precede both the saving and the comparison below, since each reads the rebuilt blocks.
    RebuildDeviceImages(slot);
    SaveProfiles(-1);

    bool ok = false;
    const int attach = AttachCount;
    if (FirmwareSupported && Command(attach, kCmdBeginWrite)) {
        ok = true;
        const MouseProfile& p = Profile(slot);
        // Parts due to be written and not (yet) confirmed by the mouse.
        std::array<bool, kPartCount> pending{};

        // A part is due when forced, when its content in the mouse is unknown or when it differs
        // from the copy. If nothing is unknown or forced and only the block of button 3 differs,
        // that block alone is erased and written between the begin and end commands.
        pending[kPartSettings] = force || unknown_[kPartSettings] ||
                                 std::memcmp(BytesOf(p.settings), BytesOf(state_.settings), kSettingsLength) != 0;
        for (int j = 0; j < kMouseButtons; ++j)
            pending[size_t(kPartBlock0 + j)] =
                force || unknown_[size_t(kPartBlock0 + j)] ||
                std::memcmp(BytesOf(p.buttonTable[j]), BytesOf(state_.buttons[size_t(j)]), kBlockLength) != 0;

        // A failure here keeps the loop below from starting, so the due blocks stay pending and
        // end up marked unknown.
        if (pending[kPartSettings]) {
            if (WriteMemory(kSettingsAddress, kSettingsLength, BytesOf(p.settings), true))
                pending[kPartSettings] = false;
            else
                ok = false;
        }
        for (int j = 0; ok && j < kMouseButtons; ++j) {
            const size_t part = size_t(kPartBlock0 + j);
            if (!pending[part]) continue;
            const uint16_t address = uint16_t(kTableAddress + kBlockLength * j);
            // Each block is erased before it is written. If the erase succeeds and the write
            // fails, the block stays pending, so its lost content is not taken as known.
            if (Command(attach, kCmdEraseBlock, address) &&
                WriteMemory(address, kBlockLength, BytesOf(p.buttonTable[j]), false))
                pending[part] = false;
            else
                ok = false;
        }

        // A mouse that went away (or was bound again meanwhile) gets no end
        // command, and its copies are re-read at the next binding.
        if (AttachCount == attach) {
            // Sent after a failed part as well, so that a begun write is closed. A failure of this
            // command alone makes the result false but leaves the confirmed parts known.
            if (!Command(attach, kCmdEndWrite)) ok = false;
            state_.settings = p.settings;
            std::memcpy(state_.buttons.data(), p.buttonTable, sizeof p.buttonTable);
            // What failed or was never reached is not what the copies now
            // say: the next write sends it again.
            for (size_t i = 0; i < pending.size(); ++i) unknown_[i] = pending[i];
        } else {
            ok = false;
        }
    }
    lastWriteOk_ = ok;
    SetUserInterfaceEnabled(true);
    return ok;
}

// Shows the lighting of the selected profile without storing it: state_ and unknown_ stay
// untouched, so a later write still finds the changed settings.
bool TClassDeviceR17::SendPreview(bool ending, bool exiting) {
    if (!FirmwareSupported || !IsConnected()) return false;
    uint8_t report[kPreviewLength];
    std::memcpy(report, BytesOf(Current().settings), 33);
    // Both mark bytes carry kPreviewOn while a preview runs and zero when it ends or the program
    // exits.
    const uint8_t mark = (ending || exiting) ? 0x00 : kPreviewOn;
    report[33] = mark;
    report[34] = mark;
    // The interface is locked only for a preview that ends while the program goes on.
    const bool busy = ending && !exiting;
    if (busy) SetUserInterfaceEnabled(false);
    bool ok = SetFeatureReport(kPreviewReportId, report, kPreviewLength);
    if (busy) SetUserInterfaceEnabled(true);
    return ok;
}

// ---- Timers -------------------------------------------------------------------------------

void TClassDeviceR17::RestartDpiDisplayTimer() { dpiDisplayTimer_.start(); }
void TClassDeviceR17::StopDpiDisplayTimer() { dpiDisplayTimer_.stop(); }
void TClassDeviceR17::RestartPreviewTimer() { previewTimer_.start(); }
void TClassDeviceR17::StopPreviewTimer() { previewTimer_.stop(); }

// ---- Virtual operations -----------------------------------------------------------------

void TClassDeviceR17::OnAttached() {
    // Noted before the profiles load and the memory is read, so that a new binding at any point of
    // this method is noticed.
    const int attach = AttachCount;
    EnsureProfilesLoaded();
    // The conditions run in order: a failed read skips both adoption and rewrite, and the rewrite
    // happens only when adoption returned false on the same binding. It is not forced, so it sends
    // just the parts that differ from what was read.
    if (FirmwareSupported && IsConnected()) {
        // The rewrite puts the active profile back, whatever profile the
        // pages happen to show.
        if (ReadDeviceState() && !AdoptDeviceState() && AttachCount == attach)
            WriteSlotToDevice(ActiveProfile, false, false);
    }
    // A mouse that went away (or was bound again) while this ran: its own
    // binding, if any, has done the rest.
    if (AttachCount != attach) return;
    ApplyPointerSettings(ActiveProfile);
    // Set last, after the exchange with the mouse is over; a virtual mouse becomes ready without
    // one.
    Ready = IsConnected() || IsVirtual();
}

bool TClassDeviceR17::MatchHidDevice(vx::hid::HidDevice& dev) {
    return MatchesIdentity(dev, kUsage, kReportId);
}

void TClassDeviceR17::OnProfileSelected(int) {
    if (Hooks.refreshPages) Hooks.refreshPages();
    // SendPreview takes its settings from Current(), so the mouse now shows the lighting of the
    // newly selected profile.
    SendPreview(false, false);
}

void TClassDeviceR17::OnPageShown(int page) {
    if (Hooks.layoutPage) Hooks.layoutPage(page);
    SendPreview(false, false);
    if (Hooks.refreshPages) Hooks.refreshPages();
}

void TClassDeviceR17::OnWindowShown(bool) {
    if (!IsConnected() && !IsVirtual()) return;
    LoadProfiles(-1);
    // Asked for after the reload, which would otherwise overwrite what HandleStatus puts into the
    // active profile.
    Command(AttachCount, kCmdStatus);
    SelectProfile(ActiveProfile);
}

void TClassDeviceR17::OnWindowClosed(bool exiting) {
    if (!exiting) {
        // Edits that were not applied are dropped.
        LoadProfiles(-1);
        SelectProfile(ActiveProfile);
    }
    // Sent after the reload, so that when the window merely closes, the report carries the stored
    // settings of the active profile rather than dropped edits.
    SendPreview(true, exiting);
}

void TClassDeviceR17::ApplySettings(bool commit) {
    TClassDevice::ApplySettings(commit);
    // Brings the DPI fields into the profile before it is written; run later, the hook's changes
    // would miss both the files and the mouse.
    if (Hooks.commitDpiFields) Hooks.commitDpiFields();
    WriteProfileToDevice(true, false);
}

void TClassDeviceR17::ResetToDefaults() {
    EnsureProfilesLoaded();
    // Only the shown profile is reset; the others were loaded above because the write saves them
    // all.
    Storage().BuildDefaultProfile(CurrentProfile);
    if (Hooks.refreshPages) Hooks.refreshPages();
    // Forced, so every part is sent even where the copy already equals the defaults.
    WriteProfileToDevice(true, true);
}

// Does the same steps as ApplySettings, but lets the caller force all parts and returns whether
// the mouse took them.
bool TClassDeviceR17::WriteCurrentProfile(bool force) {
    TClassDevice::ApplySettings(true);
    if (Hooks.commitDpiFields) Hooks.commitDpiFields();
    return WriteProfileToDevice(true, force);
}

// True after a complete read, or after a write that left no part pending. One unknown part is
// enough for false.
bool TClassDeviceR17::DeviceStateKnown() const {
    for (bool u : unknown_)
        if (u) return false;
    return true;
}

bool TClassDeviceR17::IsFreeProfileFileName(const std::string& path) {
    return Storage().IsFreeProfileFileName(path);
}

bool TClassDeviceR17::TransferProfileFile(bool import, int profile, const std::u16string& path) {
    if (profile < 0) profile = CurrentProfile;
    if (profile >= kProfileCount) return false;
    // Needed before an import: a full load made later by a write would replace the imported record
    // with the file's content.
    EnsureProfilesLoaded();
    const std::string file = QString::fromStdU16String(path).toStdString();
    if (!import) return Storage().ExportProfileRecord(profile, file);
    if (!Storage().ImportProfileRecord(profile, file)) return false;
    // An import changes the program path too, so the copies are refreshed before the pages are. No
    // command goes to the mouse here.
    SyncProgramPaths();
    if (Hooks.refreshPages) Hooks.refreshPages();
    return true;
}

ActionRecord* TClassDeviceR17::GetButtonAction(int index) {
    if (index < 0 || index >= kMouseActions) return nullptr;
    // Points into the shown profile, so after another profile is selected the pointer still refers
    // to the earlier one.
    return &Current().action(index);
}

// One launch path and one string per action (eight buttons, two layers).
static_assert(std::extent_v<decltype(MouseProfile::launchPaths)> == kMouseActions);
static_assert(std::extent_v<decltype(MouseProfile::sendStrings)> == kMouseActions);

char16_t* TClassDeviceR17::GetLaunchPath(int index, uint8_t* slot) {
    return ActionText(Current().launchPaths, index, slot);
}

char16_t* TClassDeviceR17::GetSendString(int index, uint8_t* slot) {
    return ActionText(Current().sendStrings, index, slot);
}

char16_t* TClassDeviceR17::GetProfileInfo(int profile, char16_t** programPath) {
    // Cleared first, so a caller sees null when the profile number is refused.
    if (programPath) *programPath = nullptr;
    if (profile < 0) profile = CurrentProfile;
    if (profile >= kProfileCount) return nullptr;
    return ProfileTexts(Profile(profile), programPath);
}

void TClassDeviceR17::ApplySyncEffect(const LightSyncRecord* effect, bool commit, bool) {
    MouseSyncHooks hooks;
    hooks.backlightPageExists = Pages[1] != nullptr;
    hooks.refreshBacklight = Hooks.refreshBacklight;
    // The hook captures this object and belongs to a local set of hooks made anew for each call;
    // syncBackup_ is what persists from one call to the next.
    hooks.sendPreview = [this] { SendPreview(false, false); };
    ApplyMouseSyncEffect(Current(), syncBackup_, effect, commit, hooks);
}

void TClassDeviceR17::DeleteConfigFiles() { DeleteModelConfigFiles(kConfigIni); }

bool TClassDeviceR17::ParseFirmwareFileName(const std::string& fileName, int& first, int& second) const {
    return ScanFirmwareName(fileName, "Brisca-GamingMouse-Ostrel-%04x-%04x.", first, second);
}

// ---- Decoded state ------------------------------------------------------------------------

std::vector<std::string> TClassDeviceR17::DescribeDeviceState() const {
    std::vector<std::string> out;
    const MouseSettingsBlock& s = state_.settings;
    auto sealed = [](bool ok) { return std::string(ok ? "valid" : "WRONG"); };
    out.push_back("settings checksum: " + sealed(SettingsSealed(s)));
    out.push_back("report interval code: " + std::to_string(s.reportInterval));
    // Stages and buttons count from 0 in memory and from 1 in the text.
    out.push_back("DPI stage: " + std::to_string(s.dpiStage + 1));
    // Bit 7 is shown apart from the effect number: 0x83 gives "3 (bit 7 set)" and 0 gives "0
    // (off)", while 0x80 gives "0 (bit 7 set)" without "off".
    out.push_back("lighting effect: " + std::to_string(s.effect & 0x7F) +
                  ((s.effect & 0x80) ? " (bit 7 set)" : "") + (s.effect == 0 ? " (off)" : ""));
    out.push_back("brightness: " + std::to_string(s.brightness));
    out.push_back("speed: " + std::to_string(s.speed));
    for (int st = 0; st < kMouseDpiStages; ++st) {
        const MouseDpiStage& g = s.stages[st];
        // A code without a known DPI value is still listed, as "unknown DPI" with its raw code.
        auto dpi = DpiOfCode(g.dpiCode);
        out.push_back("stage " + std::to_string(st + 1) + ": " + (g.enabled ? "enabled" : "disabled") + ", " +
                      (dpi ? std::to_string(*dpi) + " DPI" : std::string("unknown DPI")) + " (code 0x" +
                      Hex(g.dpiCode, 2) + "), colour " + Hex(g.colour.r, 2) + Hex(g.colour.g, 2) +
                      Hex(g.colour.b, 2));
    }
    out.push_back("colour 1: " + Hex(s.colour1.r, 2) + Hex(s.colour1.g, 2) + Hex(s.colour1.b, 2));
    out.push_back("colour 2: " + Hex(s.colour2.r, 2) + Hex(s.colour2.g, 2) + Hex(s.colour2.b, 2));
    out.push_back("shift-button mask: 0x" + Hex(s.shiftMask, 2));
    for (int j = 0; j < kMouseButtons; ++j) {
        const MouseButtonBlock& b = state_.buttons[size_t(j)];
        const std::string name = "button " + std::to_string(j + 1);
        // A button's sum is mentioned only when it is wrong, unlike that of the settings, which is
        // listed either way.
        if (!BlockSealed(b)) out.push_back(name + " checksum: WRONG");
        out.push_back(name + " layer A: " + DescribeMenuAction(b.layerA));
        out.push_back(name + " layer B: " + DescribeMenuAction(b.layerB));
    }
    return out;
}

}  // namespace vx::devices
