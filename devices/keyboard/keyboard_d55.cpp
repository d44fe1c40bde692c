#include "devices/keyboard/keyboard_d55.h"

#include "devices/ini.h"
#include "devices/memory_transfer.h"
#include "devices/profile_texts.h"
#include "devices/sum.h"
#include "platform/desktop_settings.h"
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

uint16_t settingsSum(const KeyboardSettingsBlock& s) { return sum16(kDeviceBlockSeed, bytesOf(s), 187); }
bool coloursSealed(const uint8_t* t) { return sum16(kDeviceBlockSeed, t, 1512) == getLe16(t + 1512); }
bool keySealed(const KeyboardKeyBlock& k) {
    return sum16(kDeviceBlockSeed, bytesOf(k.action), sizeof k.action) == k.sum.get();
}

std::string hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

KeyboardD55::KeyboardD55(DeviceHost& host) : Device(host, kD55Model) {
    std::array<uint8_t*, kProfileSlots> records{};
    for (int s = 0; s < kProfileSlots; ++s) {
        records_[size_t(s)] = std::make_unique<KeyboardProfile>();
        records[size_t(s)] = bytesOf(*records_[size_t(s)]);
    }
    storage_ = std::make_unique<ProfileStorage>(keyboardProfileFormat(), host.configFolder, records);
    host.connectFiles(storage_->files(), *this);

    activeProfile = host.configFolder.empty() ? 0 : storage_->readActiveProfile();
    appliedProfile = activeProfile;
    currentProfile = activeProfile;

    // Every profile is valid from the start (the shell may list their names
    // before a keyboard was ever bound); the program paths stay empty until
    // a keyboard is bound, so no profile switch happens for an absent one.
    loadProfiles(-1);
    clearProgramPaths();

    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(kPreviewRetryMs);
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { onRetryTimer(); });
    rereadTimer_.setSingleShot(true);
    rereadTimer_.setInterval(kRereadMs);
    QObject::connect(&rereadTimer_, &QTimer::timeout, &rereadTimer_, [this] { onRereadTimer(); });
    ledTimer_.setInterval(kLedMirrorMs);
    QObject::connect(&ledTimer_, &QTimer::timeout, &ledTimer_, [this] { onLedTimer(); });
    settings_ = settings::createKeyboardSettingsModel(*this);
}

KeyboardD55::~KeyboardD55() {
    retryTimer_.stop();
    rereadTimer_.stop();
    ledTimer_.stop();
}

// ---- Profiles ----------------------------------------------------------------------

void KeyboardD55::loadProfiles(int slot) {
    if (host().configFolder.empty()) {
        // No configuration folder: defaults in memory, no files.
        storage_->buildDefaultProfile(slot);
        storage_->refreshProgramPaths();
    } else {
        storage_->loadProfiles(slot);
        // What the files hold now (as read, or the defaults written for a
        // missing or damaged one); nothing is known of a file kept in place.
        for (int s = 0; s < kProfileSlots; ++s) {
            if (slot >= 0 && slot != s) continue;
            if (storage_->files().isKept(storage_->slotFileName(s)) || storage_->files().readOnly)
                saved_[size_t(s)].clear();
            else
                noteSaved(s);
        }
    }
    syncProgramPaths();
    followUpLoad();
    if (settings_) settings_->notifyProfileReplaced();
}

bool KeyboardD55::saveProfiles(int slot) {
    bool ok = true;
    if (host().configFolder.empty()) {
        for (int s = 0; s < kProfileSlots; ++s)
            if (slot < 0 || slot == s) storage_->updateChecksum(s);
        storage_->refreshProgramPaths();
    } else {
        for (int s = 0; s < kProfileSlots; ++s) {
            if (slot >= 0 && slot != s) continue;
            storage_->updateChecksum(s);
            // Every write saves all five profiles; a file that already holds
            // its record is not written (and flushed) again.
            if (fileHoldsRecord(s)) continue;
            if (storage_->saveProfiles(s)) noteSaved(s);
            else ok = false;
        }
        storage_->refreshProgramPaths();
    }
    syncProgramPaths();
    return ok;
}

