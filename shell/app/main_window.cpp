/*
 * Runs the skinned main window: it starts up the devices, builds the skin with each device's
 * pages, keeps captions in step with the current device, and repeats the lighting stamp. The calls
 * have an order: construction, then start(), then postCreate(), which lets device events in and
 * starts the timer. Clicks arrive by element name in onSkinClick(); device changes go through
 * events_ and come back to onDeviceSelected(). The registry, the flags and the hook table parts_
 * are the shared state. Closing normally just hides the window, and the destructor takes
 * everything down in a fixed order.
 */
#include "shell/app/main_window.h"

#include "devices/device.h"
#include "devices/ini.h"
#include "devices/light_sync_apply.h"
#include "emulator/session.h"
#include "platform/hid_controller.h"
#include "shell/app/message_box.h"
#include "shell/app/shell_integration.h"
#include "shell/tray/tray_icon.h"
#include "program/text_format.h"
#include "shell/core/utils.h"
#include "shell/lang/interface_font_qt.h"
#include "shell/lang/languages.h"
#include "shell/lang/locale_language.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_env.h"
#include "skin/skin_image.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace vx::app {

using vx::devices::Device;
using vx::skin::rgb;
using vx::skin::Skin;
using vx::skin::SkinButton;
namespace mw = vx::skin::names::main_window;

