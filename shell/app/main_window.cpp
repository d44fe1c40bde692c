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

using vx::devices::TClassDevice;
using vx::skin::Rgb;
using vx::skin::TSkin;
using vx::skin::TSkinButton;
namespace mw = vx::skin::names::main_window;

QEvent::Type ShellMessageEvent::EventType() {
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

QString L(const char* s) { return QString::fromLatin1(s); }

QString FromBuffer(const char16_t* buf, int units) {
    if (!buf) return {};
    int n = 0;
    while (n < units && buf[n]) ++n;
    return QString::fromUtf16(buf, n);
}

QString ProductName(const TClassDevice& d) {
    std::u16string name;
    d.GetProductName(name);
    return QString::fromStdU16String(name);
}

// A plain message box for the start-up failures; on a display-less platform
// only the error stream gets it.
void PlainMessage(const QString& text) {
    std::fprintf(stderr, "configurator: %s\n", qPrintable(text));
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QString(), text);
}

}  // namespace

bool LaunchPath(const QString& path) {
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

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), args_(args) {
    setObjectName(QStringLiteral("TForm1"));
    setAttribute(Qt::WA_QuitOnClose, false);
    appToken_ = (uint64_t(QRandomGenerator::system()->generate()) << 1) | 1u;
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.callOnTimeout(this, [this] { LightSyncTick(); });
    image_ = new vx::skin::TSkinImage(this);
    image_->move(0, 0);

    host_.isTerminating = [this] { return flags_.Terminating; };
    host_.isFirmwareUpdateRunning = [this](const TClassDevice&) { return flags_.FirmwareUpdateInProgress; };
    host_.postRunAction = [this](uint8_t code) {
        PostShellMessage(WM_SHELL_RUN_ACTION, (uint32_t(registry_.CurrentDevice & 0xFF) << 8) | code, appToken_);
    };

    vx::shell::DeviceEventHooks hooks;
    hooks.deviceSelected = [this](int i, bool changed, bool withHint) { OnDeviceSelected(i, changed, withHint); };
    hooks.updateTrayState = [this] { if (parts_.updateTrayState) parts_.updateTrayState(); };
    hooks.updateDeviceCaptions = [this] { UpdateDeviceCaptions(); };
    hooks.showMainWindow = [this](bool show, bool force) { ShowMainWindow(show, force); };
    hooks.stampAndRestart = [this](int i) { StampAndRestart(i); };
    hooks.setShellHook = [this](bool on) { if (parts_.setShellHook) parts_.setShellHook(on); };
    hooks.closeMainWindow = [this] { CloseMainWindow(false); };
    hooks.deviceSetChanged = [this] { if (parts_.deviceSetChanged) parts_.deviceSetChanged(); };
    hooks.deviceKindsChanged = [this](int mask, bool refresh) {
        if (parts_.deviceKindsChanged) parts_.deviceKindsChanged(mask, refresh);
    };
    events_ = std::make_unique<vx::shell::DeviceEvents>(registry_, flags_, std::move(hooks));

    // Folders.
    std::vector<std::string> argv{"configurator"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    argStore_ = argv;
    configFolder_ = vx::shell::ConfigFolder(args_, vx::shell::ProgramFolder(),
                                            [](const char* n) { return std::getenv(n); });
    skinsFolder_ = QString::fromStdString(vx::shell::SkinsFolder());
    for (size_t i = 0; i + 1 < args_.size(); ++i)
        if (args_[i] == "--skins-dir") {
            skinsFolder_ = QString::fromStdString(args_[i + 1]);
            if (!skinsFolder_.endsWith(u'/')) skinsFolder_ += u'/';
        }
    host_.configFolder = configFolder_;

    // Skinned menus, the language menu, the tray icon and its icons, the
    // button-function menu and the services; they fill parts_.
    shell_ = std::make_unique<TShellIntegration>(*this);

    if (!QApplication::closingDown()) started_ = RunStartup();
    if (!started_) {
        flags_.Terminating = true;
        return;
    }
    flags_.MainWindowReady = true;
}

bool TForm1::RunStartup() {
    switches_ = vx::shell::ParseStartupSwitches(args_);
    flags_.ShowOnFirstArrival = !switches_.Hide;
    flags_.DemoMode = switches_.Demo;
    flags_.BetaMode = switches_.Beta;
    flags_.DeleteConfigOnExit = switches_.Destroy && switches_.DestroyDelete;

    lockPath_ = InstanceLockPath(QString::fromStdString(configFolder_));
    if (!instance_.Acquire(lockPath_)) {
        // Another instance runs: ask it to show itself or, with "Destroy",
        // to exit. It is reachable only once its start-up has succeeded.
        InstanceRequest r;
        r.lParam = ShellMessageKey;
        if (switches_.Destroy) {
            r.message = WM_SHELL_CLOSE;
            r.wParam = switches_.DestroyDelete ? ShellCodeDeleteConfig : ShellCodePlain;
            pid_t pid = 0;
            if (SingleInstance::Send(InstanceSocketName(), r, &pid) && pid > 0 && pid != getpid()) {
                if (vx::shell::OrbWindow_IsProcessExist(pid, kCloseWaitMs)) ::kill(pid, SIGKILL);
            }
        } else {
            r.message = WM_SHELL_SHOW;
            r.wParam = ShellCodePlain;
            SingleInstance::Send(InstanceSocketName(), r);
        }
        return false;
    }
    if (switches_.Destroy) return false;

    QApplication::setApplicationName(QStringLiteral("Software Veltrax"));
    if (!Initialise()) return false;

    if (parts_.updateTrayState) parts_.updateTrayState();
    if (!BuildMainWindow()) {
        PlainMessage(QStringLiteral("Application Init Fail!!"));
        return false;
    }
    setWindowTitle(QString::fromLatin1(kInstanceName));
    instance_.Listen(InstanceSocketName(), [this](const InstanceRequest& r) { OnInstanceRequest(r); });
    return true;
}

bool TForm1::Initialise() {
    QDir().mkpath(QString::fromStdString(configFolder_));
    lightSync_ = vx::devices::LoadLightSync(configFolder_);
    const int tag = vx::devices::ReadIniInt(configFolder_ + "config_main.ini", "Setting", "Language", -1, false);
    vx::lang::SelectLanguageTables(vx::lang::SystemLanguageId(), tag);

    // The HID controller: hardware, or the emulated devices with --emulate.
    std::vector<char*> argv;
    for (std::string& s : argStore_) argv.push_back(s.data());
    argv.push_back(nullptr);
    controller_ = vx::emu::CreateHidController(int(argStore_.size()), argv.data(),
                                               QString::fromStdString(configFolder_), nullptr);
    host_.controller = controller_.get();
    if (controller_) events_->Connect(*controller_);

    std::string message;
    if (!registry_.Build(host_, flags_.DemoMode, &message)) {
        if (!message.empty()) PlainMessage(QString::fromStdString(message));
        PlainMessage(QStringLiteral("CreateClassDevice...Fail!!"));
        return false;
    }
    return true;
}

vx::emu::EmulatedSession* TForm1::Emulator() const {
    return controller_ ? vx::emu::EmulatorOf(*controller_) : nullptr;
}

bool TForm1::BuildMainWindow() {
    if (!deviceMenu_) deviceMenu_ = new QMenu(this);
    skin_.reset();
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->FreePages();

    skin_ = TSkin::Create(skinsFolder_, L(mw::kFile), this, image_,
                          [this](TSkin* s, TSkinButton* b) { OnSkinClick(s, b); });
    if (!skin_) return false;
    resize(image_->size());
    QRect area;
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    skin_->PlaceWindow(area.left(), area.top(), area.right() + 1, area.bottom() + 1, true, Rgb(255, 255, 255));

    if (TSkinButton* pos = skin_->FindButton(L(mw::kPagePos))) {
        const int left = pos->Main.Rect.left, top = pos->Main.Rect.top;
        skin_->SetVisible(L(mw::kPagePos), false);
        for (int i = 0; i < registry_.Count(); ++i) {
            QCoreApplication::processEvents();
            TClassDevice* d = registry_.DeviceAt(i);
            if (!d || !d->CreatePages(skinsFolder_.toStdString(), this, left, top)) return false;
        }
    }

    // Text styles.
    using Settings = TSkin::TextSettings;
    const auto grey = Rgb(128, 128, 128), light = Rgb(192, 192, 192), green = Rgb(0, 255, 0),
               black = Rgb(0, 0, 0), dark = Rgb(75, 75, 75), white = Rgb(255, 255, 255);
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
        TSkinButton* b = skin_->FindButton(L(s.name));
        if (!b) continue;
        Settings st{s.align, s.isStatic, s.wrap, s.fit, {}};
        skin_->SetTextColors4(b, b->Caption, st, s.size, s.n, s.o, s.d, s.x, s.bold ? vx::skin::kBold : 0);
    }
    skin_->MakePictureFrame(L(mw::kDeviceImage), QString());
    deviceImageFile_.clear();

    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        pages << L(mw::kPages[i]);
        pageButtons_[size_t(i)] = skin_->FindButton(pages.back());
    }
    skin_->SetCheckButton(pages, 1, false);
    skin_->SetVisible(pages, false);

    if (!profileMenu_) {
        profileMenu_ = new QMenu(this);
        for (int j = 0; j < vx::devices::TClassDevice::kProfileCount; ++j) {
            QAction* a = profileMenu_->addAction(QString());
            a->setData(j);
            connect(a, &QAction::triggered, this, [this, j] { SelectProfileOn(j, -1); });
        }
    }
    registry_.CurrentDevice = 0;
    return true;
}

