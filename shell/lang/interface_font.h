// Which font face the user interface uses for the current language. The
// choice itself is a pure function of the installed font families, so it can
// be checked without any fonts; interface_font_qt.h asks the font database and
// applies the result.
#pragma once

#include "shell/lang/language_table.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vx::lang {

// A face that exists on practically every Linux desktop (fonts-dejavu-core);
// the skins are drawn with it too.
inline constexpr char16_t kLinuxFallbackFace[] = u"DejaVu Sans";

struct FaceCandidates {
    QString wanted;             // preferred face of the current table
    QString alternative;        // alternative face of the current table
    QString systemWanted;       // preferred face of the system table
    QString systemAlternative;  // alternative face of the system table
};

// The faces rows 3 and 4 of the current and system tables name (empty where
// a table is missing).
FaceCandidates candidatesFor(const LanguageTable* current, const LanguageTable* system);

// The interface face. Names are compared exactly (case-sensitive) with
// `installedFamilies`:
// 1. `wanted` when installed;
// 2. else `wanted` when `installPrivateFont` (called only here, may be empty)
//    installs the current language's own font file;
// 3. else the first installed of alternative, system wanted, system
//    alternative, "Arial Unicode MS", "DejaVu Sans";
// 4. else `lastResort` (the desktop's general font).
QString chooseInterfaceFace(const FaceCandidates& candidates,
                            const QStringList& installedFamilies,
                            const std::function<bool()>& installPrivateFont,
                            const QString& lastResort);

// Family names as the font database lists them, with the foundry suffix of
// duplicated families ("Foo [Bar]") also listed as the plain name "Foo".
QStringList plainFamilyNames(const QStringList& families);

}  // namespace vx::lang
