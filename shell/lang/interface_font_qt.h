// Selects the interface font through the Qt font database and hands it to
// the shell, which sets it on its windows, skins and device pages.
#pragma once

#include "shell/lang/interface_font.h"
#include "shell/lang/languages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx::lang {

// Sets the chosen face and character set on the main window, the main skin's
// text font and every device's pages.
using InterfaceFontApplier = std::function<void(const QString& face, int charset)>;

struct InterfaceFontOptions {
    // Folder whose "font/" subfolder holds a language's own font file; empty
    // means the program's folder.
    QString programFolder;
    // The program is ending: only remove a font installed earlier.
    bool terminating = false;
};

struct InterfaceFont {
    QString face;
    int charset = kDefaultCharset;
    bool privateFont = false;  // the current language's font file was installed for it
};

// Removes a font file installed by an earlier call; then, unless terminating,
// chooses the face for the current language (ChooseInterfaceFace with the
// installed families and the desktop's general font as the last resort),
// records it in `selection`, and calls `apply` with it and the resulting
// InterfaceCharset. Returns what was applied; nullopt when terminating or
// when there is no GUI application (no font database).
std::optional<InterfaceFont> selectInterfaceFont(const InterfaceFontApplier& apply,
                                                 const InterfaceFontOptions& options = {},
                                                 LanguageSelection& selection = languages());

// The installed font families (PlainFamilyNames of the font database).
QStringList installedFontFamilies();

// True while a language's own font file is installed.
bool privateInterfaceFontInstalled();

}  // namespace vx::lang