void TForm1::PostCreate() {
    if (!started_ || flags_.Terminating || !flags_.MainWindowReady) return;
    ApplyLanguageTexts();
    vx::lang::SelectInterfaceFont([this](const QString& face, int charset) {
        vx::skin::SkinEnv().InterfaceFontName = face;
        vx::skin::SkinEnv().InterfaceCharset = charset;
        if (skin_) skin_->SetFont(face, charset, true);
        for (int i = 0; i < registry_.Count(); ++i)
            if (auto* d = registry_.DeviceAt(i)) d->SetPageFont(face.toStdU16String(), charset);
    });
    if (shell_) shell_->PostCreate();  // the tray menu is attached
    flags_.EventsEnabled = true;
    events_->HidCtrlDeviceChange();
    if (shell_) shell_->Tray().SetInputEnabled(true);
    timerActive_ = true;
    timerLightSync_.setInterval(kStampIntervalMs);
    timerLightSync_.start();
    if (parts_.startUpdateCheck) parts_.startUpdateCheck();
}

TForm1::~TForm1() {
    flags_.Terminating = true;
    timerLightSync_.stop();
    if (parts_.setShellHook) parts_.setShellHook(false);
    if (parts_.removeKeyboardHook) parts_.removeKeyboardHook();
    skin_.reset();
    pageButtons_.fill(nullptr);
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->FreePages();
    if (flags_.DeleteConfigOnExit) DeleteConfiguration();
    registry_.Clear();
    events_.reset();
    controller_.reset();
    shell_.reset();
    instance_.Release();
}