namespace {

// The normal gap between stamps is 10 seconds. A tick that falls at a bad moment is tried again
// after 1 second, until stampAndRestart() sets the normal gap again.
constexpr int kStampIntervalMs = 10000;
constexpr int kStampPostponedMs = 1000;

// Rows of the language table used here.
constexpr int kRowOwnName = 1;
constexpr int kRowOk = 80;
constexpr int kRowCancel = 82;
constexpr int kRowApply = 83;
constexpr int kRowReset = 84;
constexpr int kRowProfile = 86;
constexpr int kRowResetDefault = 90;
constexpr int kRowResetQuestion = 138;
constexpr int kRowResetDetail = 139;
constexpr int kRowImport = 166;
constexpr int kRowExport = 167;
constexpr int kRowUnsupportedFirmware = 179;
constexpr int kRowLightSync = 182;
constexpr int kRowProfileManagement = 198;
constexpr int kRowLightSyncNotSaved = 450;
constexpr int kRowLightSyncNotStored = 451;
constexpr int kRowUpdateToolHint = 253;

QString l(const char* s) { return QString::fromLatin1(s); }

// Reads at most `units` code units and stops at the first zero, so a buffer filled to its end
// needs no terminator. With units = 21 and four letters before the zero, the result has 4
// characters; a null buffer gives an empty string.
QString fromBuffer(const char16_t* buf, int units) {
    if (!buf) return {};
    int n = 0;
    while (n < units && buf[n]) ++n;
    return QString::fromUtf16(buf, n);
}

QString productName(const Device& d) {
    return QStringView(d.model().productName).toString();
}

// A plain message box for the start-up failures; on a display-less platform
// only the error stream gets it.
void plainMessage(const QString& text) {
    std::fprintf(stderr, "configurator: %s\n", qPrintable(text));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QString(), text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window),
      switches_(setup.switches),
      controller_(setup.controller),
      lockPath_(setup.lockPath),
      configFolder_(std::move(setup.configFolder)),
      skinsFolder_(std::move(setup.skinsFolder)) {
    setObjectName(QStringLiteral("MainWindow"));
    // The window spends much of its time hidden in the tray, so closing it must not make Qt end
    // the program; closeMainWindow(true) does that.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Only the interval is set here. The timer starts in postCreate(), once the devices can be
    // stamped.
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.callOnTimeout(this, [this] { lightSyncTick(); });
    image_ = new vx::skin::SkinImage(this);
    image_->move(0, 0);
    // Queued, so a requested switch runs later from the event loop and never inside the caller
    // that asked for it.
    connect(this, &MainWindow::profileSwitchRequested, this, &MainWindow::switchProfile, Qt::QueuedConnection);

    // These hooks read the flags at each call, so a device sees the present state. The update flag
    // is one for the whole program, which is why the device argument is ignored.
    host_.isTerminating = [this] { return flags_.terminating; };
    host_.isFirmwareUpdateRunning = [this](const Device&) { return flags_.firmwareUpdateInProgress; };
    host_.configFolder = configFolder_;
    host_.controller = controller_;

    // The parts_ members are tested when a hook runs, not here, because the shell integration that
    // fills them is made at the end of this constructor. A part left empty turns its hook into a
    // no-op.
    vx::shell::DeviceEventHooks hooks;
    hooks.deviceSelected = [this](const vx::shell::DeviceSelection& s) { onDeviceSelected(s); };
    hooks.updateTrayState = [this] { if (parts_.updateTrayState) parts_.updateTrayState(); };
    hooks.updateDeviceCaptions = [this] { updateDeviceCaptions(); };
    hooks.showMainWindow = [this](ShowWindowOptions o) { showMainWindow(o); };
    hooks.stampAndRestart = [this](int i) { stampAndRestart(i); };
    hooks.setAutoProfileSwitch = [this](bool on) { if (parts_.setAutoProfileSwitch) parts_.setAutoProfileSwitch(on); };
    hooks.closeMainWindow = [this] { closeMainWindow(false); };
    hooks.deviceSetChanged = [this] { if (parts_.deviceSetChanged) parts_.deviceSetChanged(); };
    hooks.deviceKindsChanged = [this](int mask, bool refresh) {
        if (parts_.deviceKindsChanged) parts_.deviceKindsChanged(mask, refresh);
    };
    events_ = std::make_unique<vx::shell::DeviceEvents>(registry_, flags_, std::move(hooks));

    flags_.showOnFirstArrival = !switches_.hide;
    flags_.demoMode = switches_.demo;
    flags_.betaMode = switches_.beta;
    // Both words are needed: Destroy without DestroyDelete leaves the configuration in place. The
    // files themselves go in the destructor.
    flags_.deleteConfigOnExit = switches_.destroy && switches_.destroyDelete;

    // Skinned menus, the language menu, the tray icon and its icons, the
    // button-function menu and the services; they fill parts_.
    shell_ = std::make_unique<ShellIntegration>(*this);
}

// A repeated call returns the earlier result without building anything again. On failure the
// terminating flag is set, which turns postCreate(), the stamp tick and closeEvent() into no-ops.
bool MainWindow::start(const std::vector<DeviceFactory>& devices) {
    if (started_ || QApplication::closingDown()) return started_;
    QApplication::setApplicationName(QStringLiteral("Software Veltrax"));
    started_ = initialise(devices);
    if (started_) {
        if (parts_.updateTrayState) parts_.updateTrayState();
        if (!buildMainWindow()) {
            plainMessage(QStringLiteral("Application Init Fail!!"));
            started_ = false;
        }
    }
    if (!started_) {
        flags_.terminating = true;
        return false;
    }
    setWindowTitle(QString::fromLatin1(vx::program::kConfiguratorInstanceName));
    // Set only after devices, skin and pages exist. Until then a Show request from a second start
    // is dropped in onInstanceRequest().
    flags_.mainWindowReady = true;
    return true;
}

bool MainWindow::initialise(const std::vector<DeviceFactory>& devices) {
    QDir().mkpath(QString::fromStdString(configFolder_));
    // File names are appended to configFolder_ without a separator here and below, so the folder
    // string has to end with one.
    lightSync_ = vx::devices::loadLightSync(configFolder_);
    const int tag = vx::devices::readIniInt(configFolder_ + "config_main.ini", "Setting", "Language", -1, false);
    vx::lang::selectLanguageTables(vx::lang::systemLanguageId(), tag);
    // Connected before the devices are built, but eventsEnabled is still false at this point;
    // postCreate() sets it.
    if (controller_) events_->connect(*controller_);

    std::vector<vx::shell::DeviceRegistry::Factory> factories;
    // Each factory is wrapped so that the device receives host_, whose hooks and folder the
    // constructor filled. An empty factory yields a null device, so loops over the registry test
    // the pointer.
    for (const DeviceFactory& make : devices)
        factories.push_back([this, make]() -> std::unique_ptr<Device> { return make ? make(host_) : nullptr; });
    std::string message;
    if (!registry_.build(factories, flags_.demoMode, &message)) {
        // The specific reason, if the registry gave one, is shown first and the general failure
        // after it, so the user may see two messages.
        if (!message.empty()) plainMessage(QString::fromStdString(message));
        plainMessage(QStringLiteral("CreateClassDevice...Fail!!"));
        return false;
    }
    return true;
}

vx::emu::EmulatedSession* MainWindow::emulator() const {
    return controller_ ? vx::emu::emulatorOf(*controller_) : nullptr;
}

// Builds skin, pages, text styles and profile menu. Old pieces are dropped first, so that a
// repeated call does not leave pages of the former skin behind. It returns false when the skin
// cannot be created or a device cannot make its pages, and start() then fails.
bool MainWindow::buildMainWindow() {
    if (!deviceMenu_) deviceMenu_ = new QMenu(this);
    skin_.reset();
    // These pointers lead into the skin just released, so they must not outlive it.
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->freePages();

    skin_ = Skin::create(skinsFolder_, l(mw::kFile), this, image_,
                          [this](Skin* s, SkinButton* b) { onSkinClick(s, b); });
    if (!skin_) return false;
    resize(image_->size());
    QRect area;
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside, so 1 is added to pass the edge
    // beyond it: a 1920 pixel wide area starting at 0 has right() 1919 and passes 1920. Without a
    // screen the null rectangle turns into four zeros.
    skin_->placeWindow(area.left(), area.top(), area.right() + 1, area.bottom() + 1, true, rgb(255, 255, 255));

    // This element marks where the device pages go. Its corner is read and it is then hidden. A
    // skin without it still builds, but no pages are created.
    if (SkinButton* pos = skin_->findButton(l(mw::kPagePos))) {
        const int left = pos->main.rect.left, top = pos->main.rect.top;
        skin_->setVisible(l(mw::kPagePos), false);
        for (int i = 0; i < registry_.count(); ++i) {
            // Pending events run between devices, while the window is half built. Handlers reached
            // from here must cope with that; mainWindowReady is still false for the purpose of
            // Show requests.
            QCoreApplication::processEvents();
            Device* d = registry_.deviceAt(i);
            if (!d || !d->createPages(skinsFolder_.toStdString(), this, left, top)) return false;
        }
    }

    // Text styles.
    using Settings = Skin::TextSettings;
    const auto grey = rgb(128, 128, 128), light = rgb(192, 192, 192), green = rgb(0, 255, 0),
               black = rgb(0, 0, 0), dark = rgb(75, 75, 75), white = rgb(255, 255, 255);
    struct Style {
        const char* name;
        int align, size;
        vx::skin::Colour n, o, d, x;
        bool isStatic, wrap, fit, bold;
    };
    const Style styles[] = {
        {mw::kLanguage, 0, 10, grey, light, green, grey, false, false, false, true},
        {mw::kPage1, 0, 14, grey, light, black, dark, false, false, false, true},
        {mw::kPage2, 0, 14, grey, light, black, dark, false, false, false, true},
        {mw::kPage3, 0, 14, grey, light, black, dark, false, false, false, true},
        {mw::kPage4, 0, 14, grey, light, black, dark, false, false, false, true},
        {mw::kProfileSelect, 0, 14, grey, light, green, dark, false, true, false, true},
        {mw::kProfileManagement, 0, 14, grey, light, green, dark, false, true, false, true},
        {mw::kDeviceCaption1, 0, 10, grey, grey, grey, grey, true, true, true, true},
        {mw::kDeviceCaption, 1, 10, grey, grey, grey, grey, true, false, true, true},
        {mw::kPageCaption, -1, 10, grey, grey, grey, grey, true, false, true, true},
        {mw::kDeviceSelectPopup, 0, 12, white, light, green, white, false, false, false, true},
        {mw::kSwFwVersion, -1, 10, white, white, white, white, true, true, true, true},
        {mw::kSwVersion, 0, 10, white, white, white, white, true, true, true, true},
        {mw::kHwVersion, 0, 10, white, white, white, white, true, false, true, true},
        {mw::kOk, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kApply, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kCancel, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kReset, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kImport, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kExport, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kResetDefault, 0, 12, grey, light, black, dark, false, false, false, true},
        {mw::kLightSync, 0, 12, grey, light, black, dark, false, true, false, true},
        {mw::kUpdateTool, 0, 7, white, white, white, white, false, false, false, false},
        {mw::kWeb, -1, 14, grey, light, green, grey, false, false, true, true},
    };
    // An element that the skin does not have is skipped, so a skin may leave out any of those in
    // the table. The present caption is passed back, which changes the style and not the text.
    for (const Style& s : styles) {
        SkinButton* b = skin_->findButton(l(s.name));
        if (!b) continue;
        Settings st{s.align, s.isStatic, s.wrap, s.fit, {}};
        skin_->setTextColors4(b, b->caption, st, s.size, s.n, s.o, s.d, s.x, s.bold ? vx::skin::kBold : 0);
    }
    skin_->makePictureFrame(l(mw::kDeviceImage), QString());
    // Forgetting the file name makes the next updateDeviceCaptions() see a difference and load the
    // picture into the new frame.
    deviceImageFile_.clear();

    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        pages << l(mw::kPages[i]);
        // The buttons are kept by pointer because updatePageButtons() renames those a device does
        // not use, and a later search by page name would miss them.
        pageButtons_[size_t(i)] = skin_->findButton(pages.back());
    }
    skin_->setCheckButton(pages, 1, false);
    // Hidden until updatePageButtons() shows as many as the selected device has pages.
    skin_->setVisible(pages, false);

