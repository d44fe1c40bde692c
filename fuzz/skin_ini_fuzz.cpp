// Skin files from a folder the user controls: the INI reader and the
// "BUTTONPOS" entry parser must take any bytes.
#include "skin/format/button_pos.h"
#include "skin/format/skin_ini.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vx::skin::SkinIni ini;
    ini.parse(bytes);
    for (const auto& e : ini.entries(QStringLiteral("BUTTONPOS"))) {
        if (const auto b = vx::skin::parseButtonPos(e.value)) {
            // The rectangles the engine builds must be well formed.
            if (b->right <= b->left || b->bottom <= b->top) __builtin_trap();
            if (b->textRight < b->textLeft || b->textBottom < b->textTop) __builtin_trap();
        }
    }
    (void)ini.value(QStringLiteral("SCREEN"), QStringLiteral("Normal"));
    (void)vx::skin::parseButtonPos(QString::fromUtf8(bytes));
    return 0;
}
