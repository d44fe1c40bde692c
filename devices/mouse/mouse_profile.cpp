/*
 * Fills, seals and interprets the mouse profile record. The button actions are the source: their
 * descriptors are copied into the button table and the shift mask is derived from them, then the
 * blocks are sealed and the whole record last. After a load the device-state copy is seeded from
 * the active profile, and a lighting synchronisation edits the settings block between the begin
 * and end of its backup. The functions keep no state of their own; profile, device state and
 * backup belong to the caller.
 */
#include "devices/mouse/mouse_profile.h"

#include "platform/desktop_settings.h"
#include "devices/sum.h"

#include <cstring>
#include <memory>

namespace vx::devices {

namespace {

// Covers bytes 0..32 only; the two checksum bytes after them are computed when the defaults are
// filled in.
constexpr uint8_t kDefaultSettings[33] = {
    0x01, 0x02, 0x03, 0x03, 0x04,        // interval, stage, effect, brightness, speed
    0x01, 0x12, 0xFF, 0x00, 0x00,        // stage 0: 800 DPI, red
    0x01, 0x24, 0xFF, 0x7F, 0x00,        // stage 1: 1600 DPI, orange
    0x01, 0x49, 0xFF, 0xFF, 0x00,        // stage 2: 3200 DPI, yellow
    0x00, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x14,
    0xFF, 0x00, 0x00,                    // colour 1
    0xFF, 0x00, 0x00,                    // colour 2
};

// Entries are 0x00BBGGRR, so 0x000000FF is red. Entry 0 equals the default colour 1, which is why
// the default selection is 0.
constexpr uint32_t kDefaultPalette[kMousePaletteColours] = {0x000000FF, 0x00007FFF, 0x0000FFFF, 0x0000FF00,
                                                            0x00FF0000, 0x00FFFF00, 0x00FF00FF};

void fillMouseDefaults(MouseProfile& p) {
    std::memcpy(bytesOf(p.settings), kDefaultSettings, sizeof kDefaultSettings);
    p.settings.sum.set(sum16(kDeviceBlockSeed, bytesOf(p.settings), 33));

    p.pointer.pointerSpeed.set(10);
    p.pointer.enhancePrecision = 0;
    p.pointer.doubleClickMs.set(550);
    const uint8_t reserved[5] = {0x03, 0, 0, 0, 0};
    std::memcpy(p.pointer.reserved, reserved, sizeof reserved);
    for (int i = 0; i < kMousePaletteColours; ++i) p.pointer.palette[i].set(kDefaultPalette[i]);
    p.pointer.selectedColour.set(0);

    const ActionId buttons[kMouseButtons] = {ActionId::MouseBtnLeft, ActionId::MouseBtnRight, ActionId::MouseBtnMid,
                                             ActionId::MouseBtn5F,   ActionId::MouseBtn4B,    ActionId::KeyDisabled,
                                             ActionId::KeyDisabled,  ActionId::KeyDisabled};
    for (int j = 0; j < kMouseButtons; ++j) {
        ActionDescriptor d = builtinDescriptor(buttons[j]);
        p.action(j).descriptor = d;
        p.action(j + kMouseButtons).descriptor = d;
    }
    // Has to come last: it copies the descriptors set above into the button table and seals every
    // byte written so far.
    rebuildMouseDeviceImage(p);
}

}  // namespace

ProfileFormat mouseProfileFormat() {
    return makeProfileFormat<MouseProfile>(kMouseFileSeed, std::string(kR17Model.profileFileExtension),
                                           std::string(kR17Model.configIni), fillMouseDefaults);
}

void buildDefaultMouseProfile(MouseProfile& p, int slot) { buildDefaultRecord(p, slot, kMouseFileSeed, fillMouseDefaults); }

uint8_t mouseShiftMask(const MouseProfile& p) {
    // Only layer A counts. With Shift on buttons 0 and 2 the mask is 0x01 | 0x04 = 0x05.
    uint8_t mask = 0;
    for (int j = 0; j < kMouseButtons; ++j)
        if (p.action(j).descriptor.actionId == uint8_t(ActionId::Shift)) mask |= uint8_t(1u << j);
    return mask;
}

void updateMouseChecksums(MouseProfile& p) {
    p.settings.sum.set(sum16(kDeviceBlockSeed, bytesOf(p.settings), 33));
    for (MouseButtonBlock& b : p.buttonTable) b.sum.set(sum16(kDeviceBlockSeed, bytesOf(b), 510));
    // The file checksum covers the block checksums, so it must follow them.
    p.checksum.set(sum16(kMouseFileSeed, bytesOf(p), sizeof p - 2));
}

void rebuildMouseDeviceImage(MouseProfile& p) {
    // The mask is byte 23 of the sealed settings bytes, so it must be set before the checksums are
    // computed.
    p.settings.shiftMask = mouseShiftMask(p);
    for (int j = 0; j < kMouseButtons; ++j) {
        p.buttonTable[j].layerA = p.action(j).descriptor;
        p.buttonTable[j].layerB = p.action(j + kMouseButtons).descriptor;
    }
    updateMouseChecksums(p);
}

std::optional<int> dpiOfCode(uint8_t code) {
    const DpiTable& t = kR17Model.dpi;
    for (size_t i = 0; i < t.codes.size(); ++i)
        if (t.codes[i] == code) return t.min + t.step * int(i);
    return std::nullopt;
}

uint8_t codeOfDpi(int dpi) {
    const DpiTable& t = kR17Model.dpi;
    const int last = int(t.codes.size()) - 1;
    // Adding half a step rounds to the nearest entry: 849 gives 699 / 100 = 6 (800 DPI), 850 gives
    // 700 / 100 = 7 (900 DPI). Values far below the minimum would give a negative index, hence the
    // next test.
    int i = (dpi - t.min + t.step / 2) / t.step;
    if (dpi < t.min) i = 0;
    if (i > last) i = last;
    return t.codes[size_t(i)];
}

void applyPointerSettings(const MousePointerBlock& w, DesktopSettings& desktop) {
    applyPointerSettings(w, desktop, PersistMode::Persist);
}

void applyPointerSettings(const MousePointerBlock& w, DesktopSettings& desktop, PersistMode mode) {
    const bool persist = mode != PersistMode::Temporary;
    const bool always = mode == PersistMode::PersistAll;
    const bool precision = w.enhancePrecision != 0;
    bool on = false;
    // When the current precision or speed cannot be read, that setting is left alone. The
    // double-click time differs: a failed read leads to a write.
    if (desktop.getEnhancedPointerPrecision(on) && (always || on != precision))
        desktop.setEnhancedPointerPrecision(precision, persist);
    const int speed = w.pointerSpeed.get();
    int cur = 0;
    if (speed >= 1 && speed <= 20 && desktop.getPointerSpeed(cur) && (always || cur != speed))
        desktop.setPointerSpeed(speed, persist);
    const int dbl = w.doubleClickMs.get();
    if (dbl >= 200 && dbl <= 900) {
        if (always || !desktop.getDoubleClickTime(cur) || cur != dbl) desktop.setDoubleClickTime(dbl, persist);
    }
}

void selectPaletteFromColour1(MouseProfile& p) {
    const uint32_t c = p.settings.colour1.colorRef();
    // Without a match entry 0 is overwritten with the colour; with one, writing it back changes
    // nothing.
    int index = 0;
    for (int i = 0; i < kMousePaletteColours; ++i) {
        if (p.pointer.palette[i].get() == c) {
            index = i;
            break;
        }
    }
    p.pointer.palette[index].set(c);
    p.pointer.selectedColour.set(index);
}

void mouseLoadFollowUp(MouseProfile& active, MouseDeviceState& state) {
    // Kept aside because the next assignment overwrites it with the profile's stage.
    const uint8_t stage = state.settings.dpiStage;
    state.settings = active.settings;
    std::memcpy(state.buttons.data(), active.buttonTable, sizeof active.buttonTable);
    state.settings.dpiStage = stage;
    active.settings.dpiStage = stage;
}

void applyMouseSyncEffect(MouseProfile& current, MouseSyncBackup& backup, const LightSyncRecord* effect,
                          SyncEffectOptions options, const MouseSyncHooks& hooks) {
    MouseSettingsBlock& s = current.settings;
    if (!backup.begin(s, effect != nullptr, options)) return;
    if (effect) {
        const Rgb c = effect->colour.rgb();
        s.colour1 = c;
        s.colour2 = c;
        // The synchronised effects 0..3 become 1..4, since 0 means off in the block; a higher
        // value leaves the effect as it is.
        if (effect->effect <= 3) s.effect = uint8_t(effect->effect + 1);
        s.brightness = effect->brightness;
        s.speed = uint8_t(effect->speed + 1);
        s.sum.set(sum16(kDeviceBlockSeed, bytesOf(s), 33));
    }
    if (hooks.backlightPageExists) {
        // The palette is matched before the hooks run, so the page repaints with the new
        // selection.
        selectPaletteFromColour1(current);
        if (hooks.refreshBacklight) hooks.refreshBacklight();
        if (hooks.sendPreview) hooks.sendPreview();
    }
    backup.end(options);
}

}  // namespace vx::devices
