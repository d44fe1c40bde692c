/*
 * Carries profiles between their files, the mouse's memory and the pages. When a mouse is bound,
 * its memory is read into state_ and adopted into the active profile; if that finds damage or
 * makes a repair, the active profile is written back. A write compares the profile with state_ and
 * sends only the parts that differ, are marked in unknown_ or are forced. Memory answers arrive as
 * input reports and fill state_ while a read is running. Longer exchanges remember attachCount at
 * their start, so that a mouse unplugged or bound again in between is noticed.
 */
#include "devices/mouse/mouse_r17.h"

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

namespace {

bool settingsSealed(const MouseSettingsBlock& s) {
    return sum16(kDeviceBlockSeed, bytesOf(s), 33) == s.sum.get();
}

bool blockSealed(const MouseButtonBlock& b) {
    return sum16(kDeviceBlockSeed, bytesOf(b), 510) == b.sum.get();
}

// The digit count is a minimum width padded with zeros: 10 with two digits gives "0A".
std::string hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

MouseR17::MouseR17(DeviceHost& host)
    : Device(host, kR17Model) {
    // The storage works directly on these records through raw pointers, while records_ owns them.
    // A record must therefore not be reallocated while storage_ is in use.
    std::array<uint8_t*, kProfileSlots> pointers{};
    for (int s = 0; s < kProfileCount; ++s) {
        records_[size_t(s)] = std::make_unique<MouseProfile>();
        pointers[size_t(s)] = bytesOf(*records_[size_t(s)]);
    }
    storage_ = std::make_unique<ProfileStorage>(mouseProfileFormat(), host.configFolder, pointers);
    // Without a configuration folder there is no ini file to ask, so profile 0 is active.
    activeProfile = host.configFolder.empty() ? 0 : storage_->readActiveProfile();
    appliedProfile = activeProfile;
    currentProfile = activeProfile;
    clearProgramPaths();
    // Nothing has been read yet, so a write before the first complete read sends every part.
    unknown_.fill(true);

    dpiDisplayTimer_.setSingleShot(true);
    dpiDisplayTimer_.setInterval(kDpiDisplayMs);
    QObject::connect(&dpiDisplayTimer_, &QTimer::timeout, [this] {
        if (hooks.refreshDpiDisplay) hooks.refreshDpiDisplay();
    });
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewRepeatMs);
    QObject::connect(&previewTimer_, &QTimer::timeout, [this] { sendPreview(PreviewStep::Show); });
}

MouseR17::~MouseR17() {
}

// ---- Profiles ----------------------------------------------------------------------

void MouseR17::syncProgramPaths() {
    for (int s = 0; s < kProfileCount; ++s) programPaths[size_t(s)] = storage().programPath(s);
}

void MouseR17::loadProfiles(int slot) {
    storage().loadProfiles(slot);
    // Only a full load counts. Reading the mouse loads just the active slot, and the other four
    // would still be unread.
    if (slot < 0) profilesLoaded_ = true;
    syncProgramPaths();
    // Runs whichever slot was loaded: state_ takes the active profile's contents but keeps the DPI
    // stage last reported by the mouse. The marks in unknown_ stay as they were.
    mouseLoadFollowUp(profile(activeProfile), state_);
}

bool MouseR17::saveProfiles(int slot) {
    // A file that already holds exactly the record is left alone: every
    // write saves all five profiles, and writing (and flushing to disk) four
    // unchanged files would cost more than the whole exchange with the mouse.
    bool ok = true;
    bool saved = false;
    // A negative slot walks all five; slot 3 runs once, because s = 4 fails the comparison with
    // slot.
    for (int s = slot < 0 ? 0 : slot; s < kProfileCount && (slot < 0 || s == slot); ++s) {
        // The checksum is brought up to date before the comparison, since it is part of the bytes
        // compared and saved.
        storage().updateChecksum(s);
        auto onDisk = readExactFile(storage().slotFileName(s), sizeof(MouseProfile));
        if (onDisk && std::memcmp(onDisk->data(), bytesOf(profile(s)), sizeof(MouseProfile)) == 0) continue;
        // A failure is remembered, but the remaining slots are still saved.
        if (!storage().saveProfiles(s)) ok = false;
        saved = true;
    }
    // When every file was skipped no storage save ran, so the paths are refreshed here before they
    // are copied.
    if (!saved) storage().refreshProgramPaths();
    syncProgramPaths();
    return ok;
}