    // Made once and kept when the window is built again, otherwise the menu would gain a second
    // set of profiles. The texts stay empty until refreshProfileCaptions() fills them.
    if (!profileMenu_) {
        profileMenu_ = new QMenu(this);
        for (int j = 0; j < vx::devices::Device::kProfileCount; ++j) {
            QAction* a = profileMenu_->addAction(QString());
            a->setData(j);
            // Device -1 matches no registry entry, so selectProfileOn() takes whichever device is
            // current when the entry is clicked, not the one that was current here.
            connect(a, &QAction::triggered, this, [this, j] { selectProfileOn(j, -1); });
        }
    }
    registry_.currentDevice = 0;
    return true;
}

// Second half of the start-up, after start(). Texts, font and tray menu come first, then device
// events, then tray input and the timer, so that an event or a click does not meet a window
// without captions.
void MainWindow::postCreate() {
    if (!started_ || flags_.terminating || !flags_.mainWindowReady) return;
    applyLanguageTexts();
    // The callback puts the chosen font in three places: the shared skin environment, the window's
    // existing skin, and the pages of each device.
    vx::lang::selectInterfaceFont([this](const QString& face, int charset) {
        vx::skin::skinEnv().interfaceFontName = face;
        vx::skin::skinEnv().interfaceCharset = charset;
        if (skin_) skin_->setFont(face, charset, true);
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->setPageFont(face.toStdU16String(), charset);
    });
    if (shell_) shell_->postCreate();  // the tray menu is attached
    flags_.eventsEnabled = true;
    // Run once by hand, so the first look at the devices does not wait for the controller to
    // report a change.
    events_->hidCtrlDeviceChange();
    if (shell_) shell_->tray().setInputEnabled(true);
    // Before this is set, stampAndRestart() sends stamps but leaves the timer stopped, and a tick
    // would return at once.
    timerActive_ = true;
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.start();
    if (parts_.startUpdateCheck) parts_.startUpdateCheck();
}