vx::shell::TButtonFunctionMenu& TForm1::ButtonFunctionMenu() const { return shell_->ButtonFunctionMenu(); }

vx::shell::TShellServices& TForm1::Services() const { return shell_->Services(); }

void TForm1::DeleteConfiguration() {
    const QString folder = QString::fromStdString(configFolder_);
    for (const char* name : {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt", "macro.orb"})
        QFile::remove(folder + QLatin1String(name));
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->DeleteConfigFiles();
    // The lock file lies in the folder only where no runtime folder exists.
    if (lockPath_.startsWith(folder)) QFile::remove(lockPath_);
    QDir().rmdir(folder);
}

// ---------------------------------------------------------------------------
// Messages and closing
// ---------------------------------------------------------------------------

void TForm1::OnInstanceRequest(const InstanceRequest& r) {
    PostShellMessage(r.message, r.wParam, r.lParam);
}

void TForm1::PostShellMessage(uint32_t message, uint32_t wParam, uint64_t lParam) {
    QCoreApplication::postEvent(this, new ShellMessageEvent(message, wParam, lParam));
}

bool TForm1::event(QEvent* e) {
    if (e->type() == ShellMessageEvent::EventType()) {
        auto* m = static_cast<ShellMessageEvent*>(e);
        HandleShellMessage(m->Message, m->WParam, m->LParam);
        return true;
    }
    return QWidget::event(e);
}

void TForm1::HandleShellMessage(uint32_t message, uint32_t wParam, uint64_t lParam) {
    switch (message) {
    case WM_SHELL_CLOSE:
        if (lParam != ShellMessageKey || (wParam != ShellCodePlain && wParam != ShellCodeDeleteConfig)) return;
        flags_.DeleteConfigOnExit = wParam == ShellCodeDeleteConfig;
        CloseMainWindow(true);
        return;
    case WM_SHELL_SHOW:
        if (lParam != ShellMessageKey || wParam != ShellCodePlain) return;
        if (flags_.EventsEnabled && flags_.MainWindowReady) ShowMainWindow(true, false);
        return;
    case WM_SHELL_SELECT_PROFILE: {
        const int d = int((wParam >> 8) & 0xFF), p = int(wParam & 0xFF);
        if (lParam != appToken_ || d >= registry_.Count() || p >= 5) return;
        SelectProfileOn(p, d);
        if (auto* dev = registry_.DeviceAt(d)) dev->ApplySettings(false);
        StampAndRestart(d);
        return;
    }
    case WM_SHELL_RUN_ACTION:
        if (lParam != appToken_) return;
        RunAction(wParam);
        return;
    case WM_SKIN_MOVED:
        if (lParam != ShellMessageKey || wParam != ShellCodePlain) return;
        for (int i = 0; i < registry_.Count(); ++i)
            if (auto* d = registry_.DeviceAt(i)) d->OnWindowMoved();
        return;
    default:
        return;
    }
}

void TForm1::RunAction(uint32_t wParam) {
    const int d = int((wParam >> 8) & 0xFF);
    const uint8_t c = uint8_t(wParam & 0xFF);
    TClassDevice* dev = registry_.DeviceAt(d);
    if (!dev || !(c & 0x80) || (c >= 0xF0 && c <= 0xF3)) return;
    const int slot = c & 0x3F;
    uint8_t slotByte = 0;
    if (c & 0x40) {
        const QString text = FromBuffer(dev->GetSendString(slot, &slotByte), TClassDevice::kPathUnits);
        if (!text.isEmpty() && parts_.typeText) parts_.typeText(text);
    } else {
        const QString path = FromBuffer(dev->GetLaunchPath(slot, &slotByte), TClassDevice::kPathUnits);
        if (path.isEmpty()) return;
        if (parts_.openPath)
            parts_.openPath(path);
        else
            LaunchPath(path);
    }
}

void TForm1::CloseMainWindow(bool exiting) {
    if (parts_.removeKeyboardHook) parts_.removeKeyboardHook();
    for (QWidget* w : {static_cast<QWidget*>(FormSetup), static_cast<QWidget*>(FormHint), FormEdit, FormUpdate})
        if (w && w->isVisible()) w->close();
    hide();
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->OnWindowClosed(exiting);
    if (parts_.windowClosed) parts_.windowClosed(exiting);
    if (exiting) {
        flags_.Terminating = true;
        timerLightSync_.stop();
        // exit(), not quit(): quit() first asks every window to close, and
        // a window that hides itself to the tray instead would cancel it.
        QCoreApplication::exit(0);
    }
}

void TForm1::closeEvent(QCloseEvent* e) {
    // Closing the window only hides it to the tray; the tray's "Exit" ends
    // the program through CloseMainWindow(true).
    e->ignore();
    if (!flags_.Terminating) CloseMainWindow(false);
}

int TForm1::ShowSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                               const QString& detail) {
    if (!FormHint) return 2;
    FormHint->SetSkinsFolder(skinsFolder_);
    FormHint->SetPlaceOver(this);
    return FormHint->ShowSkinnedMessage(skinFile, message, title, detail);
}

// ---------------------------------------------------------------------------
// Clicks
// ---------------------------------------------------------------------------

void TForm1::ClickElement(const QString& name) {
    if (skin_) skin_->InvokeClick(name);
}

QPoint TForm1::BelowElement(TSkinButton* b) const {
    if (!b) return mapToGlobal(QPoint(0, 0));
    return image_->mapToGlobal(QPoint(b->Main.Rect.left, b->Main.Rect.bottom));
}

QString TForm1::WebAddress() const {
    bool found = false;
    const std::string url = vx::devices::ReadIniText(configFolder_ + "config_main.ini", "Setting", "Web", &found);
    return found && !url.empty() ? QString::fromStdString(url) : QStringLiteral("https://www.veltrax.example/");
}

void TForm1::OnSkinClick(TSkin*, TSkinButton* button) {
    if (!button) return;
    int index = -1;
    for (int i = 0; i < int(std::size(mw::kClickKeys)); ++i)
        if (button->Name == QLatin1String(mw::kClickKeys[i])) index = i;
    TClassDevice* cur = registry_.CurrentDeviceObject();
    switch (index) {
    case 0: showMinimized(); return;
    case 1: CloseMainWindow(false); return;
    case 2:
    case 3:
        for (int i = 0; i < registry_.Count(); ++i)
            if (auto* d = registry_.DeviceAt(i)) d->ApplySettings(true);
        StampAndRestart(-1);
        if (index == 2) CloseMainWindow(false);
        return;
    case 4: CloseMainWindow(false); return;
    case 5:
    case 6: {
        const QUrl url(WebAddress());
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
        return;
    }
    case 7: return;
    case 8:
        if (parts_.languageMenu) parts_.languageMenu(BelowElement(button));
        if (skin_) skin_->ResetPointer();
        return;
    case 9: PreviousDevice(); return;
    case 10: NextDevice(); return;
    case 11: ProfileMenuPopup(button); return;
    case 12:
        if (parts_.manageProfiles) parts_.manageProfiles();
        return;
    case 13:
        if (parts_.openUpdateWindow) parts_.openUpdateWindow();
        return;
    case 14: DeviceMenuPopup(button); return;
    case 15:
        if (ShowSkinnedMessage(L(vx::skin::names::message::kFile), vx::lang::Text(kRowResetQuestion),
                               vx::lang::Text(kRowResetDefault), vx::lang::Text(kRowResetDetail)) == 1) {
            if ((cur = registry_.CurrentDeviceObject())) cur->ResetToDefaults();
            RefreshProfileCaptions();
        }
        return;
    case 16:
        for (int i = 0; i < registry_.Count(); ++i)
            if (auto* d = registry_.DeviceAt(i)) d->OnWindowClosed(false);
        SelectDevice(registry_.CurrentDevice, true, true);
        return;
    case 17:
        if (cur) ImportProfile(cur->CurrentProfile);
        return;
    case 18:
        if (cur) ExportProfile(cur->CurrentProfile);
        return;
    case 19:
        if (!cur || !cur->SupportsLightSync()) return;
        if (parts_.runLightSyncEditor) {
            vx::devices::LightSyncRecord working = lightSync_;
            if (parts_.runLightSyncEditor(working) == 1) {
                lightSync_ = working;
                vx::devices::SaveLightSync(configFolder_, lightSync_);
                for (int i = 0; i < registry_.Count(); ++i) {
                    auto* d = registry_.DeviceAt(i);
                    if (!d || !d->IsAvailable(false) || !d->SupportsLightSync()) continue;
                    const bool takesPart = (uint32_t(d->GetDeviceKindMask()) & lightSync_.kindMask.get()) != 0;
                    if (takesPart)
                        d->ApplySyncEffect(&lightSync_, true, false);
                    else
                        d->ApplySyncEffect(nullptr, false, false);
                }
            }
        }
        StampAndRestart(-1);
        return;
    default:
        break;
    }
    for (int i = 0; i < 4; ++i)
        if (button->Name == QLatin1String(mw::kPages[i])) SelectPage(i);
}

void TForm1::DeviceMenuPopup(TSkinButton* under) {
    deviceMenu_->clear();
    for (int i = 0; i < registry_.Count(); ++i) {
        TClassDevice* d = registry_.DeviceAt(i);
        if (!d || !d->IsAvailable(true)) continue;
        QAction* a = deviceMenu_->addAction(vx::shell::EscapeMenuCaption(ProductName(*d)));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] {
            if (!SelectDevice(i, false, true)) NextDevice();
        });
    }
    // The skinned menu is as wide as the element it drops from.
    if (under) vx::skin::SetMenuMinimumWidth(under->Main.Rect.right - under->Main.Rect.left);
    deviceMenu_->popup(BelowElement(under));
}

