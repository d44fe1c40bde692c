// KeyboardD55: the behaviour of the D55 "Corvid" keyboard; what describes
// the model (identity, names, files, firmware, counts) is kD55Model.
//
// The keyboard holds one active configuration: a 189-byte settings block,
// four custom colour tables and four key-action blocks. The object reads it
// when a keyboard is bound and adopts it into the active profile, or
// rewrites the keyboard when what it holds is damaged or needed repair;
// Apply writes the profile (only the parts that differ, unless forced). Live
// previews go into the keyboard's working memory inside a preview bracket
// (0x21 ... 0x22) and command 0x23 puts the stored configuration back. The
// keyboard also reports its key matrix and the live colour of every key,
// which the LED mirror reads every 50 ms for the keyboard picture.
//
// Nothing is read or written while the firmware version is unsupported.
#pragma once

#include "devices/device.h"
#include "devices/device_tool_access.h"
#include "devices/keyboard/d55_model.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/keyboard/keyboard_protocol.h"
#include "devices/settings/settings_model.h"

#include <QTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vx::devices {

class KeyboardD55 : public Device, public DeviceToolAccess {
public:
    explicit KeyboardD55(DeviceHost& host);
    ~KeyboardD55() override;

    // While set, selecting a profile sends no live preview.
    bool suppressPreview = false;

    // Shell and page services (see KeyboardShellHooks).
    KeyboardShellHooks hooks;

    // ---- Virtual operations ------------------------------------------------
    void onDetached() override;
    void onAttached() override;
    bool handleInputReport(uint8_t reportId, const uint8_t* data, uint16_t size) override;
    void onProfileSelected(int profile) override;
    int beforePageShow(int page) override;
    void onPageShown(int page) override;
    void onWindowShown(bool visible) override;
    void onWindowClosed(bool exiting) override;
    void applySettings(bool commit) override;
    void resetToDefaults() override;
    bool isFreeProfileFileName(const std::string& path) override;
    bool transferProfileFile(ProfileTransfer direction, int profile, const std::string& path,
                             std::string* reason = nullptr) override;
    ActionRecord* buttonAction(int index) override;
    char16_t* launchPath(int index, uint8_t* slot) override;
    char16_t* sendString(int index, uint8_t* slot) override;
    char16_t* profileName(int profile, char16_t** programPath) override;
    void onWindowMoved() override;
    void applySyncEffect(const LightSyncRecord* effect, SyncEffectOptions options) override;
    settings::SettingsModel* settingsModel() override { return settings_.get(); }

    // ---- Profiles ------------------------------------------------------------
    KeyboardProfile& profile(int slot) { return *records_[size_t(slot)]; }
    const KeyboardProfile& profile(int slot) const { return *records_[size_t(slot)]; }
    KeyboardProfile& current() { return profile(currentProfile); }
    ProfileStorage& storage() { return *storage_; }
    // Loads the slot (or all five for -1), repairing damaged files; then the
    // program paths, and the device-state copies and the repeat values to
    // put back are taken from the active profile.
    void loadProfiles(int slot);
    // Saves the slot (or all five) and refreshes the program paths. False
    // when a file could not be written.
    bool saveProfiles(int slot);

    // What the object believes the keyboard holds.
    const KeyboardDeviceState& deviceState() const { return state_; }

    // ---- The keyboard protocol --------------------------------------------------
    // Loads the active profile's file, then command 1 and the keyboard's
    // settings (feature 20, else memory), colour tables (feature 21, else
    // memory) and key blocks (memory). False at the first failure.
    bool readDeviceState();
    // Takes what was read into the active profile when every block checksum
    // is right (the key actions matched against the menu, macros adopted),
    // and saves its file. False when nothing was taken or an action had to
    // be repaired: then the keyboard is to be rewritten.
    bool adoptDeviceState();
    // Writes the active profile into the keyboard (after makeActive made
    // the current profile the active one): the parts that differ from what
    // the keyboard holds, or everything when forced; then saves all five
    // profile files. True when the keyboard took every part.
    bool writeProfileToDevice(ProfileWriteOptions options);
    // Live preview of the current profile: n = 0 the settings, 1..4 custom
    // colour table n - 1. Ending it puts the stored configuration back (and
    // re-reads the keyboard unless the program exits).
    void sendPreview(int n, PreviewStep step);
    // The live preview of the current profile's settings as the pages ask
    // for it while the user edits: at most one preview exchange in flight; a
    // request that arrives during one is folded into one more exchange sent
    // right after it, built from the newest values.
    void requestPreview() { sendPreview(0, PreviewStep::Show); }
    // Counters for tests and benchmarks: preview exchanges run, requests
    // folded into the exchange in flight.
    int previewsSent() const { return previewsSent_; }
    int previewsFolded() const { return previewsFolded_; }
    // Features 16, 17, 19 and 18. On failure the layout is forgotten.
    bool readLayout();
    // Reads the live colours and hands them to the picture.
    bool mirrorLeds();
    // `count` bytes at `address` with commands 3 of at most 59 bytes each;
    // the answers land in the device-state copies.
    bool readMemory(uint16_t address, int count);
    // Writes with command `code` (4 key blocks, 5 settings or colours) in
    // pieces of at most 59 bytes.
    bool writeMemory(uint8_t code, uint16_t address, const uint8_t* data, int count);