// The terminating flag goes up first, so hooks and waiting loops that look at it stop early. Pages
// are freed while their devices still exist, and the configuration is deleted before the registry
// is cleared, because each device removes its own files. The shell integration goes last, since it
// fills the parts_ hooks used above.
MainWindow::~MainWindow() {
    flags_.terminating = true;
    timerLightSync_.stop();
    if (parts_.setAutoProfileSwitch) parts_.setAutoProfileSwitch(false);
    if (parts_.releaseKeyboard) parts_.releaseKeyboard();
    skin_.reset();
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->freePages();
    if (flags_.deleteConfigOnExit) deleteConfiguration();
    registry_.clear();
    events_.reset();
    shell_.reset();
}

vx::shell::ButtonFunctionMenu& MainWindow::buttonFunctionMenu() const { return shell_->buttonFunctionMenu(); }

vx::shell::ShellServices& MainWindow::services() const { return shell_->services(); }

// Removes the program's own files by name and lets each device remove its own. It needs a filled
// registry, so it has to run before registry_.clear().
void MainWindow::deleteConfiguration() {
    const QString folder = QString::fromStdString(configFolder_);
    for (const char* name : {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt", "macro.orb"})
        QFile::remove(folder + QLatin1String(name));
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->deleteConfigFiles();
    // The lock file lies in the folder only where no runtime folder exists.
    if (lockPath_.startsWith(folder)) QFile::remove(lockPath_);
    // rmdir() removes only an empty folder, so files that the steps above did not name survive
    // together with the folder.
    QDir().rmdir(folder);
}

// ---------------------------------------------------------------------------
// Messages and closing
// ---------------------------------------------------------------------------

void MainWindow::onInstanceRequest(vx::program::InstanceRequest request) {
    using vx::program::InstanceRequest;
    // Show is dropped until the window is ready and events are enabled. Both closing requests end
    // the program, with or without deletion.
    switch (request) {
    case InstanceRequest::Show:
        if (flags_.eventsEnabled && flags_.mainWindowReady) showMainWindow();
        return;
    case InstanceRequest::Close:
    case InstanceRequest::CloseAndDeleteConfiguration:
        // Assigned either way, so a plain Close also clears a deletion asked for on the command
        // line. The destructor acts on the final value.
        flags_.deleteConfigOnExit = request == InstanceRequest::CloseAndDeleteConfiguration;
        closeMainWindow(true);
        return;
    }
}

void MainWindow::requestProfileSwitch(int device, int profile) { emit profileSwitchRequested(device, profile, {}); }

void MainWindow::switchProfile(int device, int profile) {
    // The shell hook is held while a dialog edits what a switch would change.
    if (profileSwitchHold_ > 0) return;
    // Negative numbers must stop here: selectProfileOn() would read -1 as the current device or
    // the current profile and change something the caller did not name.
    if (device < 0 || device >= registry_.count() || profile < 0 || profile >= Device::kProfileCount) return;
    selectProfileOn(profile, device);
    if (auto* dev = registry_.deviceAt(device)) dev->applySettings(false);
    // Stamps just this device, but the wait for the next periodic stamp starts anew for all of
    // them.
    stampAndRestart(device);
}

void MainWindow::onSkinnedWindowMoved() {
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->onWindowMoved();
}

// With `exiting` false the window goes to the tray and the program runs on; with true the event
// loop ends as well. In both cases the keyboard is released, open dialogs are closed and the
// devices are told, in that order.
void MainWindow::closeMainWindow(bool exiting) {
    if (parts_.releaseKeyboard) parts_.releaseKeyboard();
    for (QWidget* w : {static_cast<QWidget*>(macroDialog), static_cast<QWidget*>(messageBox), textEditor, updateWindow})
        if (w && w->isVisible()) w->close();
    hide();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->onWindowClosed(exiting);
    if (parts_.windowClosed) parts_.windowClosed(exiting);
    if (exiting) {
        // Set before the loop ends, so the waiting loop in showMainWindow() and a late timer tick
        // give up.
        flags_.terminating = true;
        timerLightSync_.stop();
        // exit(), not quit(): quit() first asks every window to close, and
        // a window that hides itself to the tray instead would cancel it.
        QCoreApplication::exit(0);
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing the window only hides it to the tray; the tray's "Exit" ends
    // the program through CloseMainWindow(true).
    e->ignore();
    if (!flags_.terminating) closeMainWindow(false);
}

MessageBox::Answer MainWindow::showSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                               const QString& detail) {
    // Without a message box the answer is Cancel, so a question nobody saw is never taken as
    // agreed; the reset to defaults relies on this.
    if (!messageBox) return MessageBox::Answer::Cancel;
    messageBox->setSkinsFolder(skinsFolder_);
    messageBox->setPlaceOver(this);
    return messageBox->showSkinnedMessage(skinFile, message, title, detail);
}

// ---------------------------------------------------------------------------
// Clicks
// ---------------------------------------------------------------------------

void MainWindow::clickElement(const QString& name) {
    if (skin_) skin_->invokeClick(name);
}

// Gives the screen position for a menu that drops from an element. Element rectangles are relative
// to the skin image, so one with left 40 and bottom 60 gives the image's screen origin plus (40,
// 60). Null gives the window's top left corner.
QPoint MainWindow::belowElement(SkinButton* b) const {
    if (!b) return mapToGlobal(QPoint(0, 0));
    return image_->mapToGlobal(QPoint(b->main.rect.left, b->main.rect.bottom));
}

// An entry "Web" in the configuration file replaces the built-in address; a missing or empty entry
// does not.
QString MainWindow::webAddress() const {
    bool found = false;
    const std::string url = vx::devices::readIniText(configFolder_ + "config_main.ini", "Setting", "Web", &found);
    return found && !url.empty() ? QString::fromStdString(url) : QStringLiteral("https://www.veltrax.example/");
}

// Picks the action by the element's name, not by its pointer. That is why renaming an unused page
// button in updatePageButtons() is enough to make it inert.
void MainWindow::onSkinClick(Skin*, SkinButton* button) {
    if (!button) return;
    const QString& name = button->name;
    auto is = [&name](const char* element) { return name == QLatin1String(element); };
    Device* cur = registry_.currentDeviceObject();
    if (is(mw::kMin)) {
        showMinimized();
    } else if (is(mw::kExit) || is(mw::kCancel)) {
        closeMainWindow(false);
    } else if (is(mw::kOk) || is(mw::kApply)) {
        // OK and Apply write the settings of all devices, not just the current one. They differ
        // only in that OK then hides the window.
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->applySettings(true);
        stampAndRestart(-1);
        if (is(mw::kOk)) closeMainWindow(false);
    } else if (is(mw::kHelp) || is(mw::kWeb)) {
        const QUrl url(webAddress());
        // The address may come from the configuration file, so other schemes, such as file, are
        // not passed to the desktop.
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
    } else if (is(mw::kPagePos)) {
        // The place holder of the device pages: nothing to do.
    } else if (is(mw::kLanguage)) {
        if (parts_.languageMenu) parts_.languageMenu(belowElement(button));
        if (skin_) skin_->resetPointer();
    } else if (is(mw::kPrevDevicePage)) {
        previousDevice();
    } else if (is(mw::kNextDevicePage)) {
        nextDevice();
    } else if (is(mw::kProfileSelect)) {
        profileMenuPopup(button);
    } else if (is(mw::kProfileManagement)) {
        if (parts_.manageProfiles) parts_.manageProfiles();
    } else if (is(mw::kUpdateTool)) {
        if (parts_.openUpdateWindow) parts_.openUpdateWindow();
    } else if (is(mw::kDeviceSelectPopup)) {
        deviceMenuPopup(button);
    } else if (is(mw::kResetDefault)) {
        if (showSkinnedMessage(l(vx::skin::names::message::kFile), vx::lang::text(kRowResetQuestion),
                               vx::lang::text(kRowResetDefault), vx::lang::text(kRowResetDetail)) == MessageBox::Answer::Ok) {
            // Looked up again because the message box ran its own event loop, and the current
            // device may have changed or gone while the question was open.
            if ((cur = registry_.currentDeviceObject())) cur->resetToDefaults();
            refreshProfileCaptions();
        }
    } else if (is(mw::kReset)) {
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->onWindowClosed(false);
        // The index is the one already selected, so `force` asks for the selection to be carried
        // out all the same.
        selectDevice(registry_.currentDevice, {.force = true, .withHint = true});
    } else if (is(mw::kImport)) {
        if (cur) importProfile(cur->currentProfile);
    } else if (is(mw::kExport)) {
        if (cur) exportProfile(cur->currentProfile);
    } else if (is(mw::kLightSync)) {
        runLightSyncEditor();
    } else {
        // An unused page button carries a placeholder name that equals none of the four page
        // names, so a click on it falls through here.
        for (int i = 0; i < 4; ++i)
            if (is(mw::kPages[i])) selectPage(i);
    }
}

void MainWindow::runLightSyncEditor() {
    Device* cur = registry_.currentDeviceObject();
    if (!cur || !cur->model().supportsLightSync) return;
    if (parts_.runLightSyncEditor) {
        // The editor changes a copy. If it returns false, lightSync_, the file and the devices
        // keep their previous values.
        vx::devices::LightSyncRecord working = lightSync_;
        if (parts_.runLightSyncEditor(working)) {
            lightSync_ = working;
            // A failed save does not stop the devices from getting the new lighting. Failures of
            // both kinds are collected and shown in one message: an unsaved file and two failing
            // devices give three lines.
            const bool saved = vx::devices::saveLightSync(configFolder_, lightSync_);
            const std::vector<Device*> all = devices();
            const vx::devices::SyncCommitResult r = vx::devices::commitLightSync(all, lightSync_);
            QStringList problems;
            if (!saved)
                problems << vx::lang::text(kRowLightSyncNotSaved).arg(
                    QString::fromStdString(configFolder_ + vx::devices::kLightSyncFileName));
            for (const Device* d : r.failed)
                problems << vx::lang::text(kRowLightSyncNotStored).arg(productName(*d));
            if (!problems.isEmpty())
                showSkinnedMessage(l(vx::skin::names::message_hint::kFile), problems.join(u'\n'),
                                   vx::lang::text(kRowLightSync), QString());
        }
    }
    // Reached after a cancelled edit too, so all devices are stamped again whatever the editor
    // returned.
    stampAndRestart(-1);
}

std::vector<Device*> MainWindow::devices() const {
    std::vector<Device*> out;
    for (int i = 0; i < registry_.count(); ++i) out.push_back(registry_.deviceAt(i));
    return out;
}

// A counter, so holds can nest: two calls with true need two with false. Each hold must be
// released exactly once. Switches requested meanwhile are dropped in switchProfile(), not kept for
// later.
void MainWindow::holdProfileSwitches(bool hold) { profileSwitchHold_ += hold ? 1 : -1; }

void MainWindow::deviceMenuPopup(SkinButton* under) {
    // Filled anew at each opening, because devices come and go. Clearing also deletes the old
    // actions with their connections.
    deviceMenu_->clear();
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (!d || !d->isAvailable(true)) continue;
        QAction* a = deviceMenu_->addAction(vx::program::escapeMenuCaption(productName(*d)));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] {
            // The device may have gone between the opening of the menu and the click; the
            // selection then fails and the next device is tried.
            if (!selectDevice(i, {.withHint = true})) nextDevice();
        });
    }
    // The skinned menu is as wide as the element it drops from.
    if (under) vx::skin::setMenuMinimumWidth(under->main.rect.right - under->main.rect.left);
    deviceMenu_->popup(belowElement(under));
}