void TForm1::ProfileMenuPopup(TSkinButton* under) {
    RefreshProfileCaptions();
    // The skinned menu is as wide as the element it drops from.
    if (under) vx::skin::SetMenuMinimumWidth(under->Main.Rect.right - under->Main.Rect.left);
    profileMenu_->popup(BelowElement(under));
}

// ---------------------------------------------------------------------------
// Devices, pages, captions
// ---------------------------------------------------------------------------

bool TForm1::SelectDevice(int index, bool force, bool withHint) { return events_->SelectDevice(index, force, withHint); }
void TForm1::NextDevice() { events_->NextDevice(); }
void TForm1::PreviousDevice() { events_->PreviousDevice(); }

void TForm1::OnDeviceSelected(int index, bool changed, bool withHint) {
    if (changed) UpdatePageButtons();
    RefreshProfileCaptions();
    UpdateDeviceCaptions();
    TClassDevice* d = registry_.DeviceAt(index);
    if (!d) return;
    if (changed) SelectPage(d->CurrentPage);
    if (withHint && !flags_.FirmwareUpdateInProgress && isVisible() && isActiveWindow() && d->IsConnected() &&
        !d->FirmwareSupported)
        ShowSkinnedMessage(L(vx::skin::names::message_hint::kFile), vx::lang::Text(kRowUnsupportedFirmware),
                           ProductName(*d), QString());
}

