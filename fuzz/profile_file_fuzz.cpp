// Any bytes as a profile file of either model: loading (with repair), import,
// and every operation that reads record contents as numbers or indexes must
// stay in bounds.
#include "devices/action.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/sum.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vx::devices;

namespace {

const std::string& folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/vx_profile_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d) + "/";
    }();
    return folder;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Everything a page or a device write does with a record's contents.
void Exercise(MouseProfile& p) {
    for (int a = 0; a < kMouseActions; ++a) {
        ActionDescriptor d = p.action(a).descriptor;
        normalizeAction(d);
        actionCaptionOf(d, p.launchPaths[a].str(), p.sendStrings[a].str());
        describeDescriptor(d);
    }
    for (const MouseDpiStage& s : p.settings.stages) (void)dpiOfCode(s.dpiCode);
    MouseSyncBackup backup;
    LightSyncRecord e = defaultLightSync();
    std::memcpy(&e, bytesOf(p.pointer), sizeof e);
    MouseSyncHooks hooks;
    hooks.backlightPageExists = true;
    applyMouseSyncEffect(p, backup, &e, {}, hooks);
    applyMouseSyncEffect(p, backup, nullptr, {}, hooks);
    rebuildMouseDeviceImage(p);
}

void Exercise(KeyboardProfile& p) {
    for (int k = 0; k < kKeyboardKeys; ++k) {
        ActionDescriptor d = p.actions[k].descriptor;
        normalizeAction(d);
        actionCaptionOf(d, p.launchPaths[k].str(), p.sendStrings[k].str());
    }
    for (int t = -1; t <= kKeyboardEffectTypes; ++t) {
        if (auto params = typeParams(p, t)) {
            (void)typeColour(p, t, params->colourIndex);
            setTypeColour(p, t, params->colourIndex, {1, 2, 3});
        }
    }
    for (int code = 0; code < 150; ++code) (void)customKeyColour(p.customTables[code % 4], code);
    KeyboardSyncBackup backup;
    LightSyncRecord e = defaultLightSync();
    std::memcpy(&e, bytesOf(p.settings), sizeof e);
    applyKeyboardSyncEffect(p, backup, &e, {.deferPreview = true});
    applyKeyboardSyncEffect(p, backup, nullptr, {});
    rebuildKeyboardDeviceImage(p);
}

// A file of the record's size gets its checksum fixed (the last two bytes,
// little endian: the model's seed plus the sum of the other bytes), so that
// the loader accepts it and the record's contents reach everything after.
std::vector<uint8_t> withChecksum(const ProfileFormat& format, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size != format.recordSize || size < 2) return bytes;
    const uint16_t sum = sum16(format.seed, bytes.data(), size - 2);
    bytes[size - 2] = uint8_t(sum);
    bytes[size - 1] = uint8_t(sum >> 8);
    return bytes;
}

template <class Record>
void run(ProfileFormat format, const uint8_t* data, size_t size) {
    ProfileSet<Record> set(format, folder());
    const std::vector<uint8_t> fixed = withChecksum(format, data, size);
    writeFile(set.storage().slotFileName(0), fixed.data(), fixed.size());
    set.storage().loadProfiles(0);
    set.storage().importProfileRecord(1, set.storage().slotFileName(0));
    (void)set.storage().programPathText(0);
    Exercise(set[0]);
    // The raw bytes as a record, whatever their checksum says.
    auto raw = std::make_unique<Record>();
    std::memset(raw.get(), 0, sizeof(Record));
    std::memcpy(raw.get(), data, size < sizeof(Record) ? size : sizeof(Record));
    Exercise(*raw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run<MouseProfile>(mouseProfileFormat(), data, size);
    run<KeyboardProfile>(keyboardProfileFormat(), data, size);
    return 0;
}