void MainWindow::profileMenuPopup(SkinButton* under) {
    refreshProfileCaptions();
    // The skinned menu is as wide as the element it drops from.
    if (under) vx::skin::setMenuMinimumWidth(under->main.rect.right - under->main.rect.left);
    profileMenu_->popup(belowElement(under));
}

// ---------------------------------------------------------------------------
// Devices, pages, captions
// ---------------------------------------------------------------------------

bool MainWindow::selectDevice(int index, SelectDeviceOptions options) {
    return events_->selectDevice(index, options);
}
void MainWindow::nextDevice() { events_->nextDevice(); }
void MainWindow::previousDevice() { events_->previousDevice(); }

// Called back by events_ after a selection. When the device changed, the page buttons are renamed
// first, since selectPage() finds its button by page name. Captions are refreshed even for an
// unchanged device.
void MainWindow::onDeviceSelected(const vx::shell::DeviceSelection& selection) {
    const bool changed = selection.changed;
    if (changed) updatePageButtons();
    refreshProfileCaptions();
    updateDeviceCaptions();
    Device* d = registry_.deviceAt(selection.index);
    if (!d) return;
    if (changed) selectPage(d->currentPage);
    // The firmware hint needs a selection that asked for it, a visible and active window, and a
    // connected device, so nothing pops up while the user works in another program.
    if (selection.withHint && !flags_.firmwareUpdateInProgress && isVisible() && isActiveWindow() && d->isConnected() &&
        !d->firmwareSupported)
        showSkinnedMessage(l(vx::skin::names::message_hint::kFile), vx::lang::text(kRowUnsupportedFirmware),
                           productName(*d), QString());
}