void MouseR17::writeActiveProfileSetting(int slot) {
    // Same for the ini file: only a different value is written.
    bool found = false;
    // The comparison is textual: a missing entry, or one spelled differently such as "01" for 1,
    // is written again.
    const std::string text = readIniText(storage().iniFileName(), "Setting", "ActiveProfile", &found);
    if (found && text == std::to_string(slot)) return;
    storage().writeActiveProfile(slot);
}

void MouseR17::ensureProfilesLoaded() {
    // Every write saves all five files: the four not shown must hold what
    // their files hold, never an empty record.
    if (!profilesLoaded_) loadProfiles(-1);
}

void MouseR17::rebuildDeviceImages(int applySlot) {
    // All five are rebuilt, not just the applied one, because a write saves all five files
    // afterwards.
    for (int s = 0; s < kProfileCount; ++s) rebuildMouseDeviceImage(profile(s));
    applyPointerSettings(applySlot);
}

void MouseR17::applyPointerSettings(int slot) {
    if (slot < 0 || slot >= kProfileCount) return;
    if (!hooks.desktop || !isConnected() || !firmwareSupported) return;
    vx::devices::applyPointerSettings(profile(slot).pointer, *hooks.desktop);
}

// ---- Transport helpers ------------------------------------------------------------

void MouseR17::setUserInterfaceEnabled(bool enabled) {
    if (hooks.setUserInterfaceEnabled) hooks.setUserInterfaceEnabled(enabled);
}

bool MouseR17::command(int attach, uint8_t code, uint16_t param) {
    // Keeps a sequence begun with one mouse from continuing on another that was bound meanwhile.
    if (attachCount != attach) return false;
    return sendCommand(code, param, nullptr, 0);
}

bool MouseR17::readMemory(uint16_t address, int count) {
    // The result only tells whether the exchange worked. The bytes themselves arrive through
    // handleInputReport and handleMemoryAnswer, which place them in state_. At 59 bytes a command
    // the 4096-byte table needs at least 70 commands.
    return readMemoryPieces(*this, kCmdReadMemory, address, count, attachCount);
}

bool MouseR17::writeMemory(uint16_t address, int count, const uint8_t* source, bool settings) {
    return writeMemoryPieces(*this, settings ? kCmdWriteSettings : kCmdWriteButtons, address, count, source,
                             attachCount);
}

// ---- Input reports ------------------------------------------------------------------

bool MouseR17::handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) {
    // The exact size test also protects the handlers, which index as far as d[17] without checking
    // the length again.
    if (reportId != model().reportId || size != model().inputDataSize() || !data) return false;
    switch (data[0]) {
    case kInStatus:
        handleStatus(data);
        break;
    case kInMemory:
        handleMemoryAnswer(data, size);
        break;
    case kInButton:
        host().runAction(*this, data[1]);
        break;
    default:
        // 0x82 and the answers to commands 2, 4, 5, 6 and 7: nothing to do.
        break;
    }
    // Unknown codes count as handled too, since the report did come from this mouse's command
    // channel.
    return true;
}

void MouseR17::handleStatus(const uint8_t* d) {
    // The mouse reports what it runs on now; that is the active profile's
    // business, whatever profile the pages show.
    MouseSettingsBlock& s = profile(activeProfile).settings;
    // The effect in d[17] is taken only when d[16] is not zero.
    if (d[16] != 0) s.effect = d[17];
    // Any other value leaves the previous interval in place; a stage outside 0..2 is ignored in
    // the same way below.
    if (d[1] == 1 || d[1] == 2 || d[1] == 4 || d[1] == 8) s.reportInterval = d[1];
    if (d[2] < kMouseDpiStages) {
        s.dpiStage = d[2];
        restartDpiDisplayTimer();
    }
    // The stage the mouse is running on cannot be shown as disabled. The range is tested again
    // because a rejected report leaves the stage that came from the profile, which may be out of
    // range.
    if (s.dpiStage < kMouseDpiStages && s.stages[s.dpiStage].enabled == 0) s.stages[s.dpiStage].enabled = 1;
    // The stage in state_ is what mouseLoadFollowUp carries over a reload, so it must follow the
    // report. The effect is not copied.
    state_.settings.reportInterval = s.reportInterval;
    state_.settings.dpiStage = s.dpiStage;
}

