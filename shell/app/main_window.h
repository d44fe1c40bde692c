// MainWindow: the configurator's main window. The program's composition root
// (configurator.h) makes it with the folders, the switches and the HID
// controller, then start() runs the window's start-up (lighting record,
// language, the device objects the root makes, main skin); its destructor
// the shutdown. It shows one device at a time in a borderless skinned window.
//
// The tray, the menus and the shell services plug in through ShellParts; a
// part left empty is skipped.
#pragma once

#include "devices/light_sync.h"
#include "shell/core/device_events.h"
#include "shell/core/registry.h"
#include "shell/core/startup.h"
#include "devices/device_host.h"
#include "program/single_instance.h"
#include "shell/app/message_box.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace vx::hid {
class HidController;
}
namespace vx::emu {
class EmulatedSession;
}
namespace vx::skin {
class Skin;
class SkinButton;
class SkinImage;
}

namespace vx::shell {
class ButtonFunctionMenu;
class ShellServices;
}  // namespace vx::shell

namespace vx::app {

class ShellIntegration;

// What other parts of the program add to the main window.
struct ShellParts {
    // Tray icon and "Config" item from the devices' availability.
    std::function<void()> updateTrayState;
    // The tray learns that the main window was shown.
    std::function<void()> windowShown;
    // The language menu dropped down at a screen point.
    std::function<void(QPoint at)> languageMenu;
    // Re-captions of the tray and button-function menus.
    std::function<void()> applyMenuTexts;
    // The profile manager dialog (with its skin).
    std::function<void()> manageProfiles;
    // The update window: opened by "Update Tool", told of device changes,
    // first version check.
    std::function<void()> openUpdateWindow;
    std::function<void()> deviceSetChanged;
    std::function<void()> startUpdateCheck;
    // The lighting effect editor: run on the working record (true when the
    // user accepted it), and told the device kinds present.
    std::function<bool(vx::devices::LightSyncRecord& working)> runLightSyncEditor;
    std::function<void(int kindMask, bool refresh)> deviceKindsChanged;
    // The automatic per-program profile switch on or off.
    std::function<void(bool on)> setAutoProfileSwitch;
    // Overlay controls of the device pages are hidden.
    std::function<void()> hideOverlayControls;
    // The keyboard grab is released (closing).
    std::function<void()> releaseKeyboard;
    // The user interface is enabled (false during a long device operation).
    std::function<bool()> userInterfaceEnabled;
    // The window was closed (hidden to the tray or for good).
    std::function<void(bool exiting)> windowClosed;
};

// What the composition root gives the main window.
struct MainWindowSetup {
    // Folder of the configuration files, UTF-8, ending in '/'.
    std::string configFolder;
    // Folder of the skins, ending in '/'.
    QString skinsFolder;
    vx::shell::StartupSwitches switches;
    // The HID controller (owned by the root, outlives the window).
    vx::hid::HidController* controller = nullptr;
    // The lock file the running instance holds (deleted with the
    // configuration when it lies in the configuration folder).
    QString lockPath;
};

// Makes one device object hosted by the main window's host.
using DeviceFactory = std::function<std::unique_ptr<vx::devices::Device>(vx::devices::DeviceHost& host)>;

using vx::shell::SelectDeviceOptions;
using vx::shell::ShowWindowOptions;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowSetup setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's start-up: the configuration folder, the lighting record,
    // the language, the device objects (one per factory, in registry order),
    // the main skin. False when the program cannot run.
    bool start(const std::vector<DeviceFactory>& devices);
    // Start-up succeeded (otherwise the program ends).
    bool startupSucceeded() const { return started_; }
    // The post-creation step: texts, font, HID events, first scan, timers.
    void postCreate();

    ShellParts& parts() { return parts_; }
    vx::shell::DeviceRegistry& registry() { return registry_; }
    vx::shell::ShellFlags& flags() { return flags_; }
    vx::shell::DeviceEvents& events() { return *events_; }
    const vx::shell::StartupSwitches& switches() const { return switches_; }
    vx::skin::Skin* mainSkin() const { return skin_.get(); }
    vx::hid::HidController* controller() const { return controller_; }
    vx::devices::DeviceHost& deviceHost() { return host_; }
    // The emulated devices with --emulate; null on hardware.
    vx::emu::EmulatedSession* emulator() const;
    const QString& skinsFolder() const { return skinsFolder_; }
    const std::string& configFolder() const { return configFolder_; }
    vx::skin::SkinButton* pageButton(int i) const { return pageButtons_[size_t(i)]; }
    QTimer& lightSyncTimer() { return timerLightSync_; }
    QMenu* profileMenu() const { return profileMenu_; }
    QMenu* deviceMenu() const { return deviceMenu_; }
    // The tray, the language menu, the button-function menu and the shell
    // services (made in the constructor, before the start-up runs).
    ShellIntegration& shell() const { return *shell_; }
    vx::shell::ButtonFunctionMenu& buttonFunctionMenu() const;
    vx::shell::ShellServices& services() const;