void KeyboardD55::noteSaved(int slot) {
    const uint8_t* r = bytesOf(profile(slot));
    saved_[size_t(slot)].assign(r, r + sizeof(KeyboardProfile));
}

bool KeyboardD55::fileHoldsRecord(int slot) const {
    if (storage_->files().isKept(storage_->slotFileName(slot))) return false;
    const auto& saved = saved_[size_t(slot)];
    if (saved.size() != sizeof(KeyboardProfile)) return false;
    if (std::memcmp(saved.data(), bytesOf(profile(slot)), saved.size()) != 0) return false;
    // Still there, whole (removed or cut short behind the program's back:
    // written again).
    std::error_code ec;
    const auto size = std::filesystem::file_size(storage_->slotFileName(slot), ec);
    return !ec && size == sizeof(KeyboardProfile);
}

void KeyboardD55::followUpLoad() { savedRepeat_ = keyboardLoadFollowUp(profile(activeProfile), state_); }

void KeyboardD55::syncProgramPaths() {
    for (int s = 0; s < kProfileSlots; ++s) programPaths[size_t(s)] = storage_->programPath(s);
}

void KeyboardD55::applyRepeatSettings(const KeyboardProfile& p, bool persist) {
    if (!hooks.desktop || !isConnected() || !firmwareSupported) return;
    vx::platform::DesktopSettings& desktop = *hooks.desktop;
    const int delay = p.repeatDelay.get();
    const int speed = p.repeatSpeed.get();
    if (!persist) {
        int cur = 0;
        if ((delay >= 0 && delay <= 3 && (!desktop.getKeyboardRepeatDelay(cur) || cur != delay)) ||
            (speed >= 0 && speed <= 31 && (!desktop.getKeyboardRepeatSpeed(cur) || cur != speed)))
            repeatPreviewed_ = true;
        applyKeyboardRepeat(delay, speed, PersistMode::Temporary, desktop);
        return;
    }
    // After a preview the desktop may show the values without holding them
    // as the user's settings: they are all set again, persisted.
    applyKeyboardRepeat(delay, speed, repeatPreviewed_ ? PersistMode::PersistAll : PersistMode::Persist, desktop);
    repeatPreviewed_ = false;
}

void KeyboardD55::refreshPages() {
    mirrorLeds();
    applyRepeatSettings(current(), false);
    if (settings_) settings_->notifyProfileReplaced();
    if (hooks.refreshPages) hooks.refreshPages();
}

std::span<const uint8_t> KeyboardD55::partOf(const KeyboardProfile& p, int part) const {
    if (part == kPartSettings) return {bytesOf(p.settings), size_t(kSettingsLength)};
    if (part == kPartColours) return {bytesOf(p) + offsetof(KeyboardProfile, customTables), size_t(kColourLength)};
    return {bytesOf(p.keyBlocks[part - kPartKey0]), size_t(kKeyBlockLength)};
}

std::span<uint8_t> KeyboardD55::statePart(int part) {
    if (part == kPartSettings) return {bytesOf(state_.settings), size_t(kSettingsLength)};
    if (part == kPartColours) return {state_.colourTables.data(), state_.colourTables.size()};
    return {bytesOf(state_.keys[size_t(part - kPartKey0)]), size_t(kKeyBlockLength)};
}

// ---- Transfers -----------------------------------------------------------------------

bool KeyboardD55::command(int attach, uint8_t code, uint16_t param, const uint8_t* data, int length) {
    // A sequence addresses the keyboard it started with; once that one was
    // unplugged (or re-plugged), the rest of the sequence is dropped.
    if (attachCount != attach) return false;
    return sendCommand(code, param, data, length);
}

bool KeyboardD55::getFeatureFor(int attach, uint8_t id, uint8_t* dest, int length) {
    if (attachCount != attach) return false;
    return getFeatureReport(id, dest, length);
}

bool KeyboardD55::setFeatureFor(int attach, uint8_t id, const uint8_t* src, int length) {
    if (attachCount != attach) return false;
    return setFeatureReport(id, src, length);
}