void MouseR17::handleMemoryAnswer(const uint8_t* d, uint16_t size) {
    auto answer = parseMemoryAnswer(d, size);
    if (!answer) return;
    // The address decides the target: an answer that belongs to the settings block ends here,
    // anything else is tried against the button table.
    if (copyMemoryAnswer(*answer, kSettingsAddress, kSettingsLength, bytesOf(state_.settings))) return;
    // The eight blocks lie one after another, so the first one's address serves for all 8 * 512 =
    // 4096 bytes.
    copyMemoryAnswer(*answer, kTableAddress, kTableLength, bytesOf(state_.buttons[0]));
}

// ---- The mouse protocol -------------------------------------------------------------

bool MouseR17::readDeviceState() {
    // Seeds the copies from the file first, which also drops unsaved edits of the active profile.
    loadProfiles(activeProfile);
    // From here the copies hold a mix of the profile and the mouse until the
    // whole read went through.
    unknown_.fill(true);
    const int attach = attachCount;
    if (!command(attach, kCmdStatus)) return false;
    if (!readMemory(kSettingsAddress, kSettingsLength)) return false;
    if (!readMemory(kTableAddress, kTableLength)) return false;
    // readMemory takes attachCount afresh on each call, so a mouse bound between the two reads
    // would pass both; this test catches it.
    if (attachCount != attach) return false;
    // Cleared only after both reads succeeded. Any earlier return leaves every part marked, and
    // the next write sends them all.
    unknown_.fill(false);
    return true;
}

bool MouseR17::adoptDeviceState() {
    // All checksums are tested before the profile is touched, so a damaged read leaves it as it
    // was loaded.
    if (!settingsSealed(state_.settings)) return false;
    for (const MouseButtonBlock& b : state_.buttons)
        if (!blockSealed(b)) return false;

    MouseProfile& p = profile(activeProfile);
    p.settings = state_.settings;
    std::memcpy(p.buttonTable, state_.buttons.data(), sizeof p.buttonTable);

    bool repaired = false;
    for (int j = 0; j < kMouseButtons; ++j) {
        for (int layer = 0; layer < 2; ++layer) {
            ActionDescriptor& d = layer == 0 ? p.buttonTable[j].layerA : p.buttonTable[j].layerB;
            // The repair is made in the profile only. state_ keeps the descriptor as read, so the
            // following write finds this block different and sends it.
            if (normalizeAction(d)) repaired = true;
            // Button 3, layer B is action 3 + 8 * 1 = 11, kept in file slot 2 * 3 + 1 = 7.
            ActionRecord& r = p.action(j + kMouseButtons * layer);
            // An equal descriptor keeps the whole record, including what the mouse's table does
            // not hold.
            if (r.descriptor == d) continue;
            r.descriptor = d;
            if (r.descriptor.kind() == kActionMacro) {
                // The result is not used: a macro changed by the library does not count as a
                // repair and causes no rewrite.
                if (hooks.adoptMacro) hooks.adoptMacro(r);
            } else if (r.descriptor.kind() == kActionHotKey) {
                if (hooks.deriveModifierFlags) hooks.deriveModifierFlags(r);
            }
        }
    }
    storage().updateChecksum(activeProfile);
    saveProfiles(activeProfile);
    return !repaired;
}

bool MouseR17::writeProfileToDevice(ProfileWriteOptions options) {
    return writeSlotToDevice(currentProfile, options);
}

