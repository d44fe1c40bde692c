// The standard emulated session.
#include "emulator/session.h"
#include "tests/emulator/host.h"

#include <gtest/gtest.h>

using namespace vx::emu;
using namespace vx::emu::test;
using vx::hid::HidDevice;

namespace {

TEST(Session, StandardSetIsPluggedInAndReachable) {
    EmulatorOptions o;
    o.timing = TimingModel::instant();
    auto session = createEmulatedSession(o);
    // Kept because the session itself moves into the host below; raw stays good as long as host
    // lives.
    EmulatedSession* raw = session.get();
    ASSERT_NE(raw->mouse(), nullptr);
    ASSERT_NE(raw->keyboard(), nullptr);
    EXPECT_EQ(raw->devices().size(), 2u);
    Host host(std::move(session));
    EXPECT_EQ(emulatorOf(host.controller()), raw);
    // Each of the two emulated devices brings two interfaces, so the controller lists four;
    // unplugging the mouse later leaves two.
    EXPECT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 4u; }));

    HidDevice* m = host.open(0xFF32, 0xB013);
    HidDevice* k = host.open(0xFF19, 0xB016);
    ASSERT_TRUE(m && k);
    EXPECT_TRUE(host.exchange(m, 4, 1));
    EXPECT_TRUE(host.exchange(k, 9, 1));

    // The handle reaches the devices: unplug the mouse from the test side.
    raw->mouse()->unplug();
    EXPECT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 2u; }));
    // m is still checked out, so it can be asked after its device is gone.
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
    // A device that was not asked for is a null pointer, not an unplugged one.
    EXPECT_EQ(session->mouse(), nullptr);
    ASSERT_NE(session->keyboard(), nullptr);
    EXPECT_EQ(session->keyboard()->layout(), KeyboardLayout::Uk);
    // 189 bytes of 0xFF are the keyboard's settings block when made blank.
    EXPECT_EQ(session->keyboard()->storedSettings(), std::vector<uint8_t>(189, 0xFF));
    Host host(std::move(session));
    // With the keyboard alone, only its two interfaces are listed.
    ASSERT_TRUE(Host::waitUntil([&] { return host.controller().devices().size() == 2u; }));
    auto list = host.controller().devices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->versionNumber(), 0x0150);
}

}  // namespace
