// The standard emulated session.
#include "emulator/session.h"
#include "tests/emulator/host.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;

namespace {

TEST(Session, StandardSetIsPluggedInAndReachable) {
    EmulatorOptions o;
    o.timing = TimingModel::instant();
    auto session = createEmulatedSession(o);
    EmulatedSession* raw = session.get();
    ASSERT_NE(raw->mouse(), nullptr);
    ASSERT_NE(raw->keyboard(), nullptr);
    EXPECT_EQ(raw->devices().size(), 2u);
    Host host(std::move(session));
    EXPECT_EQ(emulatorOf(host.controller()), raw);
    EXPECT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 4u; }));

    HidDevice* m = host.open(0xFF32, 0xB013);
    HidDevice* k = host.open(0xFF19, 0xB016);
    ASSERT_TRUE(m && k);
    EXPECT_TRUE(host.exchange(m, 4, 1));
    EXPECT_TRUE(host.exchange(k, 9, 1));

    // The handle reaches the devices: unplug the mouse from the test side.
    raw->mouse()->unplug();
    EXPECT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 2u; }));
    EXPECT_FALSE(m->pluggedIn());
}

TEST(Session, OptionsShapeTheDevices) {
    EmulatorOptions o;
    o.withMouse = false;
    o.keyboardLayout = KeyboardLayout::Uk;
    o.keyboardMemory = MemoryKind::Blank;
    o.keyboardVersion = 0x0150;
    o.timing = TimingModel::instant();
    auto session = createEmulatedSession(o);
    EXPECT_EQ(session->mouse(), nullptr);
    ASSERT_NE(session->keyboard(), nullptr);
    EXPECT_EQ(session->keyboard()->layout(), KeyboardLayout::Uk);
    EXPECT_EQ(session->keyboard()->storedSettings(), std::vector<uint8_t>(189, 0xFF));
    Host host(std::move(session));
    ASSERT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 2u; }));
    auto list = host.controller().devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->versionNumber(), 0x0150);
}

// Two sessions on one state folder: the first writes it, the second reads
// it and writes nothing, so the devices' state never has two writers. Once
// the first is gone, the folder is free for the next.
TEST(Session, OnlyOneSessionWritesAStateFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EmulatorOptions o;
    o.timing = TimingModel::instant();
    o.stateDir = dir.path();
    auto first = createEmulatedSession(o);
    EXPECT_TRUE(first->writesState());
    EXPECT_FALSE(first->stateFolderBusy());
    EXPECT_FALSE(first->mouse()->stateFile().isEmpty());
    {
        auto second = createEmulatedSession(o);
        EXPECT_FALSE(second->writesState());
        EXPECT_TRUE(second->stateFolderBusy());
        EXPECT_TRUE(second->mouse()->stateFile().isEmpty());
        EXPECT_TRUE(second->keyboard()->stateFile().isEmpty());
    }
    first.reset();
    auto third = createEmulatedSession(o);
    EXPECT_TRUE(third->writesState());
    EXPECT_FALSE(third->mouse()->stateFile().isEmpty());
}

}  // namespace
