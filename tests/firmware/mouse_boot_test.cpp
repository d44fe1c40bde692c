/*
 * Checks the mouse update against an emulated mouse at three levels: the whole run of
 * ConfiguratorMouseUpdater, the commands of MouseBootDevice, and the parser that turns hex text
 * into an image. A run switches the mouse to its boot device, erases, burns, verifies and restarts
 * it, and reports its progress as row numbers through a hook. The mouse leaves the bus and returns
 * during a run, so the fixture's device pointer goes stale and the mouseUsable hook has to renew
 * it.
 */
#include "harness.h"

#include "firmware/data/fw_data.h"
#include "firmware/image_layout.h"
#include "mouseflash/boot_device.h"
#include "mouseflash/configurator_update.h"
#include "mouseflash/mouse_hex.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx::mouseflash;
using vx::firmware::ImageBytes;
using fwtest::Bench;

namespace {

// Compares 0xC000 to 0xF7FF, 0x3800 bytes, and ignores the rest of the image.
bool programEquals(const std::vector<uint8_t>& flash, const ImageBytes& image) {
    return std::memcmp(flash.data() + 0xC000, image.data() + 0xC000, 0x3800) == 0;
}

// The mouse's vendor interface, as the configurator's device object binds it.
vx::hid::HidDevice* bindMouse(Bench& b) {
    // Vendor and product alone do not tell the mouse's interfaces apart; the usage page picks the
    // one wanted. The device is checked out, so it has to be checked in before it is bound anew.
    return b.controller->checkOutByCallback([](vx::hid::HidDevice& d) {
        return d.vendorId() == 0x14A5 && d.productId() == 0xB013 && d.caps().usagePage == 0xFF32;
    });
}

class ConfiguratorMouse : public ::testing::Test {
protected:
    void SetUp() override {
        bench_.addMouse(0x0005);
        mouse_ = bindMouse(bench_);
        ASSERT_NE(mouse_, nullptr);
        image_ = fwtest::mouseImage(&imageSum_);
        updater_ = std::make_unique<ConfiguratorMouseUpdater>(*bench_.controller, true);
        updater_->setWaitLimitsMs(2000, 500);
        hooks_.showStateRow = [this](int row) { rows_.push_back(row); };
        // The device object binds the mouse again when it comes back.
        hooks_.mouseUsable = [this] {
            // A mouse that is still plugged in is kept. A stale one is handed back first, and the
            // hook answers false until the restarted mouse can be bound, so it can be asked
            // repeatedly.
            if (mouse_ && mouse_->pluggedIn()) return true;
            if (mouse_) bench_.controller->checkIn(mouse_);
            mouse_ = bindMouse(bench_);
            return mouse_ != nullptr;
        };
    }
    // The updater works on the bench's controller and therefore goes first.
    void TearDown() override { updater_.reset(); }

