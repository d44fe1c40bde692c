// mouseflash: finds the R17 mouse in its three guises and brings its
// firmware up to the version it carries, by itself.
//
//   mouseflash [--emulate] [--hid-trace FILE] [the other common options]
//
// main() is the program's composition root: the single instance, the HID
// back end (the hardware, or the updater's emulated mouse with --emulate),
// the window and the updater logic, in this order.
#include "emulator/boot/boot_session.h"
#include "firmware/data/fw_data.h"
#include "mouseflash/app/mouseflash_core.h"
#include "mouseflash/app/mouseflash_window.h"
#include "platform/hid_controller.h"
#include "platform/linux/linux_backend.h"
#include "firmware/firmware_update.h"
#include "program/common_options.h"
#include "program/device_lock.h"
#include "program/hid_trace_attach.h"
#include "program/single_instance.h"
#include "shell/lang/languages.h"
#include "shell/lang/locale_language.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace {

void addMouseflashOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Updates the firmware of a Veltrax R17 \"Aurel\" mouse."));
    vx::program::addCommonOptions(parser);
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    vx::program::answerHelpOrVersion(argc, argv, addMouseflashOptions);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mouseflash"));
    QApplication::setApplicationDisplayName(QStringLiteral("Aurel_FW_Update"));

    QCommandLineParser parser;
    addMouseflashOptions(parser);
    parser.process(app);
    vx::program::CommonOptions options = vx::program::readCommonOptions(parser);
    // The updaters' emulated devices keep state only where --emulator-state says.
    options.emulator.stateDir = options.emulatorStateDir(QString());
    for (const QString& e : options.errors) std::fprintf(stderr, "mouseflash: %s\n", qPrintable(e));

    // One copy only: a second start brings the first to the front and ends.
    const QString instanceName = QStringLiteral("Aurel_FW_Update");
    vx::program::SingleInstance instance;
    if (!instance.acquire(vx::program::instanceLockPath(instanceName, {}))) {
        vx::program::SingleInstance::send(vx::program::instanceSocketName(instanceName),
                                          vx::program::InstanceRequest::Show);
        return 0;
    }

    // One program at a time drives the devices: not while the configurator,
    // the other updater or a veltraxctl command does.
    vx::lang::selectLanguageTables(vx::lang::systemLanguageId(), -1);
    QString lockProblem;
    const QString deviceLockPath = vx::program::deviceLockPath(options, options.emulator.stateDir, &lockProblem);
    vx::program::DeviceLock deviceLock;
    QString refusal;
    if (!lockProblem.isEmpty()) {
        refusal = vx::lang::text(vx::firmware::kRowDeviceLockUnusable).arg(lockProblem);
    } else {
        switch (deviceLock.acquire(deviceLockPath)) {
        case vx::program::DeviceLock::Result::Taken:
        case vx::program::DeviceLock::Result::NotNeeded: break;
        case vx::program::DeviceLock::Result::HeldElsewhere:
            refusal = vx::lang::text(vx::firmware::kRowDevicesInUse);
            break;
        case vx::program::DeviceLock::Result::Unusable:
            refusal = vx::lang::text(vx::firmware::kRowDeviceLockUnusable).arg(deviceLockPath);
            break;
        }
    }
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", "mouseflash", qPrintable(refusal));
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), refusal);
        return 1;
    }

    auto controller = options.emulate
                          ? vx::emu::createEmulatedUpdaterController(options.emulator, {false, true})
                          : std::make_unique<vx::hid::HidController>(vx::hid::createLinuxHidBackend());
    QString traceError;
    if (!vx::program::attachHidTrace(*controller, options.tracePath, &traceError))
        std::fprintf(stderr, "mouseflash: %s\n", qPrintable(traceError));

    vx::mouseflash::MouseFlashWindow window;
    vx::mouseflash::VersionForm form2;   // made at start, never shown
    window.setImageLines(QString::fromLatin1(vx::fwdata::kMouseHexText));
    vx::mouseflash::MouseFlashCore core(*controller, window, window.imageText());
    window.setCore(&core);
    QObject::connect(&instance, &vx::program::SingleInstance::requestReceived, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    }, Qt::QueuedConnection);
    instance.listen(vx::program::instanceSocketName(instanceName));

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    core.start();
    window.show();
    return app.exec();
}