void TForm1::UpdatePageButtons() {
    if (!skin_) return;
    TClassDevice* d = registry_.CurrentDeviceObject();
    for (TSkinButton* b : pageButtons_)
        if (b) b->SetVisibleFlag(false);
    int n = 0;
    if (d) {
        const vx::devices::PageTableEntry* table = nullptr;
        n = std::min(d->GetPageTable(&table), 4);
    }
    for (int i = 0; i < 4; ++i) {
        TSkinButton* b = pageButtons_[size_t(i)];
        if (!b) continue;
        if (i < n) {
            b->Name = L(mw::kPages[i]);
            b->SetVisibleFlag(true);
        } else {
            b->Name = vx::shell::FormatText(QStringLiteral("[Orb-Remove-Page-%d]"), i);
        }
        b->LayoutCaption(vx::lang::Text(d ? d->PageTabText(i) : -1));
    }
    skin_->RedrawAll();
}

void TForm1::SelectPage(int index) {
    if (parts_.hideOverlayControls) parts_.hideOverlayControls();
    TClassDevice* d = registry_.CurrentDeviceObject();
    if (!d) return;
    if (index < 0) index = d->RequestedPage >= 0 ? d->RequestedPage : d->CurrentPage;
    if (!skin_ || index < 0 || index > 3) return;
    d->ShowPage(index);
    const QString name = L(mw::kPages[index]);
    if (!skin_->IsChecked(name)) skin_->SetChecked(name, true);
    SetCaption(mw::kPageCaption, vx::lang::Text(d->PageCaptionText(index)));
}