    // The keyboard's layout and its live colours (the LED mirror's data).
    const KeyboardLayoutInfo& layout() const { return layout_; }
    const KeyboardLiveColours& liveColours() const { return live_; }

    // Applies a profile's repeat delay and speed to the desktop (only while
    // a supported keyboard is connected).
    void applyRepeatSettings(const KeyboardProfile& p, bool persist);
    // Everything that refreshes the pages: the LED mirror, then the pages.
    void refreshPages();

    // Marks preview part n (0 settings, 1..4 custom table n - 1) to be sent
    // by the retry timer, which is started.
    void deferPreview(int n);

    // A command or a sequence of the keyboard protocol is running.
    bool inExchange() const { return busy || sequenceDepth_ > 0; }
    // A write (commands 2 ... 7) is running.
    bool writing() const { return writeDepth_ > 0; }

    // Timers (exposed for the shell and for tests).
    void startLedMirror();
    void stopLedMirror();
    bool ledMirrorRunning() const { return ledTimer_.isActive(); }
    bool previewRetryPending() const { return retryTimer_.isActive(); }
    bool rereadPending() const { return rereadTimer_.isActive(); }

    // ---- DeviceToolAccess --------------------------------------------------------
    void loadProfileFiles() override { loadProfiles(-1); }
    bool saveProfileFiles() override { return saveProfiles(-1); }
    bool writeCurrentProfile(bool force) override;
    bool lastWriteSucceeded() const override { return lastWriteOk_; }
    bool lastSaveSucceeded() const override { return lastSaveOk_; }
    bool deviceStateKnown() const override;
    std::vector<std::string> describeDeviceState() const override;

private:
    // The parts the keyboard holds, for the write's comparisons.
    enum Part { kPartSettings = 0, kPartColours = 1, kPartKey0 = 2, kPartCount = 6 };

    void followUpLoad();
    void syncProgramPaths();
    // The record of a slot as its file holds it (after a load or a save).
    void noteSaved(int slot);
    bool fileHoldsRecord(int slot) const;
    bool supported() const { return firmwareSupported; }
    // One command, refused when the keyboard bound at `attach` is gone.
    bool command(int attach, uint8_t code, uint16_t param = 0, const uint8_t* data = nullptr, int length = 0);
    bool readMemoryFor(int attach, uint16_t address, int count);
    bool writeMemoryFor(int attach, uint8_t code, uint16_t address, const uint8_t* data, int count);
    bool getFeatureFor(int attach, uint8_t id, uint8_t* dest, int length);
    bool setFeatureFor(int attach, uint8_t id, const uint8_t* src, int length);
    void setUi(bool enabled);
    void readAdoptOrRewrite();
    void onStatus(const uint8_t* d);
    void onMemoryData(const uint8_t* d);
    void onRetryTimer();
    // The preview exchanges (begin, the pending parts, end) for the
    // keyboard bound at `attach`; again while a request came in meanwhile.
    void sendPreviewParts(int attach);
    void onRereadTimer();
    void onLedTimer();
    bool ledMirrorAllowed() const;
    std::span<const uint8_t> partOf(const KeyboardProfile& p, int part) const;
    std::span<uint8_t> statePart(int part);


    std::array<std::unique_ptr<KeyboardProfile>, kProfileCount> records_;
    std::unique_ptr<ProfileStorage> storage_;
    // What each slot file was last read or written with (empty: unknown).
    std::array<std::vector<uint8_t>, kProfileCount> saved_;
    KeyboardDeviceState state_{};
    // Parts whose copy may not match the keyboard (a write of it failed or
    // was not confirmed): written whatever the comparison says.
    std::array<bool, kPartCount> stale_{};
    bool lastWriteOk_ = true;
    bool lastSaveOk_ = true;
    KeyboardRepeatValues savedRepeat_;
    KeyboardSyncBackup syncBackup_;

    KeyboardLayoutInfo layout_;
    KeyboardLiveColours live_;

    // Preview bookkeeping.
    unsigned pendingMask_ = 0;  // bit n: part n waits to be previewed
    bool previewSent_ = false;  // since the last write
    bool endPending_ = false;   // an end of the preview waits for the retry timer
    bool endExiting_ = false;

    // Write bookkeeping.
    int writeDepth_ = 0;
    int readDepth_ = 0;
    int sequenceDepth_ = 0;
    bool changedDuringWrite_ = false;
    int writtenProfile_ = 0;

    // Last memory answer (command 3): address and count.
    int64_t lastMemAddress_ = -1;
    int lastMemCount_ = -1;

    QTimer retryTimer_;
    QTimer rereadTimer_;
    QTimer ledTimer_;

    // A preview exchange runs; a Show asked for meanwhile sets again.
    bool previewInFlight_ = false;
    // The desktop shows repeat values of a preview, not persisted.
    bool repeatPreviewed_ = false;
    bool previewAgain_ = false;
    int previewsSent_ = 0;
    int previewsFolded_ = 0;
    std::unique_ptr<settings::SettingsModel> settings_;
};

}  // namespace vx::devices
