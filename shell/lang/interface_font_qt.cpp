/*
 * Applies the face choice to the running application through Qt's font database.
 * selectInterfaceFont drops the font file left from the previous call, tries the faces of the
 * current and system tables, loads the current table's own file if needed, records the face in the
 * selection and passes it to the callback. The id of the loaded file is the one piece of state
 * kept between calls.
 */
#include "shell/lang/interface_font_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace vx::lang {

namespace {

// Application-font id of the installed font file; -1 when none.
int g_privateFontId = -1;

bool haveFontDatabase() {
    // QFontDatabase needs a QGuiApplication; with a plain QCoreApplication, or with no application
    // at all, the cast gives null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void removePrivateFont() {
    if (g_privateFontId < 0)
        return;
    // The font database tells the application about the change itself.
    QFontDatabase::removeApplicationFont(g_privateFontId);
    g_privateFontId = -1;
}

}  // namespace

QStringList installedFontFamilies() {
    if (!haveFontDatabase())
        return {};
    return plainFamilyNames(QFontDatabase::families());
}

bool privateInterfaceFontInstalled() {
    return g_privateFontId >= 0;
}

std::optional<InterfaceFont> selectInterfaceFont(const InterfaceFontApplier& apply,
                                                 const InterfaceFontOptions& options,
                                                 LanguageSelection& selection) {
    if (!haveFontDatabase())
        return std::nullopt;
    // Done before the family list is read, so that the previous language's file cannot make its
    // face look installed.
    removePrivateFont();
    if (options.terminating)
        return std::nullopt;

    const LanguageTable* current = selection.current();
    const FaceCandidates candidates = candidatesFor(current, selection.system());
    const QString fontFile =
        current && kRowFontFile < current->rowCount() ? current->rows.at(kRowFontFile) : QString();

    auto installPrivateFont = [&]() -> bool {
        if (fontFile.isEmpty())
            return false;
        const QString folder = options.programFolder.isEmpty()
                                   ? QCoreApplication::applicationDirPath()
                                   : options.programFolder;
        const QString path = QDir(folder).filePath(QStringLiteral("font/") + fontFile);
        if (!QFileInfo(path).isFile())
            return false;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            return false;
        g_privateFontId = id;
        return true;
    };

    QString lastResort = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (lastResort.isEmpty())
        lastResort = QString::fromUtf16(kLinuxFallbackFace);

    InterfaceFont result;
    result.face = chooseInterfaceFace(candidates, installedFontFamilies(), installPrivateFont, lastResort);
    result.privateFont = g_privateFontId >= 0;
    if (result.face.isEmpty())
        return std::nullopt;
    // The face must be recorded before interfaceCharset is asked, because with a Chinese system
    // table that compares the recorded face with the current table's preferred one.
    selection.setInterfaceFace(result.face);
    result.charset = selection.interfaceCharset();
    if (apply)
        apply(result.face, result.charset);
    return result;
}

}  // namespace vx::lang