bool KeyboardD55::readMemoryFor(int attach, uint16_t address, int count) {
    for (int done = 0; done < count;) {
        const int n = std::min(kMaxPieceBytes, count - done);
        const uint16_t at = uint16_t(address + done);
        lastMemAddress_ = lastMemCount_ = -1;
        if (!readMemoryPieces(*this, kCmdReadMemory, at, n, attach)) return false;
        // The answer must be the piece asked for.
        if (lastMemAddress_ != at || lastMemCount_ != n) return false;
        done += n;
    }
    return true;
}

bool KeyboardD55::writeMemoryFor(int attach, uint8_t code, uint16_t address, const uint8_t* data, int count) {
    return writeMemoryPieces(*this, code, address, count, data, attach);
}

bool KeyboardD55::readMemory(uint16_t address, int count) {
    DepthGuard seq(sequenceDepth_);
    return readMemoryFor(attachCount, address, count);
}

bool KeyboardD55::writeMemory(uint8_t code, uint16_t address, const uint8_t* data, int count) {
    DepthGuard seq(sequenceDepth_);
    return writeMemoryFor(attachCount, code, address, data, count);
}

void KeyboardD55::setUi(bool enabled) {
    if (hooks.setUserInterfaceEnabled) hooks.setUserInterfaceEnabled(enabled);
}

// ---- Reading and adopting --------------------------------------------------------------

bool KeyboardD55::readDeviceState() {
    DepthGuard seq(sequenceDepth_);
    DepthGuard reading(readDepth_);
    const int attach = attachCount;
    loadProfiles(activeProfile);
    if (!firmwareSupported) return false;
    // Until the whole read went through, the copies hold a mix of the
    // profile and the keyboard.
    stale_.fill(true);
    if (!command(attach, kCmdStatus)) return false;
    if (!getFeatureFor(attach, kFeatSettings, bytesOf(state_.settings), kSettingsLength) &&
        !readMemoryFor(attach, kSettingsAddress, kSettingsLength))
        return false;
    if (!getFeatureFor(attach, kFeatColours, state_.colourTables.data(), kColourLength) &&
        !readMemoryFor(attach, kColourAddress, kColourLength))
        return false;
    if (!readMemoryFor(attach, kKeysAddress, kKeysLength)) return false;
    // The copies now hold what the keyboard holds.
    stale_.fill(false);
    return true;
}

bool KeyboardD55::adoptDeviceState() {
    const KeyboardDeviceState& s = state_;
    if (settingsSum(s.settings) != s.settings.sum.get()) return false;
    if (!coloursSealed(s.colourTables.data())) return false;
    for (const KeyboardKeyBlock& k : s.keys)
        if (!keySealed(k)) return false;

    KeyboardProfile& p = profile(activeProfile);
    p.settings = s.settings;
    std::memcpy(bytesOf(p) + offsetof(KeyboardProfile, customTables), s.colourTables.data(), s.colourTables.size());
    std::memcpy(p.keyBlocks, s.keys.data(), sizeof p.keyBlocks);

    bool normalised = false;
    for (int k = 0; k < kKeyboardKeys; ++k) {
        ActionDescriptor d = s.keys[size_t(k)].action;
        if (normalizeAction(d)) normalised = true;
        ActionRecord& record = p.actions[k];
        if (!(record.descriptor == d)) {
            record.descriptor = d;
            if (d.kind() == kActionMacro && hooks.adoptMacro) hooks.adoptMacro(record);
        }
    }
    saveProfiles(activeProfile);
    return !normalised;
}

void KeyboardD55::readAdoptOrRewrite() {
    if (readDeviceState() && !adoptDeviceState()) writeProfileToDevice({});
}

// ---- Writing ------------------------------------------------------------------------------