    Bench bench_;
    vx::hid::HidDevice* mouse_ = nullptr;
    std::unique_ptr<ImageBytes> image_;
    uint16_t imageSum_ = 0;
    std::unique_ptr<ConfiguratorMouseUpdater> updater_;
    MouseUpdateHooks hooks_;
    std::vector<int> rows_;
};

TEST_F(ConfiguratorMouse, FullUpdate) {
    EXPECT_EQ(updater_->run(mouse_, *image_, hooks_), MouseUpdateOutcome::Success);
    // These are the rows of a run without trouble. A step that fails ends in an odd row instead:
    // 223 when no boot device appears, 227 when the verify fails.
    EXPECT_EQ(rows_, (std::vector<int>{222, 224, 226, 228, 230}));
    auto& side = *bench_.mouseSide;
    EXPECT_TRUE(programEquals(side.flash(), *image_));
    EXPECT_EQ(side.programChecksum(), imageSum_);
    EXPECT_EQ(side.switches(), 1);
    // 28 blocks of 0x200 bytes and 448 steps of 0x20 bytes both make up the 0x3800 bytes of the
    // program area.
    EXPECT_EQ(side.erasedBlocks(), 28);
    EXPECT_EQ(side.programmedSteps(), 448);
    EXPECT_EQ(side.commandCount(0xF1), 448);
    EXPECT_EQ(side.refusedOperations(), 0);
    EXPECT_EQ(side.restarts(), 1);
    EXPECT_FALSE(side.inBootMode());
    ASSERT_NE(mouse_, nullptr);
    EXPECT_EQ(mouse_->versionNumber(), vx::fwdata::kMouseImageVersion);
}

TEST_F(ConfiguratorMouse, AddressesOfTheSequences) {
    ASSERT_EQ(updater_->run(mouse_, *image_, hooks_), MouseUpdateOutcome::Success);
    const auto& sent = bench_.mouseSide->bootInterface()->received();
    auto word = [](const std::vector<uint8_t>& r) { return r[5] | r[6] << 8; };
    std::vector<int> eraseAddresses, burnAddresses, readAddresses;
    int setAddress = -1;
    std::vector<std::vector<uint8_t>> firstErase;
    for (const auto& t : sent) {
        const auto& r = t.bytes;
        ASSERT_EQ(r.size(), 37u);
        EXPECT_EQ(r[0], 0);
        // The address command carries its high byte raised by 0x40, modulo 256. 0xC000 is sent
        // with high byte 0x00, and 0x00 - 0x40 cast to uint8_t gives 0xC0 back.
        if (r[1] == 0xF0 && r[2] == 0xC8) setAddress = r[5] | (uint8_t(r[6] - 0x40) << 8);
        // Erase and burn commands are matched with the address set last before them, whereas the
        // 0xF1 read carries its own address, without the 0x40.
        if (r[1] == 0xEF) eraseAddresses.push_back(setAddress);
        if (r[1] == 0xF0 && r[2] == 0xCA) burnAddresses.push_back(setAddress);
        if (r[1] == 0xF1) readAddresses.push_back(r[2] | r[3] << 8);
        if (eraseAddresses.size() <= 1 && firstErase.size() < 5) firstErase.push_back(r);
    }
    ASSERT_EQ(eraseAddresses.size(), 28u);
    EXPECT_EQ(eraseAddresses.front(), 0xC000);
    // The last block starts at 0xC000 + 27 * 0x200 = 0xF600, and the last step at 0xC000 + 447 *
    // 0x20 = 0xF7E0.
    EXPECT_EQ(eraseAddresses.back(), 0xF600);
    ASSERT_EQ(burnAddresses.size(), 448u);
    EXPECT_EQ(burnAddresses.back(), 0xF7E0);
    ASSERT_EQ(readAddresses.size(), 448u);
    EXPECT_EQ(readAddresses.front(), 0xC000);
    EXPECT_EQ(readAddresses.back(), 0xF7E0);
    // Erase of one block: unlock, erase timing, address, erase, lock.
    ASSERT_EQ(firstErase.size(), 5u);
    EXPECT_EQ(firstErase[0][2], 0xCE);
    EXPECT_EQ(word(firstErase[0]), kUnlockValue);
    EXPECT_EQ(firstErase[1][2], 0xCC);
    EXPECT_EQ(word(firstErase[1]), 0x0753);
    EXPECT_EQ(firstErase[2][2], 0xC8);
    EXPECT_EQ(firstErase[3][1], 0xEF);
    EXPECT_EQ(firstErase[4][2], 0xCE);
    EXPECT_EQ(word(firstErase[4]), 0);
}

TEST_F(ConfiguratorMouse, VerifyMismatchStillRestarts) {
    bench_.mouseSide->setStuckCell(0xD000);
    (*image_)[0xD000] = 0x00;
    // The stuck cell does not take the image's 0x00, so the sums differ. The mouse is restarted
    // all the same and not left in its boot device.
    EXPECT_EQ(updater_->run(mouse_, *image_, hooks_), MouseUpdateOutcome::VerifyFailed);
    EXPECT_EQ(rows_, (std::vector<int>{222, 224, 226, 227}));
    EXPECT_EQ(bench_.mouseSide->restarts(), 1);
}

TEST_F(ConfiguratorMouse, DataBelowProgramAreaNeverVerifies) {
    (*image_)[0xBF00] = 0x12;
    EXPECT_EQ(updater_->run(mouse_, *image_, hooks_), MouseUpdateOutcome::VerifyFailed);
    // Everything the boot device can hold was written.
    EXPECT_TRUE(programEquals(bench_.mouseSide->flash(), *image_));
}

TEST_F(ConfiguratorMouse, MouseThatDoesNotSwitch) {
    bench_.mouseSide->setIgnoreBootEntry(true);
    // The boot device will not come, so the wait is bound to run out; short limits keep the test
    // quick.
    updater_->setWaitLimitsMs(200, 200);
    EXPECT_EQ(updater_->run(mouse_, *image_, hooks_), MouseUpdateOutcome::NoBootDevice);
    EXPECT_EQ(rows_, (std::vector<int>{222, 223}));
    // Without a boot device nothing is erased, and the mouse keeps its old program.
    EXPECT_EQ(bench_.mouseSide->erasedBlocks(), 0);
}

TEST_F(ConfiguratorMouse, AnswersOfOtherSizesAreNotTaken) {
    MouseBootDevice boot(*bench_.controller, BootDeviceFlavor::Configurator, false);
    boot.setDevice(mouse_);
    uint8_t data[40] = {};
    // The configurator flavour goes by the length, and one byte less than 36 is refused. The other
    // flavour below accepts 5 bytes, but still wants the report to come from its own device.
    boot.handleAnswer(mouse_, 0, data, 35);
    EXPECT_FALSE(boot.answered());
    boot.handleAnswer(mouse_, 0, data, 36);
    EXPECT_TRUE(boot.answered());
    MouseBootDevice mf(*bench_.controller, BootDeviceFlavor::MouseFlash, false);
    mf.setDevice(mouse_);
    mf.handleAnswer(mouse_, 0, data, 5);   // mouseflash takes any report of the device
    EXPECT_TRUE(mf.answered());
    // answered() stays true until it is cleared, so without this the next check would see the
    // earlier answer.
    mf.clearAnswer();
    mf.handleAnswer(nullptr, 0, data, 36);
    EXPECT_FALSE(mf.answered());
}

TEST(MouseBoot, MissingAnswerLetsEraseGoOnButFailsRead) {
    Bench bench;
    bench.addMouse(0x0005);
    bench.mouseSide->setFlash(std::vector<uint8_t>(0x10000, 0xFF));   // left in boot mode
    // The mouse chooses between application and boot mode when it powers up, so the blank flash
    // takes effect through this unplug and powerUp().
    bench.mouse->unplug();
    bench.mouseSide->powerUp(bench.backend);
    ASSERT_TRUE(bench.waitListed(*bench.mouse));
    auto* dev = bench.controller->checkOutByCallback([](vx::hid::HidDevice& d) { return isMouseBootDevice(d); });
    ASSERT_NE(dev, nullptr);
    MouseBootDevice boot(*bench.controller, BootDeviceFlavor::MouseFlash);
    boot.setDevice(dev);
    bench.mouseSide->bootInterface()->dropInput(3);   // the answer of the first address
    // A lost answer is remembered in the result, but the erase still goes through all 28 blocks.
    // Reading cannot do that, since the sum is made from the answers themselves.
    EXPECT_FALSE(boot.eraseFlash());
    EXPECT_EQ(bench.mouseSide->erasedBlocks(), 28);
    bench.mouseSide->bootInterface()->dropInput(10);
    EXPECT_FALSE(boot.readFlashSum().has_value());
    // The drop applied to one answer, and a new read starts over, so this one succeeds.
    EXPECT_TRUE(boot.readFlashSum().has_value());
    bench.controller->checkIn(dev);
}

struct MouseHexCase {
    const char* text;
    bool ok;
    const char* error;
};

TEST(MouseHex, LogLines) {
    // The number in a message is the index of the line, counted from 0, and an empty line in the
    // middle counts as a line without a mark. In the "Record error" row the checksum is right, but
    // two bytes at 0xFFFF would run past the end of the image.
    const MouseHexCase cases[] = {
        {"::\n", false, "HexStrToByte error 0"},
        {":0400000001020304F2\n:00000001FF\nabc\n", false, "Missing record mark 2"},
        {":0400000001020304F2\n\n", false, "Missing record mark 1"},
        {":0400000001020304F2\n:0400000001020304F3\n", false, "Checksum error 1"},
        {":0400000001020304F", false, "HexStrToByte error 0"},
        {":02FFFF000102FD\n", false, "Record error 0"},
        {":020000040001F9\n:01C00000AB94\n", true, ""},
    };
    for (const auto& c : cases) {
        auto img = std::make_unique<ImageBytes>();
        auto r = parseMouseHex(*img, c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        if (r.ok) {
            EXPECT_EQ((*img)[0xC000], 0xAB);   // the type 4 record did not move it
            // The sum covers the whole 65,536-byte image, with 0xFF where no record wrote, cut to
            // 16 bits: 65535 * 0xFF + 0xAB = 0xFEFFAC, which leaves 0xFFAC.
            EXPECT_EQ(r.checksum, uint16_t(65535u * 0xFF + 0xAB));
        }
    }
}

TEST(MouseHex, CarriedImageMatchesItsFileName) {
    uint16_t sum = 0;
    auto img = fwtest::mouseImage(&sum);
    std::string name = vx::fwdata::kMouseHexFileName;
    // The file name contains the image's sum as four hex digits, so replacing the carried image
    // means changing the name as well.
    EXPECT_NE(name.find(hex4(sum)), std::string::npos) << name;
    EXPECT_TRUE(vx::firmware::mouseImageFits(*img));
}

}  // namespace
