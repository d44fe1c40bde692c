// The lighting-synchronisation record, its file and the choice of devices.
#include "devices/light_sync.h"
#include "tests/records/test_util.h"

#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace vx::devices;
using vx::test::Hex;
using vx::test::ReadAll;
using vx::test::ToHex;
using vx::test::WriteAll;

namespace {

// The whole 50-byte file as it must lie on disk. The checksum fills the last two bytes, low byte
// first, so 0x64F0 is stored as F0 64.
const char* kDefaultFile =
    "01 00 03 03 00 00 00 00 00 00 FF 00 "
    "FF 00 00 00 FF 7F 00 00 FF FF 00 00 00 FF 00 00 00 00 FF 00 00 FF FF 00 FF 00 FF 00 FF FF FF 00 00 00 00 00 "
    "F0 64";

TEST(LightSync, DefaultRecordAndChecksum) {
    LightSyncRecord r = DefaultLightSync();
    EXPECT_EQ(LightSyncChecksum(r), 0x64F0);
    std::vector<uint8_t> bytes = LightSyncFileBytes(r);
    std::vector<uint8_t> want = Hex(kDefaultFile);
    // Compared as hex text so that a failure shows the differing bytes in readable form.
    EXPECT_EQ(ToHex(bytes.data(), bytes.size()), ToHex(want.data(), want.size()));
}

TEST(LightSync, BadFilesAreReplacedByTheDefault) {
    struct Case {
        const char* what;
        // Changes the bytes of a valid file before they are written. A null function means no file
        // is written at all, which makes the "missing" row.
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"missing", nullptr},
        {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
        {"49 bytes", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"51 bytes, first 50 right", [](std::vector<uint8_t>& v) { v.push_back(0); }},
        {"checksum off by one", [](std::vector<uint8_t>& v) { v[48]++; }},
        {"changed colour", [](std::vector<uint8_t>& v) { v[9] = 1; }},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const std::string folder = tmp.path().toStdString();
        const std::string file = folder + "/lightSyncData.bin";
        // The record differs from the default on purpose: the damaged file holds effect 3, so
        // getting effect 1 back shows that nothing of it was used.
        LightSyncRecord custom = DefaultLightSync();
        custom.effect = 3;
        custom.kindMask.set(3);
        // The bytes are valid at this point, so a row can fail only through its own damage. The
        // 51-byte row shows that the length must match exactly, even when the first 50 bytes would
        // pass.
        std::vector<uint8_t> v = LightSyncFileBytes(custom);
        if (c.damage) {
            c.damage(v);
            ASSERT_TRUE(WriteAll(file, v));
        }
        bool repaired = false;
        LightSyncRecord r = LoadLightSync(folder, &repaired);
        EXPECT_TRUE(repaired) << c.what;
        EXPECT_EQ(r.effect, 1) << c.what;
        // Loading also repairs the file, so the default must be on disk afterwards, even where no
        // file existed.
        std::vector<uint8_t> onDisk = ReadAll(file);
        std::vector<uint8_t> want = Hex(kDefaultFile);
        EXPECT_EQ(ToHex(onDisk.data(), onDisk.size()), ToHex(want.data(), want.size())) << c.what;
    }
}

TEST(LightSync, ValidFileIsReadAndWrittenUnchanged) {
    QTemporaryDir tmp;
    const std::string folder = tmp.path().toStdString();
    LightSyncRecord custom = DefaultLightSync();
    custom.effect = 2;
    custom.option = 1;
    // Sets the highest and the two lowest bits, so a mask cut short or stored in the wrong byte
    // order would not come back equal.
    custom.kindMask.set(0x80000003u);
    custom.palette[8] = {1, 2, 3, 0};
    ASSERT_TRUE(SaveLightSync(folder, custom));
    const std::vector<uint8_t> written = ReadAll(folder + "/lightSyncData.bin");
    ASSERT_EQ(written.size(), 50u);
    // Starts as true, so the false expected below has to come from LoadLightSync itself.
    bool repaired = true;
    LightSyncRecord r = LoadLightSync(folder, &repaired);
    EXPECT_FALSE(repaired);
    EXPECT_EQ(std::memcmp(&r, &custom, sizeof r), 0);
    ASSERT_TRUE(SaveLightSync(folder, r));
    EXPECT_EQ(ReadAll(folder + "/lightSyncData.bin"), written);
}

// A device's kind is a mask bit, and kindBit n addresses only kind 1 << n: bit 1 means kind 2, the
// mouse. With -1 no kind is singled out. Bit 40 lies outside the 32-bit mask and must match
// nobody.
TEST(LightSync, ChoiceOfDevices) {
    // Registry order: keyboard (kind 1), mouse (kind 2).
    const SyncCandidate keyboard{1, true, true}, mouse{2, true, true};
    LightSyncRecord rec = DefaultLightSync();
    struct Case {
        const char* what;
        std::vector<SyncCandidate> devices;
        uint32_t recordMask;
        bool withRecord;
        int kindBit;
        // The index is the place in the devices list, not in the result: with the keyboard absent
        // the mouse is still 1. A device can be addressed without taking the effect, as when kind
        // bit 0 picks the keyboard but mask 2 leaves it out.
        std::vector<std::pair<int, bool>> targets;  // index, takes the effect
    } cases[] = {
        {"mask 2: the mouse takes it, the keyboard leaves", {keyboard, mouse}, 2, true, -1, {{0, false}, {1, true}}},
        {"mask 3: both", {keyboard, mouse}, 3, true, -1, {{0, true}, {1, true}}},
        {"mask 0: both leave", {keyboard, mouse}, 0, true, -1, {{0, false}, {1, false}}},
        {"no record: both end the preview", {keyboard, mouse}, 0, false, -1, {{0, true}, {1, true}}},
        {"kind bit 1: the mouse only", {keyboard, mouse}, 3, true, 1, {{1, true}}},
        {"kind bit 0: the keyboard only", {keyboard, mouse}, 2, true, 0, {{0, false}}},
        {"kind bit 5: nobody", {keyboard, mouse}, 3, true, 5, {}},
        {"kind bit 40: nobody", {keyboard, mouse}, 3, true, 40, {}},
        {"absent keyboard skipped", {{1, false, true}, mouse}, 3, true, -1, {{1, true}}},
        {"no sync support skipped", {{1, true, false}, mouse}, 3, true, -1, {{1, true}}},
        {"kind mask 0 never addressed", {{0, true, true}, mouse}, 3, true, -1, {{1, true}}},
    };
    for (const Case& c : cases) {
        // The same record serves all the rows and only its mask changes. A row without a record
        // passes null instead, so its mask plays no part.
        rec.kindMask.set(c.recordMask);
        auto got = ChooseSyncTargets(c.devices, c.withRecord ? &rec : nullptr, c.kindBit);
        std::vector<std::pair<int, bool>> flat;
        // Flattened into pairs so that one comparison covers the indexes, the flags, the count and
        // the order.
        for (const SyncTarget& t : got) flat.push_back({t.index, t.takesEffect});
        EXPECT_EQ(flat, c.targets) << c.what;
    }
}

}  // namespace