bool MouseR17::writeSlotToDevice(int slot, ProfileWriteOptions options) {
    const bool force = options.force;
    // Paired with the call at the end. There is no early return in between, and a new one would
    // leave the interface disabled.
    setUserInterfaceEnabled(false);
    ensureProfilesLoaded();
    if (options.makeActive) {
        activeProfile = slot;
        writeActiveProfileSetting(slot);
    }
    // Must precede both the save and the comparison below, as it brings the button table, shift
    // mask and checksums in line with the edited actions.
    rebuildDeviceImages(slot);
    // The files are saved before the mouse is asked for anything, so edits are kept even without a
    // mouse. The return value speaks only of the mouse.
    saveProfiles(-1);

    bool ok = false;
    const int attach = attachCount;
    // With unsupported firmware or a refused begin command nothing is sent, and state_ and
    // unknown_ stay as they are.
    if (firmwareSupported && command(attach, kCmdBeginWrite)) {
        ok = true;
        const MouseProfile& p = profile(slot);
        // Parts due to be written and not (yet) confirmed by the mouse.
        std::array<bool, kPartCount> pending{};

        // Comparing with state_ is meaningful only while the part is known, hence the unknown_
        // test before it.
        pending[kPartSettings] = force || unknown_[kPartSettings] ||
                                 std::memcmp(bytesOf(p.settings), bytesOf(state_.settings), kSettingsLength) != 0;
        for (int j = 0; j < kMouseButtons; ++j)
            pending[size_t(kPartBlock0 + j)] =
                force || unknown_[size_t(kPartBlock0 + j)] ||
                std::memcmp(bytesOf(p.buttonTable[j]), bytesOf(state_.buttons[size_t(j)]), kBlockLength) != 0;

        if (pending[kPartSettings]) {
            if (writeMemory(kSettingsAddress, kSettingsLength, bytesOf(p.settings), true))
                pending[kPartSettings] = false;
            else
                ok = false;
        }
        // A failed settings write, or a failed block, stops the loop; the blocks not reached stay
        // pending.
        for (int j = 0; ok && j < kMouseButtons; ++j) {
            const size_t part = size_t(kPartBlock0 + j);
            if (!pending[part]) continue;
            // Button 3 lies at 0xC000 + 512 * 3 = 0xC600.
            const uint16_t address = uint16_t(kTableAddress + kBlockLength * j);
            // Each block is erased before it is written. If the erase fails, no data is sent and
            // the block stays pending.
            if (command(attach, kCmdEraseBlock, address) &&
                writeMemory(address, kBlockLength, bytesOf(p.buttonTable[j]), false))
                pending[part] = false;
            else
                ok = false;
        }

        // A mouse that went away (or was bound again meanwhile) gets no end
        // command, and its copies are re-read at the next binding.
        if (attachCount == attach) {
            // Sent after a failed part as well, so that a sequence that was begun is also closed.
            if (!command(attach, kCmdEndWrite)) ok = false;
            state_.settings = p.settings;
            std::memcpy(state_.buttons.data(), p.buttonTable, sizeof p.buttonTable);
            // What failed or was never reached is not what the copies now
            // say: the next write sends it again.
            for (size_t i = 0; i < pending.size(); ++i) unknown_[i] = pending[i];
        } else {
            // unknown_ is not touched here, as it may already describe the newly bound mouse.
            ok = false;
        }
    }
    lastWriteOk_ = ok;
    setUserInterfaceEnabled(true);
    return ok;
}

bool MouseR17::sendPreview(PreviewStep step) {
    if (!firmwareSupported || !isConnected()) return false;
    uint8_t report[kPreviewLength];
    // The two checksum bytes of the block are replaced by the mark, once in byte 33 and again in
    // byte 34.
    std::memcpy(report, bytesOf(current().settings), 33);
    const uint8_t mark = step == PreviewStep::Show ? kPreviewOn : 0x00;
    report[33] = mark;
    report[34] = mark;
    // Only a normal end disables the interface around the report; showing a preview and ending on
    // exit do not.
    const bool holdInterface = step == PreviewStep::End;
    if (holdInterface) setUserInterfaceEnabled(false);
    bool ok = setFeatureReport(kPreviewReportId, report, kPreviewLength);
    if (holdInterface) setUserInterfaceEnabled(true);
    return ok;
}

// ---- Timers -------------------------------------------------------------------------------

void MouseR17::restartDpiDisplayTimer() { dpiDisplayTimer_.start(); }
void MouseR17::stopDpiDisplayTimer() { dpiDisplayTimer_.stop(); }
// Starting a running QTimer begins its interval again, so a burst of edits less than 200 ms apart
// sends one preview, after the last edit.
void MouseR17::restartPreviewTimer() { previewTimer_.start(); }
void MouseR17::stopPreviewTimer() { previewTimer_.stop(); }

// ---- Virtual operations -----------------------------------------------------------------

