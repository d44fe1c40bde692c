// The lighting-synchronisation record, its file and the choice of devices.
#include "devices/light_sync.h"
#include "tests/support/test_util.h"

#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace vx::devices;
using vx::test::hex;
using vx::test::readAll;
using vx::test::toHex;
using vx::test::writeAll;

namespace {

// The expected file: 12 bytes before the palette, nine palette entries of four bytes, then the two
// checksum bytes, 50 in all. Both the fresh default and the repaired files are compared with it.
const char* kDefaultFile =
    "01 00 03 03 00 00 00 00 00 00 FF 00 "
    "FF 00 00 00 FF 7F 00 00 FF FF 00 00 00 FF 00 00 00 00 FF 00 00 FF FF 00 FF 00 FF 00 FF FF FF 00 00 00 00 00 "
    "F0 64";

TEST(LightSync, DefaultRecordAndChecksum) {
    LightSyncRecord r = defaultLightSync();
    // The checksum is stored low byte first, so 0x64F0 ends the file as F0 64.
    EXPECT_EQ(lightSyncChecksum(r), 0x64F0);
    std::vector<uint8_t> bytes = lightSyncFileBytes(r);
    std::vector<uint8_t> want = hex(kDefaultFile);
    EXPECT_EQ(toHex(bytes.data(), bytes.size()), toHex(want.data(), want.size()));
}

TEST(LightSync, BadFilesAreReplacedByTheDefault) {
    struct Case {
        const char* what;
        // Changes the bytes of a valid file before it is written. Null means that no file is
        // written at all, which is the missing case.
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
        // The file differs from the default before it is damaged. If the loader kept any part of
        // it, effect 3 instead of 1 would show up below.
        LightSyncRecord custom = defaultLightSync();
        custom.effect = 3;
        custom.kindMask.set(3);
        std::vector<uint8_t> v = lightSyncFileBytes(custom);
        if (c.damage) {
            c.damage(v);
            ASSERT_TRUE(writeAll(file, v));
        }
        // Starts as false so that the loader itself has to report the repair.
        bool repaired = false;
        LightSyncRecord r = loadLightSync(folder, &repaired);
        EXPECT_TRUE(repaired) << c.what;
        EXPECT_EQ(r.effect, 1) << c.what;
        // Returning the default is not enough: the loader must also have replaced the file on
        // disk, or the next start would meet the same bad file.
        std::vector<uint8_t> onDisk = readAll(file);
        std::vector<uint8_t> want = hex(kDefaultFile);
        EXPECT_EQ(toHex(onDisk.data(), onDisk.size()), toHex(want.data(), want.size())) << c.what;
    }
}

TEST(LightSync, ValidFileIsReadAndWrittenUnchanged) {
    QTemporaryDir tmp;
    const std::string folder = tmp.path().toStdString();
    LightSyncRecord custom = defaultLightSync();
    custom.effect = 2;
    custom.option = 1;
    // The top bit is set to check that the mask survives as a full 32-bit unsigned value.
    custom.kindMask.set(0x80000003u);
    custom.palette[8] = {1, 2, 3, 0};
    ASSERT_TRUE(saveLightSync(folder, custom));
    const std::vector<uint8_t> written = readAll(folder + "/lightSyncData.bin");
    ASSERT_EQ(written.size(), 50u);
    // Starts as true so that the loader has to clear it for a valid file.
    bool repaired = true;
    LightSyncRecord r = loadLightSync(folder, &repaired);
    EXPECT_FALSE(repaired);
    EXPECT_EQ(std::memcmp(&r, &custom, sizeof r), 0);
    ASSERT_TRUE(saveLightSync(folder, r));
    // Saving what was loaded must give the same 50 bytes, checksum included.
    EXPECT_EQ(readAll(folder + "/lightSyncData.bin"), written);
}

TEST(LightSync, ChoiceOfDevices) {
    // Registry order: keyboard (kind 1), mouse (kind 2).
    const SyncCandidate keyboard{1, true, true}, mouse{2, true, true};
    LightSyncRecord rec = defaultLightSync();
    struct Case {
        const char* what;
        std::vector<SyncCandidate> devices;
        // The record's mask decides whether an addressed device takes the effect; it does not
        // decide who is addressed.
        uint32_t recordMask;
        bool withRecord;
        // Narrows the call to the kind with this bit, or to none in particular when -1. Bit 1 is
        // mask 2, the mouse. A bit such as 40, outside the 32-bit mask, must match nobody.
        int kindBit;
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
        rec.kindMask.set(c.recordMask);
        // A null record stands for the end of a preview. No mask is consulted then, and the
        // addressed devices are marked as taking part.
        auto got = chooseSyncTargets(c.devices, c.withRecord ? &rec : nullptr, c.kindBit);
        std::vector<std::pair<int, bool>> flat;
        // The index counts positions in the full list, so a mouse behind a skipped keyboard still
        // has index 1.
        for (const SyncTarget& t : got) flat.push_back({t.index, t.takesEffect});
        EXPECT_EQ(flat, c.targets) << c.what;
    }
}

}  // namespace
