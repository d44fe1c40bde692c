// mouseflash: finds the R17 mouse in its three guises and brings its
// firmware up to the version it carries, by itself.
//
//   mouseflash [--emulate] [--hid-trace FILE]
#include "emulator/boot/boot_session.h"
#include "firmware/data/fw_data.h"
#include "firmware/single_instance.h"
#include "mouseflash/app/mouseflash_core.h"
#include "mouseflash/app/mouseflash_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Aurel_FW_Update"));

    vx::firmware::SingleInstance instance(QStringLiteral("Aurel_FW_Update"));
    if (!instance.first()) return 0;

    auto controller = vx::emu::createUpdaterController(argc, argv, {false, true});

    vx::mouseflash::MouseFlashWindow window;
    vx::mouseflash::VersionForm form2;   // made at start, never shown
    window.setImageLines(QString::fromLatin1(vx::fwdata::kMouseHexText));
    vx::mouseflash::MouseFlashCore core(*controller, window, window.imageText());
    window.setCore(&core);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    core.start();
    window.show();
    return app.exec();
}