    // The other windows made at start-up (the program's entry creates them).
    MessageBox* messageBox = nullptr;
    QWidget* macroDialog = nullptr;
    QWidget* textEditor = nullptr;
    QWidget* updateWindow = nullptr;

    // ---- navigation and captions -------------------------------------------
    bool selectDevice(int index, SelectDeviceOptions options = {});
    void nextDevice();
    void previousDevice();
    void selectPage(int index);
    void updatePageButtons();
    void updateDeviceCaptions();
    void showMainWindow(ShowWindowOptions options = {});
    void applyLanguageTexts();
    // A click on a main-skin element, by name.
    void clickElement(const QString& name);

    // ---- profiles ------------------------------------------------------------
    void refreshProfileCaptions();
    void selectProfileOn(int profile, int device);
    void exportProfile(int profile);
    void importProfile(int profile);
    // The file dialogs; replaceable for tests (empty result: cancelled).
    std::function<QString(const QString& caption, const QString& filter, const QString& suffix,
                          const QString& proposed, bool save)>
        chooseProfileFile;

    // ---- lighting --------------------------------------------------------------
    void stampAndRestart(int index);
    int presentKinds() const;
    // The device objects in registry order (null where a slot is empty).
    std::vector<vx::devices::Device*> devices() const;
    // While held (counted), automatic per-program profile switches are
    // dropped: the lighting editor previews on the current profiles.
    void holdProfileSwitches(bool hold);
    vx::devices::LightSyncRecord& savedLightSync() { return lightSync_; }

    // ---- requests, closing ----------------------------------------------------
    // A second start's request (show, close): acted on from the event loop.
    void onInstanceRequest(vx::program::InstanceRequest request);
    // An automatic profile switch of a device; acted on from the event loop,
    // never inside the caller.
    void requestProfileSwitch(int device, int profile);
    // A skinned window of the program was dragged: the device pages follow.
    void onSkinnedWindowMoved();
    // Close request: `exiting` ends the program (tray "Exit"), otherwise the
    // window only hides to the tray.
    void closeMainWindow(bool exiting);

    MessageBox::Answer showSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                           const QString& detail);

    // Test and benchmark hook: called each time the window has been shown.
    std::function<void()> onWindowShownForTest;

signals:
    // Queued to switchProfile (the switch runs from the event loop).
    void profileSwitchRequested(int device, int profile, QPrivateSignal);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool initialise(const std::vector<DeviceFactory>& devices);
    void switchProfile(int device, int profile);
    bool buildMainWindow();
    void onSkinClick(vx::skin::Skin* skin, vx::skin::SkinButton* button);
    void onDeviceSelected(const vx::shell::DeviceSelection& selection);
    void lightSyncTick();
    void deleteConfiguration();
    void runLightSyncEditor();
    void deviceMenuPopup(vx::skin::SkinButton* under);
    void profileMenuPopup(vx::skin::SkinButton* under);
    void setCaption(const char* element, const QString& text);
    QPoint belowElement(vx::skin::SkinButton* b) const;
    QString webAddress() const;

    vx::shell::StartupSwitches switches_;
    vx::shell::ShellFlags flags_;
    vx::shell::DeviceRegistry registry_;
    std::unique_ptr<vx::shell::DeviceEvents> events_;
    vx::devices::DeviceHost host_;
    vx::hid::HidController* controller_ = nullptr;
    QString lockPath_;
    ShellParts parts_;
    std::unique_ptr<ShellIntegration> shell_;
    bool started_ = false;

    std::string configFolder_;
    QString skinsFolder_;
    vx::skin::SkinImage* image_ = nullptr;
    std::unique_ptr<vx::skin::Skin> skin_;
    std::array<vx::skin::SkinButton*, 4> pageButtons_{};
    QString deviceImageFile_;
    QMenu* deviceMenu_ = nullptr;
    QMenu* profileMenu_ = nullptr;
    QTimer timerLightSync_;
    bool timerActive_ = false;
    int profileSwitchHold_ = 0;
    vx::devices::LightSyncRecord lightSync_{};
};

}  // namespace vx::app
