/*
 * Fills, reads and edits the keyboard profile record and keeps the device's copy of it consistent.
 * Key actions are copied into checksummed key blocks, and the sums are built from the inside out,
 * with the file checksum last. The setters for effect parameters and colours change only the data
 * bytes, so the sums have to be refreshed afterwards. The rest hands repeat values to the desktop,
 * seeds the device state from a loaded profile and overlays a synchronised lighting effect on the
 * current slot.
 */
#include "devices/keyboard/keyboard_profile.h"

#include "platform/desktop_settings.h"
#include "devices/sum.h"

#include <cstring>
#include <memory>

namespace vx::devices {

namespace {

// Bytes 0..9 of the settings block, from gameMode to rollover: brightness 4, changed 1, current
// slot 3, slot types 0, 8, 2 and 5, rollover 1.
constexpr uint8_t kDefaultHead[10] = {0x00, 0x00, 0x04, 0x01, 0x03, 0x00, 0x08, 0x02, 0x05, 0x01};
constexpr Rgb kDefaultTable[kKeyboardColourChoices] = {{0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0x00},
                                                       {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
                                                       {0xFF, 0xFF, 0xFF}};
// Keys lit blue in the default custom tables (matrix codes).
constexpr int kDefaultCustomKeys[4] = {18, 11, 19, 27};

// Which of the seven colour tables of the settings block a type uses; -1 none.
int tableOfType(int type) {
    switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 6: return 4;
    case 10: return 5;
    case 11: return 6;
    default: return -1;
    }
}

// currentSlot is unsigned, so the upper bound is enough. It comes out of the record and indexes
// per-slot arrays, so it is checked before such an access.
bool validSlot(const KeyboardProfile& p) { return p.settings.currentSlot < kKeyboardEffectSlots; }

void fillKeyboardDefaults(KeyboardProfile& p) {
    KeyboardSettingsBlock& s = p.settings;
    // Relies on the block having no padding: the ten bytes end exactly where typeParams starts, at
    // offset 10.
    std::memcpy(bytesOf(s), kDefaultHead, sizeof kDefaultHead);
    for (auto& pair : s.typeParams) {
        pair[0] = 0;
        pair[1] = 3;
    }
    for (auto& table : s.colourTables) std::memcpy(table, kDefaultTable, sizeof kDefaultTable);
    s.twoColours[0] = {0xFF, 0x00, 0x00};
    s.twoColours[1] = {0xFF, 0x7F, 0x00};

    // Only these four places are written in each table. Code 18, for example, is row 2, column 2
    // and lands at index 2·18 + 2 = 38.
    for (CustomColourTable& t : p.customTables)
        for (int code : kDefaultCustomKeys) setCustomKeyColour(t, code, {0x00, 0x00, 0xFF});

    const ActionId keys[kKeyboardKeys] = {ActionId::ACHome, ActionId::Email, ActionId::MyComputer,
                                          ActionId::Calculator};
    for (int k = 0; k < kKeyboardKeys; ++k) p.actions[k].descriptor = builtinDescriptor(keys[k]);

    p.repeatDelay.set(1);
    p.repeatSpeed.set(31);
    for (auto& colours : p.customColours) std::memcpy(colours, kDefaultTable, sizeof kDefaultTable);
    std::memset(p.customParams, 0, sizeof p.customParams);
    // Has to come last: it copies the descriptors set above into the key blocks and sums
    // everything filled in so far.
    rebuildKeyboardDeviceImage(p);
}

}  // namespace

ProfileFormat keyboardProfileFormat() {
    return makeProfileFormat<KeyboardProfile>(kKeyboardFileSeed, std::string(kD55Model.profileFileExtension),
                                              std::string(kD55Model.configIni), fillKeyboardDefaults);
}

void buildDefaultKeyboardProfile(KeyboardProfile& p, int slot) { buildDefaultRecord(p, slot, kKeyboardFileSeed, fillKeyboardDefaults); }

void updateKeyboardChecksums(KeyboardProfile& p) {
    // 187 is the offset of the sum itself, so the sum is left out of its own range.
    p.settings.sum.set(sum16(kDeviceBlockSeed, bytesOf(p.settings), 187));
    p.customTablesSum.set(sum16(kDeviceBlockSeed, bytesOf(p.customTables), sizeof p.customTables));
    for (KeyboardKeyBlock& k : p.keyBlocks) k.sum.set(sum16(kDeviceBlockSeed, bytesOf(k.action), 254));
    // The file checksum covers the three kinds of sum above, so it is computed after them. It
    // spans all but its own two bytes at the end of the record.
    p.checksum.set(sum16(kKeyboardFileSeed, bytesOf(p), sizeof p - 2));
}

void rebuildKeyboardDeviceImage(KeyboardProfile& p) {
    for (int k = 0; k < kKeyboardKeys; ++k) p.keyBlocks[k].action = p.actions[k].descriptor;
    updateKeyboardChecksums(p);
}

// Codes count down the columns, eight rows each, while the planes are stored row by row. Code 19
// is row 3, column 2, so index 3·18 + 2 = 56.
std::optional<size_t> customColourIndex(int matrixCode) {
    if (matrixCode < 0) return std::nullopt;
    size_t index = size_t(matrixCode % 8) * 18 + size_t(matrixCode / 8);
    // The column needs its own test: code 144 (row 0, column 18) would otherwise give index 18,
    // the place of code 1. The index test drops row 7, whose places start at 126.
    if (matrixCode / 8 >= 18 || index >= 126) return std::nullopt;
    return index;
}

std::optional<Rgb> customKeyColour(const CustomColourTable& t, int matrixCode) {
    auto i = customColourIndex(matrixCode);
    if (!i) return std::nullopt;
    return Rgb{t.red[*i], t.green[*i], t.blue[*i]};
}

bool setCustomKeyColour(CustomColourTable& t, int matrixCode, Rgb c) {
    auto i = customColourIndex(matrixCode);
    if (!i) return false;
    t.red[*i] = c.r;
    t.green[*i] = c.g;
    t.blue[*i] = c.b;
    return true;
}

int keyboardTypeColourCount(int type) {
    if (type == kKeyboardTypeTwoColour) return 2;
    if (type == kKeyboardTypeCustom) return kKeyboardColourChoices;
    return tableOfType(type) >= 0 ? kKeyboardColourChoices : 0;
}

bool keyboardTypeHasSpeed(int type) {
    return type >= 0 && type < kKeyboardEffectTypes && type != 2 && type != kKeyboardTypeTwoColour &&
           type != kKeyboardTypeCustom;
}

// The custom type keeps one pair per effect slot, so its result depends on currentSlot; the other
// types share one pair across all slots.
std::optional<KeyboardTypeParams> typeParams(const KeyboardProfile& p, int type) {
    if (type < 0 || type >= kKeyboardEffectTypes) return std::nullopt;
    if (type == kKeyboardTypeCustom) {
        if (!validSlot(p)) return std::nullopt;
        const uint8_t* pair = p.customParams[p.settings.currentSlot];
        return KeyboardTypeParams{pair[0], pair[1]};
    }
    return KeyboardTypeParams{p.settings.typeParams[type][0], p.settings.typeParams[type][1]};
}

// Stores both values as given and updates no checksum. The colour index is compared with the
// type's colour count only when a colour is looked up.
bool setTypeParams(KeyboardProfile& p, int type, KeyboardTypeParams v) {
    if (type < 0 || type >= kKeyboardEffectTypes) return false;
    uint8_t* pair;
    if (type == kKeyboardTypeCustom) {
        if (!validSlot(p)) return false;
        pair = p.customParams[p.settings.currentSlot];
    } else {
        pair = p.settings.typeParams[type];
    }
    pair[0] = v.colourIndex;
    pair[1] = v.speed;
    return true;
}

namespace {
// Where colour `index` of `type` lives; nullptr when it has none.
const Rgb* typeColourPlace(const KeyboardProfile& p, int type, int index) {
    // Types without colours have a count of 0 and leave here, so tableOfType cannot return -1 in
    // the last line.
    if (index < 0 || index >= keyboardTypeColourCount(type)) return nullptr;
    if (type == kKeyboardTypeTwoColour) return &p.settings.twoColours[index];
    if (type == kKeyboardTypeCustom) {
        if (!validSlot(p)) return nullptr;
        return &p.customColours[p.settings.currentSlot][index];
    }
    return &p.settings.colourTables[tableOfType(type)][index];
}
}  // namespace

std::optional<Rgb> typeColour(const KeyboardProfile& p, int type, int index) {
    const Rgb* c = typeColourPlace(p, type, index);
    if (!c) return std::nullopt;
    return *c;
}

bool setTypeColour(KeyboardProfile& p, int type, int index, Rgb c) {
    // The cast is well defined because the pointer leads into p, which is not const here. It lets
    // reading and writing share one lookup.
    Rgb* place = const_cast<Rgb*>(typeColourPlace(p, type, index));
    if (!place) return false;
    *place = c;
    return true;
}

void applyKeyboardRepeat(int delay, int speed, bool persist, DesktopSettings& desktop) {
    applyKeyboardRepeat(delay, speed, persist ? PersistMode::Persist : PersistMode::Temporary, desktop);
}

// Each value is judged on its own: with delay 1 already active and speed 20 to become 31, only the
// speed is set. A failed read of the desktop's value counts as different. Under Persist an equal
// value is not set, and so not persisted either; PersistAll skips the comparison.
void applyKeyboardRepeat(int delay, int speed, PersistMode mode, DesktopSettings& desktop) {
    const bool persist = mode != PersistMode::Temporary;
    const bool always = mode == PersistMode::PersistAll;
    int cur = 0;
    if (delay >= 0 && delay <= 3 && (always || !desktop.getKeyboardRepeatDelay(cur) || cur != delay))
        desktop.setKeyboardRepeatDelay(delay, persist);
    if (speed >= 0 && speed <= 31 && (always || !desktop.getKeyboardRepeatSpeed(cur) || cur != speed))
        desktop.setKeyboardRepeatSpeed(speed, persist);
}

KeyboardRepeatValues keyboardLoadFollowUp(const KeyboardProfile& active, KeyboardDeviceState& state) {
    state.settings = active.settings;
    // Copies 1514 bytes in one go, 4·378 table bytes plus the two of customTablesSum, which
    // directly follows the tables in the record.
    std::memcpy(state.colourTables.data(), bytesOf(active) + offsetof(KeyboardProfile, customTables),
                state.colourTables.size());
    std::memcpy(state.keys.data(), active.keyBlocks, sizeof active.keyBlocks);
    return {active.repeatDelay.get(), active.repeatSpeed.get()};
}

void applyKeyboardSyncEffect(KeyboardProfile& current, KeyboardSyncBackup& backup, const LightSyncRecord* effect,
                             SyncEffectOptions options, const KeyboardSyncHooks& hooks) {
    KeyboardSettingsBlock& s = current.settings;
    // When begin declines, nothing is changed, no hook runs and end is not called.
    if (!backup.begin(s, effect != nullptr, options)) return;
    if (effect) {
        // A slot number out of range (a damaged or foreign record) leaves the
        // slot's type and colours alone instead of writing past the block.
        if (validSlot(current)) {
            // Effects 0..3 become types 2, 3, 4 and 0. A higher number keeps the slot's type,
            // which still receives the colour and speed.
            static constexpr uint8_t kTypeOfEffect[4] = {2, 3, 4, 0};
            uint8_t& type = s.slotType[s.currentSlot];
            if (effect->effect < 4) type = kTypeOfEffect[effect->effect];
            if (auto params = typeParams(current, type)) {
                // Overwrites the colour the type currently points at, not the index. For a type
                // without colours, such as 4, this does nothing and only the speed is stored.
                setTypeColour(current, type, params->colourIndex, effect->colour.rgb());
                params->speed = effect->speed;
                setTypeParams(current, type, *params);
            }
        }
        // Shifts the record's scale to the block's 1..4: a brightness of 3 becomes 4.
        s.brightness = uint8_t(effect->brightness + 1);
        s.changed = 1;
        // Taken after the last change to the block, so the hooks below find it with a matching
        // sum.
        s.sum.set(sum16(kDeviceBlockSeed, bytesOf(s), 187));
    }
    if (hooks.refreshPages) hooks.refreshPages();
    if (hooks.sendPreview) hooks.sendPreview(options.deferPreview);
    backup.end(options);
}

}  // namespace vx::devices