void MouseR17::onAttached() {
    const int attach = attachCount;
    ensureProfilesLoaded();
    // A failed read does not lead to a rewrite; only a complete read that could not be adopted
    // unchanged does. After a failure the parts stay unknown until a later read or write succeeds.
    if (firmwareSupported && isConnected()) {
        // The rewrite puts the active profile back, whatever profile the
        // pages happen to show.
        if (readDeviceState() && !adoptDeviceState() && attachCount == attach)
            writeSlotToDevice(activeProfile, {});
    }
    // A mouse that went away (or was bound again) while this ran: its own
    // binding, if any, has done the rest.
    if (attachCount != attach) return;
    applyPointerSettings(activeProfile);
    // Set last, once the profile is settled. A virtual device becomes ready without any exchange.
    ready = isConnected() || isVirtual();
}

void MouseR17::onProfileSelected(int) {
    if (hooks.refreshPages) hooks.refreshPages();
    // The slot argument is ignored and the preview takes current(), so currentProfile must be
    // switched before this runs.
    sendPreview(PreviewStep::Show);
}

void MouseR17::onPageShown(int page) {
    if (hooks.layoutPage) hooks.layoutPage(page);
    sendPreview(PreviewStep::Show);
    if (hooks.refreshPages) hooks.refreshPages();
}

void MouseR17::onWindowShown(bool) {
    if (!isConnected() && !isVirtual()) return;
    loadProfiles(-1);
    // Asked after the load, because loading would overwrite the effect and interval the answer
    // puts into the active profile.
    command(attachCount, kCmdStatus);
    selectProfile(activeProfile);
}

void MouseR17::onWindowClosed(bool exiting) {
    if (!exiting) {
        // Edits that were not applied are dropped.
        loadProfiles(-1);
        selectProfile(activeProfile);
    }
    // Stays last: choosing a profile above can show a preview through onProfileSelected, which
    // would undo an end sent earlier.
    sendPreview(exiting ? PreviewStep::EndOnExit : PreviewStep::End);
}

void MouseR17::applySettings(bool commit) {
    Device::applySettings(commit);
    // The DPI fields must reach the profile before the write, which rebuilds and compares that
    // record.
    if (hooks.commitDpiFields) hooks.commitDpiFields();
    writeProfileToDevice({.makeActive = true});
}

void MouseR17::resetToDefaults() {
    // The write below saves all five files, so the other slots must be loaded before this one is
    // replaced.
    ensureProfilesLoaded();
    storage().buildDefaultProfile(currentProfile);
    if (hooks.refreshPages) hooks.refreshPages();
    // Forced, so the defaults are sent even where the copies already agree with them.
    writeProfileToDevice({.makeActive = true, .force = true});
}

bool MouseR17::writeCurrentProfile(bool force) {
    Device::applySettings(true);
    if (hooks.commitDpiFields) hooks.commitDpiFields();
    return writeProfileToDevice({.makeActive = true, .force = force});
}

bool MouseR17::deviceStateKnown() const {
    for (bool u : unknown_)
        if (u) return false;
    return true;
}

bool MouseR17::isFreeProfileFileName(const std::string& path) {
    return storage().isFreeProfileFileName(path);
}

bool MouseR17::transferProfileFile(ProfileTransfer direction, int profile, const std::u16string& path) {
    if (profile < 0) profile = currentProfile;
    if (profile >= kProfileCount) return false;
    // Loading must come before an import; a first load afterwards would replace the imported
    // record with the slot's file.
    ensureProfilesLoaded();
    const std::string file = QString::fromStdU16String(path).toStdString();
    if (direction == ProfileTransfer::Export) return storage().exportProfileRecord(profile, file);
    // An import changes the record and the pages; the mouse keeps its contents until the profile
    // is written.
    if (!storage().importProfileRecord(profile, file)) return false;
    syncProgramPaths();
    if (hooks.refreshPages) hooks.refreshPages();
    return true;
}

ActionRecord* MouseR17::buttonAction(int index) {
    if (index < 0 || index >= kMouseActions) return nullptr;
    // Indexes 0..7 are layer A and 8..15 layer B. The pointer leads into the live record, so
    // changes through it are edits of the current profile.
    return &current().action(index);
}

// One launch path and one string per action (eight buttons, two layers).
static_assert(std::extent_v<decltype(MouseProfile::launchPaths)> == kMouseActions);
static_assert(std::extent_v<decltype(MouseProfile::sendStrings)> == kMouseActions);

