#include "shell/app/main_window.h"

#include "devices/device.h"
#include "devices/ini.h"
#include "emulator/session.h"
#include "platform/hid_controller.h"
#include "shell/app/message_box.h"
#include "shell/app/shell_integration.h"
#include "shell/tray/tray_icon.h"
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
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vx::app {

using vx::devices::Device;
using vx::skin::rgb;
using vx::skin::Skin;
using vx::skin::SkinButton;
namespace mw = vx::skin::names::main_window;

QEvent::Type ShellMessageEvent::eventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace {

constexpr int kStampIntervalMs = 10000;
constexpr int kStampPostponedMs = 1000;
constexpr int kCloseWaitMs = 5000;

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
constexpr int kRowUpdateToolHint = 253;

QString l(const char* s) { return QString::fromLatin1(s); }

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

bool launchPath(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) {
        // Started directly: the path is the program, nothing is given to a
        // shell and no argument is split out of it.
        return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
    }
    if (info.exists()) return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    const QUrl url(path, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url);
    return false;
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

MainWindow::MainWindow(const std::vector<std::string>& args, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), args_(args) {
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    appToken_ = (uint64_t(QRandomGenerator::system()->generate()) << 1) | 1u;
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.callOnTimeout(this, [this] { lightSyncTick(); });
    image_ = new vx::skin::SkinImage(this);
    image_->move(0, 0);

    host_.isTerminating = [this] { return flags_.terminating; };
    host_.isFirmwareUpdateRunning = [this](const Device&) { return flags_.firmwareUpdateInProgress; };
    host_.postRunAction = [this](uint8_t code) {
        postShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(registry_.currentDevice & 0xFF) << 8) | code, appToken_);
    };

    vx::shell::DeviceEventHooks hooks;
    hooks.deviceSelected = [this](int i, bool changed, bool withHint) { onDeviceSelected(i, changed, withHint); };
    hooks.updateTrayState = [this] { if (parts_.updateTrayState) parts_.updateTrayState(); };
    hooks.updateDeviceCaptions = [this] { updateDeviceCaptions(); };
    hooks.showMainWindow = [this](bool show, bool force) { showMainWindow(show, force); };
    hooks.stampAndRestart = [this](int i) { stampAndRestart(i); };
    hooks.setShellHook = [this](bool on) { if (parts_.setShellHook) parts_.setShellHook(on); };
    hooks.closeMainWindow = [this] { closeMainWindow(false); };
    hooks.deviceSetChanged = [this] { if (parts_.deviceSetChanged) parts_.deviceSetChanged(); };
    hooks.deviceKindsChanged = [this](int mask, bool refresh) {
        if (parts_.deviceKindsChanged) parts_.deviceKindsChanged(mask, refresh);
    };
    events_ = std::make_unique<vx::shell::DeviceEvents>(registry_, flags_, std::move(hooks));

    // Folders.
    std::vector<std::string> argv{"configurator"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    argStore_ = argv;
    configFolder_ = vx::shell::configFolder(args_, vx::shell::programFolder(),
                                            [](const char* n) { return std::getenv(n); });
    skinsFolder_ = QString::fromStdString(vx::shell::skinsFolder());
    for (size_t i = 0; i + 1 < args_.size(); ++i)
        if (args_[i] == "--skins-dir") {
            skinsFolder_ = QString::fromStdString(args_[i + 1]);
            if (!skinsFolder_.endsWith(u'/')) skinsFolder_ += u'/';
        }
    host_.configFolder = configFolder_;

    // Skinned menus, the language menu, the tray icon and its icons, the
    // button-function menu and the services; they fill parts_.
    shell_ = std::make_unique<ShellIntegration>(*this);

    if (!QApplication::closingDown()) started_ = runStartup();
    if (!started_) {
        flags_.terminating = true;
        return;
    }
    flags_.mainWindowReady = true;
}

bool MainWindow::runStartup() {
    switches_ = vx::shell::parseStartupSwitches(args_);
    flags_.showOnFirstArrival = !switches_.hide;
    flags_.demoMode = switches_.demo;
    flags_.betaMode = switches_.beta;
    flags_.deleteConfigOnExit = switches_.destroy && switches_.destroyDelete;

    lockPath_ = instanceLockPath(QString::fromStdString(configFolder_));
    if (!instance_.acquire(lockPath_)) {
        // Another instance runs: ask it to show itself or, with "Destroy",
        // to exit. It is reachable only once its start-up has succeeded.
        InstanceRequest r;
        r.lParam = ShellMessageKey;
        if (switches_.destroy) {
            r.message = WM_SHELL_CLOSE;
            r.wParam = switches_.destroyDelete ? ShellCodeDeleteConfig : ShellCodePlain;
            pid_t pid = 0;
            if (SingleInstance::send(instanceSocketName(), r, &pid) && pid > 0 && pid != getpid()) {
                if (vx::shell::orbWindowIsProcessExist(pid, kCloseWaitMs)) ::kill(pid, SIGKILL);
            }
        } else {
            r.message = WM_SHELL_SHOW;
            r.wParam = ShellCodePlain;
            SingleInstance::send(instanceSocketName(), r);
        }
        return false;
    }
    if (switches_.destroy) return false;

    QApplication::setApplicationName(QStringLiteral("Software Veltrax"));
    if (!initialise()) return false;

    if (parts_.updateTrayState) parts_.updateTrayState();
    if (!buildMainWindow()) {
        plainMessage(QStringLiteral("Application Init Fail!!"));
        return false;
    }
    setWindowTitle(QString::fromLatin1(kInstanceName));
    instance_.listen(instanceSocketName(), [this](const InstanceRequest& r) { onInstanceRequest(r); });
    return true;
}

bool MainWindow::initialise() {
    QDir().mkpath(QString::fromStdString(configFolder_));
    lightSync_ = vx::devices::loadLightSync(configFolder_);
    const int tag = vx::devices::readIniInt(configFolder_ + "config_main.ini", "Setting", "Language", -1, false);
    vx::lang::selectLanguageTables(vx::lang::systemLanguageId(), tag);

    // The HID controller: hardware, or the emulated devices with --emulate.
    std::vector<char*> argv;
    for (std::string& s : argStore_) argv.push_back(s.data());
    argv.push_back(nullptr);
    controller_ = vx::emu::createHidController(int(argStore_.size()), argv.data(),
                                               QString::fromStdString(configFolder_), nullptr);
    host_.controller = controller_.get();
    if (controller_) events_->connect(*controller_);

    std::string message;
    if (!registry_.build(host_, flags_.demoMode, &message)) {
        if (!message.empty()) plainMessage(QString::fromStdString(message));
        plainMessage(QStringLiteral("CreateClassDevice...Fail!!"));
        return false;
    }
    return true;
}

vx::emu::EmulatedSession* MainWindow::emulator() const {
    return controller_ ? vx::emu::emulatorOf(*controller_) : nullptr;
}

bool MainWindow::buildMainWindow() {
    if (!deviceMenu_) deviceMenu_ = new QMenu(this);
    skin_.reset();
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->freePages();

    skin_ = Skin::create(skinsFolder_, l(mw::kFile), this, image_,
                          [this](Skin* s, SkinButton* b) { onSkinClick(s, b); });
    if (!skin_) return false;
    resize(image_->size());
    QRect area;
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    skin_->placeWindow(area.left(), area.top(), area.right() + 1, area.bottom() + 1, true, rgb(255, 255, 255));

    if (SkinButton* pos = skin_->findButton(l(mw::kPagePos))) {
        const int left = pos->main.rect.left, top = pos->main.rect.top;
        skin_->setVisible(l(mw::kPagePos), false);
        for (int i = 0; i < registry_.count(); ++i) {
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
    for (const Style& s : styles) {
        SkinButton* b = skin_->findButton(l(s.name));
        if (!b) continue;
        Settings st{s.align, s.isStatic, s.wrap, s.fit, {}};
        skin_->setTextColors4(b, b->caption, st, s.size, s.n, s.o, s.d, s.x, s.bold ? vx::skin::kBold : 0);
    }
    skin_->makePictureFrame(l(mw::kDeviceImage), QString());
    deviceImageFile_.clear();

    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        pages << l(mw::kPages[i]);
        pageButtons_[size_t(i)] = skin_->findButton(pages.back());
    }
    skin_->setCheckButton(pages, 1, false);
    skin_->setVisible(pages, false);

    if (!profileMenu_) {
        profileMenu_ = new QMenu(this);
        for (int j = 0; j < vx::devices::Device::kProfileCount; ++j) {
            QAction* a = profileMenu_->addAction(QString());
            a->setData(j);
            connect(a, &QAction::triggered, this, [this, j] { selectProfileOn(j, -1); });
        }
    }
    registry_.currentDevice = 0;
    return true;
}

void MainWindow::postCreate() {
    if (!started_ || flags_.terminating || !flags_.mainWindowReady) return;
    applyLanguageTexts();
    vx::lang::selectInterfaceFont([this](const QString& face, int charset) {
        vx::skin::skinEnv().interfaceFontName = face;
        vx::skin::skinEnv().interfaceCharset = charset;
        if (skin_) skin_->setFont(face, charset, true);
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->setPageFont(face.toStdU16String(), charset);
    });
    if (shell_) shell_->postCreate();  // the tray menu is attached
    flags_.eventsEnabled = true;
    events_->hidCtrlDeviceChange();
    if (shell_) shell_->tray().setInputEnabled(true);
    timerActive_ = true;
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.start();
    if (parts_.startUpdateCheck) parts_.startUpdateCheck();
}

MainWindow::~MainWindow() {
    flags_.terminating = true;
    timerLightSync_.stop();
    if (parts_.setShellHook) parts_.setShellHook(false);
    if (parts_.removeKeyboardHook) parts_.removeKeyboardHook();
    skin_.reset();
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->freePages();
    if (flags_.deleteConfigOnExit) deleteConfiguration();
    registry_.clear();
    events_.reset();
    controller_.reset();
    shell_.reset();
    instance_.release();
}

vx::shell::ButtonFunctionMenu& MainWindow::buttonFunctionMenu() const { return shell_->buttonFunctionMenu(); }

vx::shell::ShellServices& MainWindow::services() const { return shell_->services(); }

void MainWindow::deleteConfiguration() {
    const QString folder = QString::fromStdString(configFolder_);
    for (const char* name : {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt", "macro.orb"})
        QFile::remove(folder + QLatin1String(name));
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->deleteConfigFiles();
    // The lock file lies in the folder only where no runtime folder exists.
    if (lockPath_.startsWith(folder)) QFile::remove(lockPath_);
    QDir().rmdir(folder);
}

// ---------------------------------------------------------------------------
// Messages and closing
// ---------------------------------------------------------------------------

void MainWindow::onInstanceRequest(const InstanceRequest& r) {
    postShellMessage(r.message, r.wParam, r.lParam);
}

void MainWindow::postShellMessage(uint32_t message, uint32_t wParam, uint64_t lParam) {
    QCoreApplication::postEvent(this, new ShellMessageEvent(message, wParam, lParam));
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == ShellMessageEvent::eventType()) {
        auto* m = static_cast<ShellMessageEvent*>(e);
        handleShellMessage(m->message, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(e);
}

void MainWindow::handleShellMessage(uint32_t message, uint32_t wParam, uint64_t lParam) {
    switch (message) {
    case WM_SHELL_CLOSE:
        if (lParam != ShellMessageKey || (wParam != ShellCodePlain && wParam != ShellCodeDeleteConfig)) return;
        flags_.deleteConfigOnExit = wParam == ShellCodeDeleteConfig;
        closeMainWindow(true);
        return;
    case WM_SHELL_SHOW:
        if (lParam != ShellMessageKey || wParam != ShellCodePlain) return;
        if (flags_.eventsEnabled && flags_.mainWindowReady) showMainWindow(true, false);
        return;
    case WM_SHELL_SELECT_PROFILE: {
        const int d = int((wParam >> 8) & 0xFF), p = int(wParam & 0xFF);
        if (lParam != appToken_ || d >= registry_.count() || p >= 5) return;
        selectProfileOn(p, d);
        if (auto* dev = registry_.deviceAt(d)) dev->applySettings(false);
        stampAndRestart(d);
        return;
    }
    case WM_SHELL_RUN_ACTION:
        if (lParam != appToken_) return;
        runAction(wParam);
        return;
    case WM_SKIN_MOVED:
        if (lParam != ShellMessageKey || wParam != ShellCodePlain) return;
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->onWindowMoved();
        return;
    default:
        return;
    }
}

void MainWindow::runAction(uint32_t wParam) {
    const int d = int((wParam >> 8) & 0xFF);
    const uint8_t c = uint8_t(wParam & 0xFF);
    Device* dev = registry_.deviceAt(d);
    if (!dev || !(c & 0x80) || (c >= 0xF0 && c <= 0xF3)) return;
    const int slot = c & 0x3F;
    uint8_t slotByte = 0;
    if (c & 0x40) {
        const QString text = fromBuffer(dev->sendString(slot, &slotByte), Device::kPathUnits);
        if (!text.isEmpty() && parts_.typeText) parts_.typeText(text);
    } else {
        const QString path = fromBuffer(dev->launchPath(slot, &slotByte), Device::kPathUnits);
        if (path.isEmpty()) return;
        if (parts_.openPath)
            parts_.openPath(path);
        else
            launchPath(path);
    }
}

void MainWindow::closeMainWindow(bool exiting) {
    if (parts_.removeKeyboardHook) parts_.removeKeyboardHook();
    for (QWidget* w : {static_cast<QWidget*>(macroDialog), static_cast<QWidget*>(messageBox), textEditor, updateWindow})
        if (w && w->isVisible()) w->close();
    hide();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->onWindowClosed(exiting);
    if (parts_.windowClosed) parts_.windowClosed(exiting);
    if (exiting) {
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

int MainWindow::showSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                               const QString& detail) {
    if (!messageBox) return 2;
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

QPoint MainWindow::belowElement(SkinButton* b) const {
    if (!b) return mapToGlobal(QPoint(0, 0));
    return image_->mapToGlobal(QPoint(b->main.rect.left, b->main.rect.bottom));
}

QString MainWindow::webAddress() const {
    bool found = false;
    const std::string url = vx::devices::readIniText(configFolder_ + "config_main.ini", "Setting", "Web", &found);
    return found && !url.empty() ? QString::fromStdString(url) : QStringLiteral("https://www.veltrax.example/");
}

void MainWindow::onSkinClick(Skin*, SkinButton* button) {
    if (!button) return;
    int index = -1;
    for (int i = 0; i < int(std::size(mw::kClickKeys)); ++i)
        if (button->name == QLatin1String(mw::kClickKeys[i])) index = i;
    Device* cur = registry_.currentDeviceObject();
    switch (index) {
    case 0: showMinimized(); return;
    case 1: closeMainWindow(false); return;
    case 2:
    case 3:
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->applySettings(true);
        stampAndRestart(-1);
        if (index == 2) closeMainWindow(false);
        return;
    case 4: closeMainWindow(false); return;
    case 5:
    case 6: {
        const QUrl url(webAddress());
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
        return;
    }
    case 7: return;
    case 8:
        if (parts_.languageMenu) parts_.languageMenu(belowElement(button));
        if (skin_) skin_->resetPointer();
        return;
    case 9: previousDevice(); return;
    case 10: nextDevice(); return;
    case 11: profileMenuPopup(button); return;
    case 12:
        if (parts_.manageProfiles) parts_.manageProfiles();
        return;
    case 13:
        if (parts_.openUpdateWindow) parts_.openUpdateWindow();
        return;
    case 14: deviceMenuPopup(button); return;
    case 15:
        if (showSkinnedMessage(l(vx::skin::names::message::kFile), vx::lang::text(kRowResetQuestion),
                               vx::lang::text(kRowResetDefault), vx::lang::text(kRowResetDetail)) == 1) {
            if ((cur = registry_.currentDeviceObject())) cur->resetToDefaults();
            refreshProfileCaptions();
        }
        return;
    case 16:
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->onWindowClosed(false);
        selectDevice(registry_.currentDevice, true, true);
        return;
    case 17:
        if (cur) importProfile(cur->currentProfile);
        return;
    case 18:
        if (cur) exportProfile(cur->currentProfile);
        return;
    case 19:
        if (!cur || !cur->model().supportsLightSync) return;
        if (parts_.runLightSyncEditor) {
            vx::devices::LightSyncRecord working = lightSync_;
            if (parts_.runLightSyncEditor(working) == 1) {
                lightSync_ = working;
                vx::devices::saveLightSync(configFolder_, lightSync_);
                for (int i = 0; i < registry_.count(); ++i) {
                    auto* d = registry_.deviceAt(i);
                    if (!d || !d->isAvailable(false) || !d->model().supportsLightSync) continue;
                    const bool takesPart =
                        (vx::devices::DeviceKinds(d->model().kind).toInt() & lightSync_.kindMask.get()) != 0;
                    if (takesPart)
                        d->applySyncEffect(&lightSync_, {.commit = true});
                    else
                        d->applySyncEffect(nullptr, {});
                }
            }
        }
        stampAndRestart(-1);
        return;
    default:
        break;
    }
    for (int i = 0; i < 4; ++i)
        if (button->name == QLatin1String(mw::kPages[i])) selectPage(i);
}

void MainWindow::deviceMenuPopup(SkinButton* under) {
    deviceMenu_->clear();
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (!d || !d->isAvailable(true)) continue;
        QAction* a = deviceMenu_->addAction(vx::shell::escapeMenuCaption(productName(*d)));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] {
            if (!selectDevice(i, false, true)) nextDevice();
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

bool MainWindow::selectDevice(int index, bool force, bool withHint) { return events_->selectDevice(index, force, withHint); }
void MainWindow::nextDevice() { events_->nextDevice(); }
void MainWindow::previousDevice() { events_->previousDevice(); }

void MainWindow::onDeviceSelected(int index, bool changed, bool withHint) {
    if (changed) updatePageButtons();
    refreshProfileCaptions();
    updateDeviceCaptions();
    Device* d = registry_.deviceAt(index);
    if (!d) return;
    if (changed) selectPage(d->currentPage);
    if (withHint && !flags_.firmwareUpdateInProgress && isVisible() && isActiveWindow() && d->isConnected() &&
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
    if (d) n = std::min(int(d->pageTable().size()), 4);
    for (int i = 0; i < 4; ++i) {
        SkinButton* b = pageButtons_[size_t(i)];
        if (!b) continue;
        if (i < n) {
            b->name = l(mw::kPages[i]);
            b->setVisibleFlag(true);
        } else {
            b->name = vx::shell::formatText(QStringLiteral("[Orb-Remove-Page-%d]"), i);
        }
        b->layoutCaption(vx::lang::text(d ? d->pageTabText(i) : -1));
    }
    skin_->redrawAll();
}

void MainWindow::selectPage(int index) {
    if (parts_.hideOverlayControls) parts_.hideOverlayControls();
    Device* d = registry_.currentDeviceObject();
    if (!d) return;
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
    QString fw = QStringLiteral("---");
    int available = 0;
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (!d || !d->isAvailable(true)) continue;
        ++available;
        if (i != registry_.currentDevice) continue;
        if (d->firmwareVersion >= 0) fw = vx::shell::versionDigits(uint16_t(d->firmwareVersion));
        if (!d->isConnected() && !flags_.firmwareUpdateInProgress) fw = QStringLiteral("(Virtual Device)");
    }
    Device* cur = registry_.currentDeviceObject();
    const QString product = cur ? productName(*cur) : QString();
    setCaption(mw::kPageCaption, vx::lang::text(cur ? cur->pageCaptionText(cur->currentPage) : -1));
    setCaption(mw::kDeviceCaption1, product);
    setCaption(mw::kDeviceCaption, product);
    setCaption(mw::kDeviceSelectPopup, product);
    setCaption(mw::kSwFwVersion,
               vx::shell::formatText(QStringLiteral("%s: %s\nFW: %s"),
                                     flags_.demoMode ? QStringLiteral("DEMO-SW") : QStringLiteral("SW"),
                                     vx::shell::fileVersionText(), fw));
    setCaption(mw::kHwVersion, vx::shell::formatText(QStringLiteral("FW: %s"), fw));
    const bool several = available > 1;
    skin_->setEnabled(QStringList{l(mw::kNextDevicePage), l(mw::kPrevDevicePage), l(mw::kDeviceSelectPopup)},
                      several);
    skin_->setEnabled(l(mw::kLightSync), cur && cur->model().supportsLightSync);
    skin_->setEnabled(l(mw::kUpdateTool), cur && cur->isConnected());
    if (cur) {
        const QString file = QString::fromUtf8(cur->model().imageFile);
        if (file != deviceImageFile_) {
            deviceImageFile_ = file;
            skin_->showPicture(l(mw::kDeviceImage), skinsFolder_, file);
        }
    }
}

void MainWindow::showMainWindow(bool show, bool force) {
    if (!show) show = isVisible();
    if (skin_) skin_->resetPointer();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->resetPagePointerState();
    if (!events_->anyAvailable(false)) return;
    bool wasVisible = true;
    if (force || !isVisible()) {
        for (int i = 0; i < registry_.count(); ++i)
            if (auto* d = registry_.deviceAt(i)) d->onWindowShown(show);
        if (selectDevice(registry_.currentDevice, true, true)) {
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
            for (int k = 0; k < 100 && !flags_.terminating; ++k) {
                if (isActiveWindow()) break;
                vx::shell::pumpMessages(10);
                if (!events_->anyAvailable(false)) return;
            }
            selectDevice(registry_.currentDevice, false, true);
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
        setCaption(mw::kSwVersion,
                   vx::shell::formatText(QStringLiteral("%s\n%s"),
                                         flags_.demoMode ? QStringLiteral("DEMO") : QString(),
                                         vx::shell::fileVersionText()));
        setCaption(mw::kWeb, webAddress());
        skin_->setHint(l(mw::kUpdateTool), vx::lang::text(kRowUpdateToolHint));
        Device* d = registry_.currentDeviceObject();
        for (int i = 0; i < 4; ++i)
            if (SkinButton* b = pageButtons_[size_t(i)]) b->layoutCaption(vx::lang::text(d ? d->pageTabText(i) : -1));
        updateDeviceCaptions();
    }
    refreshProfileCaptions();
    for (int i = 0; i < registry_.count(); ++i)
        if (auto* d = registry_.deviceAt(i)) d->applyLanguage();
}

// ---------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------

void MainWindow::refreshProfileCaptions() {
    Device* d = registry_.currentDeviceObject();
    const int current = d ? d->currentProfile : -1;
    if (profileMenu_) {
        const QList<QAction*> items = profileMenu_->actions();
        profileMenu_->setDefaultAction(nullptr);
        for (int j = 0; j < items.size(); ++j) {
            items[j]->setText(vx::shell::escapeMenuCaption(vx::lang::text(kRowProfile) + QString::number(j + 1)));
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
    return QStringLiteral("%1 (*%2)").arg(QString::fromUtf8(d.model().profileFileCaption), ext);
}

bool freeForAll(const vx::shell::DeviceRegistry& reg, const std::string& path) {
    for (int i = 0; i < reg.count(); ++i)
        if (auto* d = reg.deviceAt(i); d && !d->isFreeProfileFileName(path)) return false;
    return true;
}

QString defaultChooseFile(QWidget* parent, const QString& folder, const QString& filter, const QString& suffix,
                          const QString& proposed, bool save) {
    QFileDialog dialog(parent);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix.startsWith(u'.') ? suffix.mid(1) : suffix);
    dialog.setDirectory(folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void MainWindow::exportProfile(int profile) {
    Device* d = registry_.currentDeviceObject();
    if (!d) return;
    const QString ext = QString::fromUtf8(d->model().profileFileExtension);
    const QString name = fromBuffer(d->profileName(profile, nullptr), 21);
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
    if (d->transferProfileFile(vx::devices::ProfileTransfer::Import, profile, path.toStdU16String())) selectProfileOn(-1, -1);
}

// ---------------------------------------------------------------------------
// Lighting stamp timer
// ---------------------------------------------------------------------------

void MainWindow::stampAndRestart(int index) {
    Device* only = registry_.deviceAt(index);
    for (int i = 0; i < registry_.count(); ++i) {
        Device* d = registry_.deviceAt(i);
        if (d && (!only || d == only)) d->sendHostStamp();
    }
    timerLightSync_.setInterval(kStampIntervalMs);
    if (timerActive_) timerLightSync_.start();
}

int MainWindow::presentKinds() const { return events_->presentKinds(); }

void MainWindow::lightSyncTick() {
    if (flags_.terminating || !timerActive_) return;
    const bool uiDisabled = parts_.userInterfaceEnabled && !parts_.userInterfaceEnabled();
    if (flags_.firmwareUpdateInProgress || uiDisabled || vx::skin::skinEnv().skinHandlerDepth > 0) {
        timerLightSync_.setInterval(kStampPostponedMs);
        timerLightSync_.start();
        return;
    }
    stampAndRestart(-1);
}

}  // namespace vx::app