void MainWindow::updatePageButtons() {
    if (!skin_) return;
    Device* d = registry_.currentDeviceObject();
    for (SkinButton* b : pageButtons_)
        if (b) b->setVisibleFlag(false);
    int n = 0;
    // The skin has four page buttons, so pages beyond the fourth get none.
    if (d) n = std::min(int(d->pageTable().size()), 4);
    for (int i = 0; i < 4; ++i) {
        SkinButton* b = pageButtons_[size_t(i)];
        if (!b) continue;
        if (i < n) {
            b->name = l(mw::kPages[i]);
            b->setVisibleFlag(true);
        } else {
            // With three pages, buttons 0 to 2 carry their page names and button 3 becomes
            // "[Orb-Remove-Page-3]", which no click or page lookup matches.
            b->name = vx::program::formatText(QStringLiteral("[Orb-Remove-Page-%d]"), i);
        }
        b->layoutCaption(vx::lang::text(d ? d->pageTabText(i) : -1));
    }
    skin_->redrawAll();
}

void MainWindow::selectPage(int index) {
    if (parts_.hideOverlayControls) parts_.hideOverlayControls();
    Device* d = registry_.currentDeviceObject();
    if (!d) return;
    // A negative index means the page the device asks for, or else its current one. With
    // requestedPage 2 and currentPage 0 page 2 is shown; with requestedPage -1 page 0 is.
    if (index < 0) index = d->requestedPage >= 0 ? d->requestedPage : d->currentPage;
    if (!skin_ || index < 0 || index > 3) return;
    d->showPage(index);
    const QString name = l(mw::kPages[index]);
    if (!skin_->isChecked(name)) skin_->setChecked(name, true);
    setCaption(mw::kPageCaption, vx::lang::text(d->pageCaptionText(index)));
}

void MainWindow::setCaption(const char* element, const QString& text) {
    if (!skin_) return;
    if (SkinButton* b = skin_->findButton(l(element))) b->layoutCaption(text);
}