bool KeyboardD55::writeProfileToDevice(ProfileWriteOptions options) {
    const bool saveActive = options.makeActive;
    const bool force = options.force;
    DepthGuard seq(sequenceDepth_);
    const int attach = attachCount;
    const bool io = firmwareSupported;

    // The write is counted before its opening status request, so that the
    // answer is compared with the profile instead of being copied into it.
    const bool outermost = writeDepth_ == 0;
    ++writeDepth_;
    writeRunning = true;
    writtenProfile_ = saveActive ? currentProfile : activeProfile;
    if (outermost && io) command(attach, kCmdStatus);

    if (hooks.clearKeyMarks) hooks.clearKeyMarks();
    retryTimer_.stop();
    rereadTimer_.stop();
    setUi(false);

    // The files come first: when they cannot be saved, the keyboard is left
    // as it is, so that what it holds and what the files say never part
    // (the next binding would otherwise take the keyboard's memory into the
    // profile the files call active).
    bool saved = true;
    if (saveActive) {
        // Written (and flushed) only when it says something else.
        if (host().configFolder.empty() || storage_->writeActiveProfile(currentProfile))
            activeProfile = currentProfile;
        else
            saved = false;
    }
    // The keyboard gets the active profile: the current one after Apply, and
    // the one it is meant to hold when it is repaired after a read.
    writtenProfile_ = activeProfile;
    for (int s = 0; s < kProfileSlots; ++s) rebuildKeyboardDeviceImage(profile(s));
    const KeyboardProfile& p = profile(writtenProfile_);
    if (!saveProfiles(-1)) saved = false;
    if (saved) applyRepeatSettings(p, true);

    bool complete = false;
    if (saved && io && command(attach, kCmdBeginWrite)) {
        changedDuringWrite_ = false;
        std::array<bool, kPartCount> attempted{};
        // Writes one part unless the keyboard holds it already. The copy
        // follows only what the keyboard confirmed.
        auto writePart = [&](int part, bool always) {
            auto src = partOf(p, part);
            auto copy = statePart(part);
            if (!always && !stale_[size_t(part)] && std::equal(src.begin(), src.end(), copy.begin())) return true;
            attempted[size_t(part)] = true;
            uint8_t code = part >= kPartKey0 ? kCmdWriteKeys : kCmdWriteConfig;
            uint16_t address = part == kPartSettings  ? kSettingsAddress
                               : part == kPartColours ? kColourAddress
                                                      : uint16_t(kKeysAddress + kKeyBlockLength * (part - kPartKey0));
            // Events are handled while each piece waits for its answer and
            // may change the profile: send one consistent snapshot.
            std::vector<uint8_t> bytes(src.begin(), src.end());
            bool done = writeMemoryFor(attach, code, address, bytes.data(), int(bytes.size()));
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
        if (command(attach, kCmdEndWrite)) {
            complete = ok;
        } else {
            // Not confirmed: write those parts again next time.
            for (int part = 0; part < kPartCount; ++part)
                if (attempted[size_t(part)]) stale_[size_t(part)] = true;
        }
        mirrorLeds();
    }

    // The closing status request still belongs to the write: it describes
    // what was just written, which need not be the profile shown.
    if (writeDepth_ == 1 && io) command(attach, kCmdStatus);
    if (writeDepth_ > 0) --writeDepth_;
    writeRunning = writeDepth_ > 0;

    if (saved && !saveProfiles(-1)) saved = false;
    pendingMask_ = 0;
    previewSent_ = false;
    endPending_ = false;
    setUi(true);
    lastWriteOk_ = complete;
    lastSaveOk_ = saved;
    return complete;
}

// ---- Preview --------------------------------------------------------------------------------

void KeyboardD55::deferPreview(int n) {
    if (n < 0 || n > kKeyboardEffectSlots) return;
    pendingMask_ |= 1u << n;
    endPending_ = false;
    retryTimer_.start();
}

void KeyboardD55::sendPreview(int n, PreviewStep step) {
    const bool ending = step != PreviewStep::Show;
    const bool exiting = step == PreviewStep::EndOnExit;
    if (!firmwareSupported) return;
    if (n < 0 || n > kKeyboardEffectSlots) return;
    if (host().firmwareUpdateRunning(*this)) {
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
    if (uiOff) setUi(false);
    if (!ending) {
        pendingMask_ |= 1u << n;
        endPending_ = false;
    }

    if (inExchange()) {
        // Everything runs on one thread: an exchange in progress is one this
        // call is nested in, and it cannot finish before this call returns.
        // A preview asked for during a preview is sent right after it (the
        // part is marked pending above); otherwise both a preview and its
        // end are left to the retry timer.
        if (!ending && previewInFlight_) {
            previewAgain_ = true;
            ++previewsFolded_;
            return;
        }
        if (ending) {
            endPending_ = true;
            endExiting_ = exiting;
        }
        retryTimer_.start();
        if (uiOff) setUi(true);
        return;
    }

    DepthGuard seq(sequenceDepth_);
    const int attach = attachCount;
    if (ending) {
        endPending_ = false;
        if (command(attach, kCmdPreviewEnd)) {
            previewSent_ = false;
            if (!exiting) readAdoptOrRewrite();
        }
        pendingMask_ = 0;
    } else {
        previewInFlight_ = true;
        sendPreviewParts(attach);
        previewInFlight_ = false;
    }
    if (uiOff) setUi(true);
}

void KeyboardD55::sendPreviewParts(int attach) {
    bool sent = false;
    do {
        previewAgain_ = false;
        if (!command(attach, kCmdPreviewBegin)) break;
        sent = true;
        ++previewsSent_;
        KeyboardProfile& cur = current();
        if (pendingMask_ & 1u) {
            pendingMask_ &= ~1u;
            cur.settings.sum.set(settingsSum(cur.settings));
            KeyboardSettingsBlock snapshot = cur.settings;
            writeMemoryFor(attach, kCmdWriteConfig, kSettingsAddress, bytesOf(snapshot), kSettingsLength);
        }
        for (int t = 1; t <= kKeyboardEffectSlots; ++t) {
            if (host().terminating()) break;
            if (!(pendingMask_ & (1u << t))) continue;
            pendingMask_ &= ~(1u << t);
            CustomColourTable table = cur.customTables[t - 1];
            if (!setFeatureFor(attach, uint8_t(kFeatCustomTable0 + t - 1), bytesOf(table), kCustomTableLength))
                continue;
            auto gone = [&] { return host().terminating() || !isConnected() || attachCount != attach; };
            for (int poll = 0; poll < kTableTakenPolls; ++poll) {
                uint8_t taken = 0;
                if (getFeatureFor(attach, kFeatTableTaken, &taken, 1) && taken != 0) break;
                if (gone()) break;
                if (poll + 1 < kTableTakenPolls) vx::platform::waitUntil(gone, kTableTakenPollMs);
            }
        }
        const uint8_t closing[2] = {0x00, 0x00};
        command(attach, kCmdPreviewUpdateEnd, 0, closing, 2);
        previewSent_ = true;
        // Asked for again while this one was on its way, with a part not
        // yet sent: once more, with the newest values.
    } while (previewAgain_ && pendingMask_ != 0 && !host().terminating() && attachCount == attach);
    if (sent) mirrorLeds();
}

void KeyboardD55::onRetryTimer() {
    if (endPending_) sendPreview(0, endExiting_ ? PreviewStep::EndOnExit : PreviewStep::End);
    else sendPreview(0, PreviewStep::Show);
}

// ---- Layout and LED mirror -------------------------------------------------------------------------

bool KeyboardD55::readLayout() {
    DepthGuard seq(sequenceDepth_);
    const int attach = attachCount;
    KeyboardLayoutInfo l;
    bool ok = getFeatureFor(attach, kFeatMatrix, l.matrix.data(), kMatrixLength) &&
              clampMatrixDescription(l.matrix) && getFeatureFor(attach, kFeatKeyMap, l.keyMap.data(), kKeyMapLength) &&
              getFeatureFor(attach, kFeatLiveColours, l.liveColours.data(), l.liveColoursLength()) &&
              getFeatureFor(attach, kFeatSecondMap, l.secondMap.data(), l.secondMapLength());
    if (!ok) {
        layout_.forget();
        live_ = {};
        return false;
    }
    l.valid = true;
    layout_ = l;
    live_ = decodeLiveColours(layout_);
    return true;
}

bool KeyboardD55::mirrorLeds() {
    if (!layout_.valid || !firmwareSupported || !isConnected()) return false;
    if (!getFeatureReport(kFeatLiveColours, layout_.liveColours.data(), layout_.liveColoursLength())) return false;
    live_ = decodeLiveColours(layout_);
    if (hooks.paintKeyboard) hooks.paintKeyboard(live_, current().settings.brightness);
    return true;
}

void KeyboardD55::startLedMirror() { ledTimer_.start(); }
void KeyboardD55::stopLedMirror() { ledTimer_.stop(); }

bool KeyboardD55::ledMirrorAllowed() const {
    auto ask = [](const std::function<bool()>& f, bool otherwise) { return f ? f() : otherwise; };
    if (host().firmwareUpdateRunning(*this)) return false;
    if (!ask(hooks.isShownDevice, false) || !ask(hooks.keyboardPictureExists, false)) return false;
    if (!ask(hooks.mainWindowVisible, false)) return false;
    if (inExchange()) return false;
    if (ask(hooks.popupOrDialogOpen, false)) return false;
    if (!ask(hooks.userInterfaceEnabled, true)) return false;
    return ask(hooks.mainWindowInFront, false);
}

void KeyboardD55::onLedTimer() {
    // While the main window is hidden in the tray nothing can be mirrored and
    // the timer stops, so an idle program does not wake 20 times a second;
    // showing the window (onWindowShown, beforePageShow) starts it again.
    // Otherwise (minimised included, which a restore does not announce) it
    // keeps running and a tick that may not read waits for the next.
    if (!hooks.mainWindowOnDesktop || !hooks.mainWindowOnDesktop()) {
        stopLedMirror();
        return;
    }
    if (ledMirrorAllowed()) mirrorLeds();
}

// ---- Input reports --------------------------------------------------------------------------------

bool KeyboardD55::handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) {
    if (reportId != model().reportId || size != model().inputDataSize() || !data) return false;
    if (!firmwareSupported) return true;  // accepted and ignored
    switch (data[0]) {
    case kInStatus: onStatus(data); break;
    case kInMemory: onMemoryData(data); break;
    case kInButton: host().runAction(*this, data[1]); break;
    case kInReread: rereadTimer_.start(); break;
    default: break;  // answers
    }
    return true;
}

void KeyboardD55::onStatus(const uint8_t* d) {
    const bool visible = hooks.mainWindowVisible && hooks.mainWindowVisible();
    if (currentProfile != activeProfile && !visible) return;
    const uint8_t* bytes = d + 1;
    if (writeDepth_ > 0) {
        if (std::memcmp(bytes, bytesOf(profile(writtenProfile_).settings), kStatusBytes) != 0)
            changedDuringWrite_ = true;
        return;
    }
    // While the keyboard is being read, what it holds is adopted whole (or
    // rewritten when damaged); its status must not leak into a profile.
    if (readDepth_ > 0) return;
    KeyboardSettingsBlock& s = current().settings;
    std::memcpy(bytesOf(s), bytes, kStatusBytes);
    s.sum.set(settingsSum(s));
    refreshPages();
}

void KeyboardD55::onMemoryData(const uint8_t* d) {
    auto answer = parseMemoryAnswer(d, model().inputDataSize());
    if (!answer) return;
    lastMemAddress_ = answer->address;
    lastMemCount_ = answer->count;
    if (copyMemoryAnswer(*answer, kSettingsAddress, kSettingsLength, bytesOf(state_.settings))) return;
    if (copyMemoryAnswer(*answer, kColourAddress, kColourLength, state_.colourTables.data())) return;
    copyMemoryAnswer(*answer, kKeysAddress, kKeysLength, reinterpret_cast<uint8_t*>(state_.keys.data()));
}

void KeyboardD55::onRereadTimer() {
    if (!firmwareSupported) return;
    if (inExchange() || host().firmwareUpdateRunning(*this)) {
        rereadTimer_.start();
        return;
    }
    if (!isConnected()) return;
    readAdoptOrRewrite();
    refreshPages();
}

// ---- Virtual operations -------------------------------------------------------------------------------

void KeyboardD55::onDetached() {
    layout_.forget();
    live_ = {};
    retryTimer_.stop();
    rereadTimer_.stop();
}

void KeyboardD55::onAttached() {
    pendingMask_ = 0;
    previewSent_ = false;
    endPending_ = false;
    changedDuringWrite_ = false;
    layout_.forget();
    live_ = {};
    loadProfiles(activeProfile);
    const int attach = attachCount;
    if (firmwareSupported && isConnected()) {
        DepthGuard seq(sequenceDepth_);
        // The whole binding is a read: status answers are not taken into a
        // profile before the keyboard's state was checked.
        DepthGuard reading(readDepth_);
        if (command(attach, kCmdStatus)) {
            readLayout();
            if (command(attach, kCmdPreviewEnd)) readAdoptOrRewrite();
        }
    }
    if (hooks.showKeyboardPicture) hooks.showKeyboardPicture(layout_.ukLayout());
    applyRepeatSettings(profile(activeProfile), true);
    // A keyboard unplugged while it was being read has been released
    // meanwhile (that cleared Ready); it is not ready.
    ready = isVirtual() || (attachCount == attach && hidDevice != nullptr);
}

void KeyboardD55::onProfileSelected(int) {
    refreshPages();
    if (!suppressPreview) sendPreview(0, PreviewStep::Show);
}

int KeyboardD55::beforePageShow(int page) {
    if (hooks.clearKeyMarks) hooks.clearKeyMarks();
    startLedMirror();
    return page;
}

void KeyboardD55::onPageShown(int page) {
    if (hooks.pageShown) hooks.pageShown(page);
}

void KeyboardD55::onWindowShown(bool) {
    if (isConnected() || isVirtual()) {
        selectProfile(activeProfile);
        if (firmwareSupported && isConnected()) command(attachCount, kCmdStatus);
        startLedMirror();
    } else {
        stopLedMirror();
    }
}

void KeyboardD55::onWindowClosed(bool exiting) {
    stopLedMirror();
    // The desktop's repeat settings as they were before the pages showed a
    // profile (not written to the user's settings).
    if (hooks.desktop && isConnected() && firmwareSupported)
        applyKeyboardRepeat(savedRepeat_.delay, savedRepeat_.speed, false, *hooks.desktop);
    if (!exiting) {
        loadProfiles(-1);
        const bool was = suppressPreview;
        suppressPreview = true;
        selectProfile(activeProfile);
        suppressPreview = was;
    }
    if (hooks.endRepeatTest) hooks.endRepeatTest();
    sendPreview(0, exiting ? PreviewStep::EndOnExit : PreviewStep::End);
}

void KeyboardD55::applySettings(bool commit) {
    Device::applySettings(commit);
    writeProfileToDevice({.makeActive = true});
}

void KeyboardD55::resetToDefaults() {
    if (hooks.clearKeyMarks) hooks.clearKeyMarks();
    storage_->buildDefaultProfile(currentProfile);
    saveProfiles(currentProfile);
    if (firmwareSupported && isConnected()) {
        // A command in progress is one this call is nested in; give it the
        // time of one answer, no more.
        vx::platform::waitUntil([this] { return !busy || !isConnected() || host().terminating(); },
                                kAnswerTimeoutMs);
        DepthGuard seq(sequenceDepth_);
        if (command(attachCount, kCmdFactoryRestore)) {
            if (currentProfile == activeProfile) {
                readAdoptOrRewrite();
            } else {
                // The profile reset is not the one the keyboard holds: the
                // factory state is not taken into the active profile (that
                // would overwrite it); the keyboard gets the active profile
                // back instead.
                readDeviceState();
                writeProfileToDevice({});
            }
        }
    }
    refreshPages();
}

bool KeyboardD55::isFreeProfileFileName(const std::string& path) {
    if (host().configFolder.empty()) return true;
    return storage_->isFreeProfileFileName(path);
}

bool KeyboardD55::transferProfileFile(ProfileTransfer direction, int profile, const std::string& path,
                                      std::string* reason) {
    const int slot = profile == -1 ? currentProfile : profile;
    if (slot < 0 || slot >= kProfileSlots || path.empty()) return false;
    if (direction == ProfileTransfer::Export) return storage_->exportProfileRecord(slot, path, reason);
    if (!storage_->importProfileRecord(slot, path)) return false;
    syncProgramPaths();
    refreshPages();
    return true;
}

ActionRecord* KeyboardD55::buttonAction(int index) {
    if (index < 0 || index >= kKeyboardKeys) return nullptr;
    return &current().actions[index];
}

// One launch path and one string per programmable key.
static_assert(std::extent_v<decltype(KeyboardProfile::launchPaths)> == kKeyboardKeys);
static_assert(std::extent_v<decltype(KeyboardProfile::sendStrings)> == kKeyboardKeys);

char16_t* KeyboardD55::launchPath(int index, uint8_t* slot) {
    return actionText(current().launchPaths, index, slot);
}

char16_t* KeyboardD55::sendString(int index, uint8_t* slot) {
    return actionText(current().sendStrings, index, slot);
}

char16_t* KeyboardD55::profileName(int profile, char16_t** programPath) {
    const int slot = profile == -1 ? currentProfile : profile;
    if (slot < 0 || slot >= kProfileSlots) {
        if (programPath) *programPath = nullptr;
        return nullptr;
    }
    return profileTexts(this->profile(slot), programPath);
}

void KeyboardD55::onWindowMoved() {
    if (ledTimer_.isActive()) ledTimer_.start();
}

void KeyboardD55::applySyncEffect(const LightSyncRecord* effect, SyncEffectOptions options) {
    KeyboardSyncHooks h;
    h.refreshPages = [this] { refreshPages(); };
    h.sendPreview = [this](bool later) {
        if (later) deferPreview(0);
        else sendPreview(0, PreviewStep::Show);
    };
    applyKeyboardSyncEffect(current(), syncBackup_, effect, options, h);
}

// ---- Tool access -------------------------------------------------------------------------------------

bool KeyboardD55::writeCurrentProfile(bool force) {
    Device::applySettings(true);
    return writeProfileToDevice({.makeActive = true, .force = force});
}

bool KeyboardD55::deviceStateKnown() const {
    return std::none_of(stale_.begin(), stale_.end(), [](bool s) { return s; });
}

std::vector<std::string> KeyboardD55::describeDeviceState() const {
    std::vector<std::string> out;
    const KeyboardSettingsBlock& s = state_.settings;
    auto sealed = [](bool ok) { return std::string(ok ? "valid" : "WRONG"); };
    out.push_back("settings checksum: " + sealed(settingsSum(s) == s.sum.get()));
    out.push_back(std::string("game mode: ") + (s.gameMode ? "on" : "off") + ", options 0x" + hex(s.gameOptions, 2));
    out.push_back("brightness: " + std::to_string(s.brightness));
    out.push_back("effect slot: " + std::to_string(s.currentSlot + 1));
    for (int slot = 0; slot < kKeyboardEffectSlots; ++slot)
        out.push_back("slot " + std::to_string(slot + 1) + " effect type: " + std::to_string(s.slotType[slot]));
    out.push_back(std::string("key rollover: ") + (s.rollover ? "full" : "six keys"));
    for (int t = 0; t < kKeyboardEffectTypes; ++t)
        out.push_back("type " + std::to_string(t) + ": colour " + std::to_string(s.typeParams[t][0]) + ", speed " +
                      std::to_string(s.typeParams[t][1]));
    out.push_back("custom colour tables checksum: " + sealed(coloursSealed(state_.colourTables.data())));
    for (int k = 0; k < kKeyboardKeys; ++k) {
        const KeyboardKeyBlock& b = state_.keys[size_t(k)];
        const std::string name = "key P" + std::to_string(k + 1);
        if (!keySealed(b)) out.push_back(name + " checksum: WRONG");
        out.push_back(name + ": " + describeMenuAction(b.action));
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


}  // namespace vx::devices
