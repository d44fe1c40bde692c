#include "devices/keyboard/keyboard_profile.h"

#include "platform/desktop_settings.h"
#include "devices/sum.h"

#include <cstring>
#include <memory>

namespace vx::devices {

namespace {

constexpr uint8_t kDefaultHead[10] = {0x00, 0x00, 0x04, 0x01, 0x03, 0x00, 0x08, 0x02, 0x05, 0x01};
constexpr Rgb kDefaultTable[kKeyboardColourChoices] = {{0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0x00},
                                                       {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
                                                       {0xFF, 0xFF, 0xFF}};
// Keys lit blue in the default custom tables (matrix codes).
constexpr int kDefaultCustomKeys[4] = {18, 11, 19, 27};

// Which of the seven colour tables of the settings block a type uses; -1 none.
int TableOfType(int type) {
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

bool ValidSlot(const KeyboardProfile& p) { return p.settings.currentSlot < kKeyboardEffectSlots; }

void FillKeyboardDefaults(KeyboardProfile& p) {
    KeyboardSettingsBlock& s = p.settings;
    std::memcpy(BytesOf(s), kDefaultHead, sizeof kDefaultHead);
    for (auto& pair : s.typeParams) {
        pair[0] = 0;
        pair[1] = 3;
    }
    for (auto& table : s.colourTables) std::memcpy(table, kDefaultTable, sizeof kDefaultTable);
    s.twoColours[0] = {0xFF, 0x00, 0x00};
    s.twoColours[1] = {0xFF, 0x7F, 0x00};

    for (CustomColourTable& t : p.customTables)
        for (int code : kDefaultCustomKeys) SetCustomKeyColour(t, code, {0x00, 0x00, 0xFF});

    const ActionId keys[kKeyboardKeys] = {ActionId::ACHome, ActionId::Email, ActionId::MyComputer,
                                          ActionId::Calculator};
    for (int k = 0; k < kKeyboardKeys; ++k) p.actions[k].descriptor = BuiltinDescriptor(keys[k]);

    p.repeatDelay.set(1);
    p.repeatSpeed.set(31);
    for (auto& colours : p.customColours) std::memcpy(colours, kDefaultTable, sizeof kDefaultTable);
    std::memset(p.customParams, 0, sizeof p.customParams);
    RebuildKeyboardDeviceImage(p);
}

}  // namespace

ProfileFormat KeyboardProfileFormat() {
    return MakeProfileFormat<KeyboardProfile>(kKeyboardFileSeed, ".D55", "config_D55.ini", FillKeyboardDefaults);
}

void BuildDefaultKeyboardProfile(KeyboardProfile& p, int slot) { BuildDefaultRecord(p, slot, kKeyboardFileSeed, FillKeyboardDefaults); }

void UpdateKeyboardChecksums(KeyboardProfile& p) {
    p.settings.sum.set(Sum16(kDeviceBlockSeed, BytesOf(p.settings), 187));
    p.customTablesSum.set(Sum16(kDeviceBlockSeed, BytesOf(p.customTables), sizeof p.customTables));
    for (KeyboardKeyBlock& k : p.keyBlocks) k.sum.set(Sum16(kDeviceBlockSeed, BytesOf(k.action), 254));
    p.checksum.set(Sum16(kKeyboardFileSeed, BytesOf(p), sizeof p - 2));
}

void RebuildKeyboardDeviceImage(KeyboardProfile& p) {
    for (int k = 0; k < kKeyboardKeys; ++k) p.keyBlocks[k].action = p.actions[k].descriptor;
    UpdateKeyboardChecksums(p);
}

std::optional<size_t> CustomColourIndex(int matrixCode) {
    if (matrixCode < 0) return std::nullopt;
    size_t index = size_t(matrixCode % 8) * 18 + size_t(matrixCode / 8);
    if (matrixCode / 8 >= 18 || index >= 126) return std::nullopt;
    return index;
}

std::optional<Rgb> CustomKeyColour(const CustomColourTable& t, int matrixCode) {
    auto i = CustomColourIndex(matrixCode);
    if (!i) return std::nullopt;
    return Rgb{t.red[*i], t.green[*i], t.blue[*i]};
}

bool SetCustomKeyColour(CustomColourTable& t, int matrixCode, Rgb c) {
    auto i = CustomColourIndex(matrixCode);
    if (!i) return false;
    t.red[*i] = c.r;
    t.green[*i] = c.g;
    t.blue[*i] = c.b;
    return true;
}

int KeyboardTypeColourCount(int type) {
    if (type == kKeyboardTypeTwoColour) return 2;
    if (type == kKeyboardTypeCustom) return kKeyboardColourChoices;
    return TableOfType(type) >= 0 ? kKeyboardColourChoices : 0;
}

bool KeyboardTypeHasSpeed(int type) {
    return type >= 0 && type < kKeyboardEffectTypes && type != 2 && type != kKeyboardTypeTwoColour &&
           type != kKeyboardTypeCustom;
}

std::optional<KeyboardTypeParams> GetTypeParams(const KeyboardProfile& p, int type) {
    if (type < 0 || type >= kKeyboardEffectTypes) return std::nullopt;
    if (type == kKeyboardTypeCustom) {
        if (!ValidSlot(p)) return std::nullopt;
        const uint8_t* pair = p.customParams[p.settings.currentSlot];
        return KeyboardTypeParams{pair[0], pair[1]};
    }
    return KeyboardTypeParams{p.settings.typeParams[type][0], p.settings.typeParams[type][1]};
}

bool SetTypeParams(KeyboardProfile& p, int type, KeyboardTypeParams v) {
    if (type < 0 || type >= kKeyboardEffectTypes) return false;
    uint8_t* pair;
    if (type == kKeyboardTypeCustom) {
        if (!ValidSlot(p)) return false;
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
const Rgb* TypeColourPlace(const KeyboardProfile& p, int type, int index) {
    if (index < 0 || index >= KeyboardTypeColourCount(type)) return nullptr;
    if (type == kKeyboardTypeTwoColour) return &p.settings.twoColours[index];
    if (type == kKeyboardTypeCustom) {
        if (!ValidSlot(p)) return nullptr;
        return &p.customColours[p.settings.currentSlot][index];
    }
    return &p.settings.colourTables[TableOfType(type)][index];
}
}  // namespace

std::optional<Rgb> GetTypeColour(const KeyboardProfile& p, int type, int index) {
    const Rgb* c = TypeColourPlace(p, type, index);
    if (!c) return std::nullopt;
    return *c;
}

bool SetTypeColour(KeyboardProfile& p, int type, int index, Rgb c) {
    Rgb* place = const_cast<Rgb*>(TypeColourPlace(p, type, index));
    if (!place) return false;
    *place = c;
    return true;
}

void ApplyKeyboardRepeat(int delay, int speed, bool persist, DesktopSettings& desktop) {
    int cur = 0;
    if (delay >= 0 && delay <= 3 && (!desktop.getKeyboardRepeatDelay(cur) || cur != delay))
        desktop.setKeyboardRepeatDelay(delay, persist);
    if (speed >= 0 && speed <= 31 && (!desktop.getKeyboardRepeatSpeed(cur) || cur != speed))
        desktop.setKeyboardRepeatSpeed(speed, persist);
}

KeyboardRepeatValues KeyboardLoadFollowUp(const KeyboardProfile& active, KeyboardDeviceState& state) {
    state.settings = active.settings;
    std::memcpy(state.colourTables.data(), BytesOf(active) + offsetof(KeyboardProfile, customTables),
                state.colourTables.size());
    std::memcpy(state.keys.data(), active.keyBlocks, sizeof active.keyBlocks);
    return {active.repeatDelay.get(), active.repeatSpeed.get()};
}

void ApplyKeyboardSyncEffect(KeyboardProfile& current, KeyboardSyncBackup& backup, const LightSyncRecord* effect,
                             bool commit, bool deferred, const KeyboardSyncHooks& hooks) {
    KeyboardSettingsBlock& s = current.settings;
    if (!backup.begin(s, effect != nullptr, commit)) return;
    if (effect) {
        // A slot number out of range (a damaged or foreign record) leaves the
        // slot's type and colours alone instead of writing past the block.
        if (ValidSlot(current)) {
            static constexpr uint8_t kTypeOfEffect[4] = {2, 3, 4, 0};
            uint8_t& type = s.slotType[s.currentSlot];
            if (effect->effect < 4) type = kTypeOfEffect[effect->effect];
            if (auto params = GetTypeParams(current, type)) {
                SetTypeColour(current, type, params->colourIndex, effect->colour.rgb());
                params->speed = effect->speed;
                SetTypeParams(current, type, *params);
            }
        }
        s.brightness = uint8_t(effect->brightness + 1);
        s.changed = 1;
        s.sum.set(Sum16(kDeviceBlockSeed, BytesOf(s), 187));
    }
    if (hooks.refreshPages) hooks.refreshPages();
    if (hooks.sendPreview) hooks.sendPreview(deferred);
    backup.end(commit);
}

}  // namespace vx::devices