char16_t* MouseR17::launchPath(int index, uint8_t* slot) {
    return actionText(current().launchPaths, index, slot);
}

char16_t* MouseR17::sendString(int index, uint8_t* slot) {
    return actionText(current().sendStrings, index, slot);
}

char16_t* MouseR17::profileName(int profile, char16_t** programPath) {
    // Cleared first, so the caller finds null when the slot is out of range.
    if (programPath) *programPath = nullptr;
    if (profile < 0) profile = currentProfile;
    if (profile >= kProfileCount) return nullptr;
    return profileTexts(this->profile(profile), programPath);
}

void MouseR17::applySyncEffect(const LightSyncRecord* effect, SyncEffectOptions options) {
    MouseSyncHooks syncHooks;
    syncHooks.backlightPageExists = pages[1] != nullptr;
    syncHooks.refreshBacklight = hooks.refreshBacklight;
    syncHooks.sendPreview = [this] { sendPreview(PreviewStep::Show); };
    // Read before the call below, which may release the backup. A null effect matters only when a
    // preview was held.
    const bool changes = effect != nullptr || syncBackup_.held;
    applyMouseSyncEffect(current(), syncBackup_, effect, options, syncHooks);
    // Without the backlight page nothing above showed the change: the
    // lighting editor and the command line still want the mouse to show it.
    if (changes && !syncHooks.backlightPageExists) sendPreview(PreviewStep::Show);
}

// ---- Decoded state ------------------------------------------------------------------------

std::vector<std::string> MouseR17::describeDeviceState() const {
    std::vector<std::string> out;
    // Everything is decoded from the copies, without asking the mouse, so it is only as current as
    // deviceStateKnown() says.
    const MouseSettingsBlock& s = state_.settings;
    auto sealed = [](bool ok) { return std::string(ok ? "valid" : "WRONG"); };
    out.push_back("settings checksum: " + sealed(settingsSealed(s)));
    out.push_back("report interval code: " + std::to_string(s.reportInterval));
    // Stages and buttons are stored from 0 and shown from 1.
    out.push_back("DPI stage: " + std::to_string(s.dpiStage + 1));
    // Bit 7 is shown apart from the number: 0x83 gives "3 (bit 7 set)". "(off)" appears only when
    // the whole byte is zero.
    out.push_back("lighting effect: " + std::to_string(s.effect & 0x7F) +
                  ((s.effect & 0x80) ? " (bit 7 set)" : "") + (s.effect == 0 ? " (off)" : ""));
    out.push_back("brightness: " + std::to_string(s.brightness));
    out.push_back("speed: " + std::to_string(s.speed));
    for (int st = 0; st < kMouseDpiStages; ++st) {
        const MouseDpiStage& g = s.stages[st];
        auto dpi = dpiOfCode(g.dpiCode);
        out.push_back("stage " + std::to_string(st + 1) + ": " + (g.enabled ? "enabled" : "disabled") + ", " +
                      (dpi ? std::to_string(*dpi) + " DPI" : std::string("unknown DPI")) + " (code 0x" +
                      hex(g.dpiCode, 2) + "), colour " + hex(g.colour.r, 2) + hex(g.colour.g, 2) +
                      hex(g.colour.b, 2));
    }
    out.push_back("colour 1: " + hex(s.colour1.r, 2) + hex(s.colour1.g, 2) + hex(s.colour1.b, 2));
    out.push_back("colour 2: " + hex(s.colour2.r, 2) + hex(s.colour2.g, 2) + hex(s.colour2.b, 2));
    out.push_back("shift-button mask: 0x" + hex(s.shiftMask, 2));
    for (int j = 0; j < kMouseButtons; ++j) {
        const MouseButtonBlock& b = state_.buttons[size_t(j)];
        const std::string name = "button " + std::to_string(j + 1);
        // Only a wrong block checksum is listed, while that of the settings is reported either
        // way.
        if (!blockSealed(b)) out.push_back(name + " checksum: WRONG");
        out.push_back(name + " layer A: " + describeMenuAction(b.layerA));
        out.push_back(name + " layer B: " + describeMenuAction(b.layerB));
    }
    return out;
}

}  // namespace vx::devices