void TForm1::SetCaption(const char* element, const QString& text) {
    if (!skin_) return;
    if (TSkinButton* b = skin_->FindButton(L(element))) b->LayoutCaption(text);
}

void TForm1::UpdateDeviceCaptions() {
    if (!skin_) return;
    QString fw = QStringLiteral("---");
    int available = 0;
    for (int i = 0; i < registry_.Count(); ++i) {
        TClassDevice* d = registry_.DeviceAt(i);
        if (!d || !d->IsAvailable(true)) continue;
        ++available;
        if (i != registry_.CurrentDevice) continue;
        if (d->FirmwareVersion >= 0) fw = vx::shell::VersionDigits(uint16_t(d->FirmwareVersion));
        if (!d->IsConnected() && !flags_.FirmwareUpdateInProgress) fw = QStringLiteral("(Virtual Device)");
    }
    TClassDevice* cur = registry_.CurrentDeviceObject();
    const QString product = cur ? ProductName(*cur) : QString();
    SetCaption(mw::kPageCaption, vx::lang::Text(cur ? cur->PageCaptionText(cur->CurrentPage) : -1));
    SetCaption(mw::kDeviceCaption1, product);
    SetCaption(mw::kDeviceCaption, product);
    SetCaption(mw::kDeviceSelectPopup, product);
    SetCaption(mw::kSwFwVersion,
               vx::shell::FormatText(QStringLiteral("%s: %s\nFW: %s"),
                                     flags_.DemoMode ? QStringLiteral("DEMO-SW") : QStringLiteral("SW"),
                                     vx::shell::FileVersionText(), fw));
    SetCaption(mw::kHwVersion, vx::shell::FormatText(QStringLiteral("FW: %s"), fw));
    const bool several = available > 1;
    skin_->SetEnabled(QStringList{L(mw::kNextDevicePage), L(mw::kPrevDevicePage), L(mw::kDeviceSelectPopup)},
                      several);
    skin_->SetEnabled(L(mw::kLightSync), cur && cur->SupportsLightSync());
    skin_->SetEnabled(L(mw::kUpdateTool), cur && cur->IsConnected());
    if (cur) {
        const QString file = QString::fromStdString(cur->GetDeviceImageFile());
        if (file != deviceImageFile_) {
            deviceImageFile_ = file;
            skin_->ShowPicture(L(mw::kDeviceImage), skinsFolder_, file);
        }
    }
}

