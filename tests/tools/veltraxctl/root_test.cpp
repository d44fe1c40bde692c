// veltraxctl's composition root on the emulated devices: the models asked
// for are the ones bound, and a firmware update's root touches no profile
// file and serves only the device being updated.
#include "tools/veltraxctl/ctl_root.h"

#include "devices/device.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx::veltraxctl {
namespace {

class Root : public ::testing::Test {
protected:
    RootSettings settings(HidRole role, std::vector<DeviceKind> models) const {
        RootSettings s;
        s.common = vx::program::readCommonOptions(
            QStringList{"veltraxctl", "--emulate", "--config-dir", config(), "--emulator-latency", "0"});
        s.role = role;
        s.models = std::move(models);
        return s;
    }
    QString config() const { return dir_.filePath(QStringLiteral("config")); }
    QStringList configFiles() const { return QDir(config()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

TEST_F(Root, OnlyTheModelsAskedForAreBound) {
    auto root = buildRoot(settings(HidRole::Profiles, {DeviceKind::Keyboard}));
    root->scan();
    EXPECT_TRUE(root->keyboard().isConnected());
    // The emulated mouse is plugged in too, but not asked for.
    EXPECT_FALSE(root->mouse().isConnected());
    EXPECT_TRUE(configFiles().contains(QStringLiteral("Default1.D55"))) << configFiles().join(' ').toStdString();
    EXPECT_EQ(root->configFolder(), config().toStdString() + "/");
}

TEST_F(Root, EveryModelWhenNoneIsNamed) {
    auto root = buildRoot(settings(HidRole::Profiles, {}));
    root->scan();
    EXPECT_TRUE(root->keyboard().isConnected());
    EXPECT_TRUE(root->mouse().isConnected());
}

TEST_F(Root, AFirmwareUpdateServesOneDeviceAndTouchesNoProfileFile) {
    auto root = buildRoot(settings(HidRole::FirmwareUpdate, {DeviceKind::Mouse}));
    root->scan();
    root->controller().rescan();
    EXPECT_TRUE(configFiles().isEmpty()) << configFiles().join(' ').toStdString();
    EXPECT_EQ(root->configFolder(), "");
    // Nothing bound through the device objects: the update checks the
    // device out itself.
    EXPECT_FALSE(root->mouse().isConnected());
    vx::hid::HidDevice* mouse =
        root->controller().checkOutByCallback([&](vx::hid::HidDevice& d) { return root->mouse().matchesHidDevice(d); });
    ASSERT_NE(mouse, nullptr);
    root->controller().checkIn(mouse);
    EXPECT_EQ(root->controller().checkOutByCallback(
                  [&](vx::hid::HidDevice& d) { return root->keyboard().matchesHidDevice(d); }),
              nullptr);
}

}  // namespace
}  // namespace vx::veltraxctl
