// keyflash: brings a connected keyboard's firmware up to the version it
// carries.
//
//   keyflash [--emulate] [--hid-trace FILE]
//
// The service access code (six characters) is read from the settings
// (organisation "Veltrax", application "keyflash", key "ServiceCode");
// without one there is no service mode.
#include "emulator/boot/boot_session.h"
#include "firmware/data/fw_data.h"
#include "firmware/single_instance.h"
#include "keyflash/keyflash_core.h"
#include "keyflash/keyflash_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrax"));
    QCoreApplication::setApplicationName(QStringLiteral("keyflash"));

    vx::firmware::SingleInstance instance(QStringLiteral("Brisca Halvard-Fennic Firmware Update Semaphore"));
    if (!instance.first()) return 0;   // one copy only: the second ends quietly

    auto controller = vx::emu::createUpdaterController(argc, argv, {true, false});
    const QString serviceCode = vx::keyflash::KeyFlashCore::serviceCodeSetting();
    std::vector<uint8_t> carried(vx::fwdata::kKeyboardCarriedImage,
                                 vx::fwdata::kKeyboardCarriedImage + vx::fwdata::kKeyboardCarriedImageSize);

    vx::keyflash::KeyFlashWindow window;
    vx::keyflash::KeyFlashCore core(*controller, window, std::move(carried), serviceCode);
    window.setCore(&core);
    core.showInitialState();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    core.start();
    return app.exec();
}