void TForm1::ShowMainWindow(bool show, bool force) {
    if (!show) show = isVisible();
    if (skin_) skin_->ResetPointer();
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->ResetPagePointerState();
    if (!events_->AnyAvailable(false)) return;
    bool wasVisible = true;
    if (force || !isVisible()) {
        for (int i = 0; i < registry_.Count(); ++i)
            if (auto* d = registry_.DeviceAt(i)) d->OnWindowShown(show);
        if (SelectDevice(registry_.CurrentDevice, true, true)) {
            wasVisible = isVisible();
        } else {
            NextDevice();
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
            for (int k = 0; k < 100 && !flags_.Terminating; ++k) {
                if (isActiveWindow()) break;
                vx::shell::PumpMessages(10);
                if (!events_->AnyAvailable(false)) return;
            }
            SelectDevice(registry_.CurrentDevice, false, true);
        }
        if (OnWindowShownForTest) OnWindowShownForTest();
    }
    StampAndRestart(-1);
}

void TForm1::ApplyLanguageTexts() {
    if (parts_.applyMenuTexts) parts_.applyMenuTexts();
    if (skin_) {
        SetCaption(mw::kLanguage, vx::lang::Text(kRowOwnName));
        SetCaption(mw::kProfileManagement, vx::lang::Text(kRowProfileManagement));
        SetCaption(mw::kOk, vx::lang::Text(kRowOk));
        SetCaption(mw::kApply, vx::lang::Text(kRowApply));
        SetCaption(mw::kCancel, vx::lang::Text(kRowCancel));
        SetCaption(mw::kReset, vx::lang::Text(kRowReset));
        SetCaption(mw::kImport, vx::lang::Text(kRowImport));
        SetCaption(mw::kExport, vx::lang::Text(kRowExport));
        SetCaption(mw::kLightSync, vx::lang::Text(kRowLightSync));
        SetCaption(mw::kResetDefault, vx::lang::Text(kRowResetDefault));
        SetCaption(mw::kSwVersion,
                   vx::shell::FormatText(QStringLiteral("%s\n%s"),
                                         flags_.DemoMode ? QStringLiteral("DEMO") : QString(),
                                         vx::shell::FileVersionText()));
        SetCaption(mw::kWeb, WebAddress());
        skin_->SetHint(L(mw::kUpdateTool), vx::lang::Text(kRowUpdateToolHint), true, false);
        TClassDevice* d = registry_.CurrentDeviceObject();
        for (int i = 0; i < 4; ++i)
            if (TSkinButton* b = pageButtons_[size_t(i)]) b->LayoutCaption(vx::lang::Text(d ? d->PageTabText(i) : -1));
        UpdateDeviceCaptions();
    }
    RefreshProfileCaptions();
    for (int i = 0; i < registry_.Count(); ++i)
        if (auto* d = registry_.DeviceAt(i)) d->ApplyLanguage();
}

// ---------------------------------------------------------------------------
// Profiles
// ---------------------------------------------------------------------------