void MainWindow::updateDeviceCaptions() {
    if (!skin_) return;
    // Stays in place when the current device is not available or its firmware version is still
    // negative, that is, unknown.
    QString fw = QStringLiteral("---");
    int available = 0;
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (!d || !d->isAvailable(true)) continue;
        ++available;
        // All available devices are counted, but only the current one supplies the firmware text.
        if (i != registry_.currentDevice) continue;
        if (d->firmwareVersion >= 0) fw = vx::program::versionDigits(uint16_t(d->firmwareVersion));
        // Replaces the version of a device that is selectable but not connected. During a firmware
        // update the text is left alone, so a device that drops off the bus is not labelled
        // virtual.
        if (!d->isConnected() && !flags_.firmwareUpdateInProgress) fw = QStringLiteral("(Virtual Device)");
    }
    Device* cur = registry_.currentDeviceObject();
    const QString product = cur ? productName(*cur) : QString();
    setCaption(mw::kPageCaption, vx::lang::text(cur ? cur->pageCaptionText(cur->currentPage) : -1));
    setCaption(mw::kDeviceCaption1, product);
    setCaption(mw::kDeviceCaption, product);
    setCaption(mw::kDeviceSelectPopup, product);
    setCaption(mw::kSwFwVersion,
               vx::program::formatText(QStringLiteral("%s: %s\nFW: %s"),
                                     flags_.demoMode ? QStringLiteral("DEMO-SW") : QStringLiteral("SW"),
                                     vx::program::fileVersionText(), fw));
    setCaption(mw::kHwVersion, vx::program::formatText(QStringLiteral("FW: %s"), fw));
    // Switching needs at least two available devices; with one, the arrows and the device list are
    // disabled.
    const bool several = available > 1;
    skin_->setEnabled(QStringList{l(mw::kNextDevicePage), l(mw::kPrevDevicePage), l(mw::kDeviceSelectPopup)},
                      several);
    skin_->setEnabled(l(mw::kLightSync), cur && cur->model().supportsLightSync);
    skin_->setEnabled(l(mw::kUpdateTool), cur && cur->isConnected());
    if (cur) {
        const QString file = QString::fromUtf8(cur->model().imageFile);
        // This runs on many events, so the picture is loaded only when the file name differs from
        // the one shown.
        if (file != deviceImageFile_) {
            deviceImageFile_ = file;
            skin_->showPicture(l(mw::kDeviceImage), skinsFolder_, file);
        }
    }
}

// Selects a device and, if wanted, brings the window to the front. With options.show false a
// hidden window stays hidden, while a visible one is still raised. With no device available it
// returns before showing anything.
void MainWindow::showMainWindow(ShowWindowOptions options) {
    const bool force = options.reselect;
    const bool show = options.show || isVisible();
    if (skin_) skin_->resetPointer();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->resetPagePointerState();
    if (!events_->anyAvailable(false)) return;
    bool wasVisible = true;
    if (force || !isVisible()) {
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->onWindowShown(show);
        // If the current device cannot be selected, the next one is tried. wasVisible then becomes
        // false even for an open window, so the waiting step below runs for the new device.
        if (selectDevice(registry_.currentDevice, {.force = true, .withHint = true})) {
            wasVisible = isVisible();
        } else {
            nextDevice();
            wasVisible = false;
        }
    }
    if (show) {
        if (isMinimized()) showNormal();
        setVisible(true);
        update();
        if (parts_.windowShown) parts_.windowShown();
        raise();
        activateWindow();
        if (!wasVisible) {
            // Activation arrives through the event loop, so up to 100 short rounds are pumped
            // until the window is active. Events handled meanwhile may remove the last device,
            // hence the check in each round.
            for (int k = 0; k < 100 && !flags_.terminating; ++k) {
                if (isActiveWindow()) break;
                vx::shell::pumpMessages(10);
                if (!events_->anyAvailable(false)) return;
            }
            // Repeated because onDeviceSelected() shows the firmware hint only for an active
            // window, which this one was not at the first selection.
            selectDevice(registry_.currentDevice, {.withHint = true});
        }
        if (onWindowShownForTest) onWindowShownForTest();
    }
    stampAndRestart(-1);
}

void MainWindow::applyLanguageTexts() {
    if (parts_.applyMenuTexts) parts_.applyMenuTexts();
    if (skin_) {
        setCaption(mw::kLanguage, vx::lang::text(kRowOwnName));
        setCaption(mw::kProfileManagement, vx::lang::text(kRowProfileManagement));
        setCaption(mw::kOk, vx::lang::text(kRowOk));
        setCaption(mw::kApply, vx::lang::text(kRowApply));
        setCaption(mw::kCancel, vx::lang::text(kRowCancel));
        setCaption(mw::kReset, vx::lang::text(kRowReset));
        setCaption(mw::kImport, vx::lang::text(kRowImport));
        setCaption(mw::kExport, vx::lang::text(kRowExport));
        setCaption(mw::kLightSync, vx::lang::text(kRowLightSync));
        setCaption(mw::kResetDefault, vx::lang::text(kRowResetDefault));
        // Outside demo mode the first line is empty, so the version stays on the second line in
        // both cases.
        setCaption(mw::kSwVersion,
                   vx::program::formatText(QStringLiteral("%s\n%s"),
                                         flags_.demoMode ? QStringLiteral("DEMO") : QString(),
                                         vx::program::fileVersionText()));
        setCaption(mw::kWeb, webAddress());
        skin_->setHint(l(mw::kUpdateTool), vx::lang::text(kRowUpdateToolHint));
        Device* d = registry_.currentDeviceObject();
        for (int i = 0; i < 4; ++i)
            if (SkinButton* b = pageButtons_[size_t(i)]) b->layoutCaption(vx::lang::text(d ? d->pageTabText(i) : -1));
        updateDeviceCaptions();
    }
    // Outside the skin test because the profile menu exists apart from the skin; the caption part
    // checks for a skin itself.
    refreshProfileCaptions();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->applyLanguage();
}

// ---------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------

