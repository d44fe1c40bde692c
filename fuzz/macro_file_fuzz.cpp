// Any bytes as "macro.orb" or as an imported ".macro" file: the loaders
// repair or refuse, and the store operations stay in bounds with whatever
// the records hold.
#include "macros/key_names.h"
#include "macros/macro_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vx::macros;

namespace {

const std::string& folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/vx_macro_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        return std::string(d);
    }();
    return folder;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Input of a file's exact size gets that file's checksum (little endian,
// after the bytes it covers), so the loaders accept it and its records
// reach every store operation: "macro.orb" 0xDBDB + bytes 0..30001, a
// ".macro" file 0x9999 + its 300 record bytes.
std::vector<uint8_t> withChecksum(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    auto fix = [&](uint16_t seed, size_t covered) {
        uint16_t sum = seed;
        for (size_t i = 0; i < covered; ++i) sum = uint16_t(sum + bytes[i]);
        bytes[covered] = uint8_t(sum);
        bytes[covered + 1] = uint8_t(sum >> 8);
    };
    if (size == sizeof(MacroStoreImage)) fix(0xDBDB, offsetof(MacroStoreImage, checksum));
    if (size == sizeof(MacroFile)) fix(0x9999, offsetof(MacroFile, checksum));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> fixed = withChecksum(data, size);
    data = fixed.data();
    MacroStore store(folder());
    // As the store file.
    writeFile(store.storeFileName(), data, size);
    store.loadStore(true);
    for (int i = 0; i < store.count(); ++i) {
        const ActionRecord& r = store.slot(i);
        for (size_t e = 0; e < r.descriptor.safeCount(); ++e) {
            uint16_t w = r.descriptor.item(e);
            KeyCode code = sourceOfEvent(w) == ConsumerSource ? KeyCode(kConsumerKey | (w & 0x0FFF)) : KeyCode(w & 0x0FFF);
            (void)keyNameOfCode(code);
        }
        store.select(i);
        (void)store.findByEvents(store.current().descriptor);
    }
    store.nameUnnamed(true);
    if (store.count() > 0) {
        store.select(store.count() - 1);
        store.copyCurrent();
        store.deleteMacro(0);
    }
    // As an imported macro file, into whatever store was loaded.
    const std::string import = folder() + "/in.macro";
    writeFile(import, data, size);
    store.importMacro(import);
    // As a button's record to adopt.
    ActionRecord button = newMacroRecord();
    std::memcpy(&button, data, size < sizeof button ? size : sizeof button);
    deriveModifierFlags(button);
    applyPlaybackOptions(button, u"12");
    store.adoptMacro(button);
    // Key strokes from the first bytes.
    for (size_t i = 0; i + 2 < size && i < 64; i += 3) {
        (void)keyFromHookEvent(data[i], data[i + 1] | (data[i + 2] & 0x80 ? 0x100 : 0), data[i + 2]);
        (void)keyFromLinuxKey(data[i] | (data[i + 1] << 8));
    }
    return 0;
}