void TForm1::RefreshProfileCaptions() {
    TClassDevice* d = registry_.CurrentDeviceObject();
    const int current = d ? d->CurrentProfile : -1;
    if (profileMenu_) {
        const QList<QAction*> items = profileMenu_->actions();
        profileMenu_->setDefaultAction(nullptr);
        for (int j = 0; j < items.size(); ++j) {
            items[j]->setText(vx::shell::EscapeMenuCaption(vx::lang::Text(kRowProfile) + QString::number(j + 1)));
            QFont f = items[j]->font();
            f.setBold(j == current);
            items[j]->setFont(f);
            if (j == current) profileMenu_->setDefaultAction(items[j]);
        }
    }
    SetCaption(mw::kProfileSelect, current >= 0 && current < 5
                                       ? vx::lang::Text(kRowProfile) + QString::number(current + 1)
                                       : QString());
}

void TForm1::SelectProfileOn(int profile, int device) {
    TClassDevice* d = registry_.DeviceAt(device);
    if (!d) d = registry_.CurrentDeviceObject();
    if (!d) return;
    d->SelectProfile(profile < 0 ? d->CurrentProfile : profile);
    RefreshProfileCaptions();
}

namespace {

QString ProfileFilter(const TClassDevice& d) {
    const QString ext = QString::fromStdString(d.GetProfileFileExt());
    return QStringLiteral("%1 (*%2)").arg(QString::fromStdString(d.GetProfileFileCaption()), ext);
}

bool FreeForAll(const vx::shell::DeviceRegistry& reg, const std::string& path) {
    for (int i = 0; i < reg.Count(); ++i)
        if (auto* d = reg.DeviceAt(i); d && !d->IsFreeProfileFileName(path)) return false;
    return true;
}

QString DefaultChooseFile(QWidget* parent, const QString& folder, const QString& filter, const QString& suffix,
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

void TForm1::ExportProfile(int profile) {
    TClassDevice* d = registry_.CurrentDeviceObject();
    if (!d) return;
    const QString ext = QString::fromStdString(d->GetProfileFileExt());
    const QString name = FromBuffer(d->GetProfileInfo(profile, nullptr), 21);
    const QString path = ChooseProfileFile
                             ? ChooseProfileFile(QString(), ProfileFilter(*d), ext, name, true)
                             : DefaultChooseFile(this, QString::fromStdString(configFolder_), ProfileFilter(*d), ext,
                                                 name, true);
    if (path.isEmpty() || !FreeForAll(registry_, path.toStdString())) return;
    d->TransferProfileFile(false, profile, path.toStdU16String());
}

void TForm1::ImportProfile(int profile) {
    TClassDevice* d = registry_.CurrentDeviceObject();
    if (!d) return;
    const QString ext = QString::fromStdString(d->GetProfileFileExt());
    const QString path = ChooseProfileFile
                             ? ChooseProfileFile(QString(), ProfileFilter(*d), ext, QString(), false)
                             : DefaultChooseFile(this, QString::fromStdString(configFolder_), ProfileFilter(*d), ext,
                                                 QString(), false);
    if (path.isEmpty() || !FreeForAll(registry_, path.toStdString())) return;
    if (d->TransferProfileFile(true, profile, path.toStdU16String())) SelectProfileOn(-1, -1);
}

// ---------------------------------------------------------------------------
// Lighting stamp timer
// ---------------------------------------------------------------------------

void TForm1::StampAndRestart(int index) {
    TClassDevice* only = registry_.DeviceAt(index);
    for (int i = 0; i < registry_.Count(); ++i) {
        TClassDevice* d = registry_.DeviceAt(i);
        if (d && (!only || d == only)) d->SendHostStamp();
    }
    timerLightSync_.setInterval(kStampIntervalMs);
    if (timerActive_) timerLightSync_.start();
}

int TForm1::PresentKinds() const { return events_->PresentKinds(); }

void TForm1::LightSyncTick() {
    if (flags_.Terminating || !timerActive_) return;
    const bool uiDisabled = parts_.userInterfaceEnabled && !parts_.userInterfaceEnabled();
    if (flags_.FirmwareUpdateInProgress || uiDisabled || vx::skin::SkinEnv().SkinHandlerDepth > 0) {
        timerLightSync_.setInterval(kStampPostponedMs);
        timerLightSync_.start();
        return;
    }
    StampAndRestart(-1);
}

}  // namespace vx::app