void MainWindow::refreshProfileCaptions() {
    Device* d = registry_.currentDeviceObject();
    // Without a device this is -1, so no menu entry is bold and the caption is empty. With
    // currentProfile 2, the third entry is bold and both texts end in 3.
    const int current = d ? d->currentProfile : -1;
    if (profileMenu_) {
        const QList<QAction*> items = profileMenu_->actions();
        profileMenu_->setDefaultAction(nullptr);
        for (int j = 0; j < items.size(); ++j) {
            items[j]->setText(vx::program::escapeMenuCaption(vx::lang::text(kRowProfile) + QString::number(j + 1)));
            QFont f = items[j]->font();
            f.setBold(j == current);
            items[j]->setFont(f);
            if (j == current) profileMenu_->setDefaultAction(items[j]);
        }
    }
    setCaption(mw::kProfileSelect, current >= 0 && current < 5
                                       ? vx::lang::text(kRowProfile) + QString::number(current + 1)
                                       : QString());
}

// Out of place arguments have a meaning here: an unknown device stands for the current one, a
// negative profile for the device's current profile. So (-1, -1) selects again what is already
// selected.
void MainWindow::selectProfileOn(int profile, int device) {
    Device* d = registry_.deviceAt(device);
    if (!d) d = registry_.currentDeviceObject();
    if (!d) return;
    d->selectProfile(profile < 0 ? d->currentProfile : profile);
    refreshProfileCaptions();
}

namespace {

QString profileFilter(const Device& d) {
    const QString ext = QString::fromUtf8(d.model().profileFileExtension);
    // Only the star is added, so the extension has to bring its own dot: ".abc" gives "(*.abc)".
    return QStringLiteral("%1 (*%2)").arg(QString::fromUtf8(d.model().profileFileCaption), ext);
}

// One objecting device is enough to refuse a path, even if it is not the current one. Export and
// import then end without a message.
bool freeForAll(const vx::shell::DeviceRegistry& reg, const std::string& path) {
    for (int i = 0; i < reg.count(); ++i)
        if (auto* d = reg.deviceAt(i); d && !d->isFreeProfileFileName(path)) return false;
    return true;
}

QString defaultChooseFile(QWidget* parent, const QString& folder, const QString& filter, const QString& suffix,
                          const QString& proposed, bool save) {
    QFileDialog dialog(parent);
    dialog.setNameFilter(filter);
    // The suffix is handed over without its dot, so ".abc" and "abc" both become "abc".
    dialog.setDefaultSuffix(suffix.startsWith(u'.') ? suffix.mid(1) : suffix);
    dialog.setDirectory(folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !proposed.isEmpty()) dialog.selectFile(proposed);
    // Cancelling gives an empty string, which export and import take as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void MainWindow::exportProfile(int profile) {
    Device* d = registry_.currentDeviceObject();
    if (!d) return;
    const QString ext = QString::fromUtf8(d->model().profileFileExtension);
    const QString name = fromBuffer(d->profileName(profile, nullptr), 21);
    // A chooser set from outside replaces the file dialog and gets an empty folder; the dialog
    // starts in the configuration folder.
    const QString path = chooseProfileFile
                             ? chooseProfileFile(QString(), profileFilter(*d), ext, name, true)
                             : defaultChooseFile(this, QString::fromStdString(configFolder_), profileFilter(*d), ext,
                                                 name, true);
    if (path.isEmpty() || !freeForAll(registry_, path.toStdString())) return;
    d->transferProfileFile(vx::devices::ProfileTransfer::Export, profile, path.toStdU16String());
}

void MainWindow::importProfile(int profile) {
    Device* d = registry_.currentDeviceObject();
    if (!d) return;
    const QString ext = QString::fromUtf8(d->model().profileFileExtension);
    const QString path = chooseProfileFile
                             ? chooseProfileFile(QString(), profileFilter(*d), ext, QString(), false)
                             : defaultChooseFile(this, QString::fromStdString(configFolder_), profileFilter(*d), ext,
                                                 QString(), false);
    if (path.isEmpty() || !freeForAll(registry_, path.toStdString())) return;
    // After a successful import the same profile is selected again, so that the device takes up
    // the new content and the captions follow.
    if (d->transferProfileFile(vx::devices::ProfileTransfer::Import, profile, path.toStdU16String())) selectProfileOn(-1, -1);
}

// ---------------------------------------------------------------------------
// Lighting stamp timer
// ---------------------------------------------------------------------------

void MainWindow::stampAndRestart(int index) {
    // An index that names no device, such as -1, leaves this null, and the loop then stamps all
    // devices.
    Device* only = registry_.deviceAt(index);
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (d && (!only || d == only)) d->sendHostStamp();
    }
    // Goes back to 10 seconds after a postponed tick had shortened the interval. Starting anew
    // also counts from this stamp, so a stamp sent for another reason pushes the periodic one
    // back.
    timerLightSync_.setInterval(kStampIntervalMs);
    if (timerActive_) timerLightSync_.start();
}

int MainWindow::presentKinds() const { return events_->presentKinds(); }

void MainWindow::lightSyncTick() {
    if (flags_.terminating || !timerActive_) return;
    // An unset hook counts as an enabled interface.
    const bool uiDisabled = parts_.userInterfaceEnabled && !parts_.userInterfaceEnabled();
    // No stamp goes out during a firmware update, while the interface is disabled, or while a skin
    // handler is still running. The tick retries each second until all three have passed.
    if (flags_.firmwareUpdateInProgress || uiDisabled || vx::skin::skinEnv().skinHandlerDepth > 0) {
        timerLightSync_.setInterval(kStampPostponedMs);
        timerLightSync_.start();
        return;
    }
    stampAndRestart(-1);
}

}  // namespace vx::app
