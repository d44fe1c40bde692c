/*
 * Picks the interface font face from names alone, without touching a font database. candidatesFor
 * reads the faces out of the two language tables, and chooseInterfaceFace tests them against the
 * installed families in order of preference. The caller supplies that family list, which
 * plainFamilyNames can prepare so that exact matching also finds families listed with a foundry.
 */
#include "shell/lang/interface_font.h"

#include "shell/lang/languages.h"

#include <QSet>

namespace vx::lang {

FaceCandidates candidatesFor(const LanguageTable* current, const LanguageTable* system) {
    FaceCandidates c;
    // A row a table lacks counts as no face (not as its "[n]" placeholder).
    auto row = [](const LanguageTable* t, int r) {
        return t && r < t->rowCount() ? t->rows.at(r) : QString();
    };
    c.wanted = row(current, kRowFontFace);
    c.alternative = row(current, kRowFontFaceAlt);
    c.systemWanted = row(system, kRowFontFace);
    c.systemAlternative = row(system, kRowFontFaceAlt);
    return c;
}

QString chooseInterfaceFace(const FaceCandidates& candidates,
                            const QStringList& installedFamilies,
                            const std::function<bool()>& installPrivateFont,
                            const QString& lastResort) {
    auto installed = [&](const QString& face) {
        return !face.isEmpty() && installedFamilies.contains(face, Qt::CaseSensitive);
    };
    if (installed(candidates.wanted))
        return candidates.wanted;
    // Success of the callback is taken as proof that the face exists: `installedFamilies` was
    // collected before the installation, so searching it again would not find the new font.
    if (installPrivateFont && installPrivateFont())
        return candidates.wanted;
    const QString fallbacks[] = {
        candidates.alternative,
        candidates.systemWanted,
        candidates.systemAlternative,
        QString::fromUtf16(kUnicodeFallbackFace),
        QString::fromUtf16(kLinuxFallbackFace),
    };
    for (const QString& face : fallbacks)
        if (installed(face))
            return face;
    return lastResort;
}

QStringList plainFamilyNames(const QStringList& families) {
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            out.append(name);
        }
    };
    for (const QString& f : families) {
        add(f);
        // The font database writes "Family [Foundry]" when several foundries
        // provide one family.
        if (f.endsWith(u']')) {
            const qsizetype open = f.lastIndexOf(QLatin1String(" ["));
            // "Foo [Bar]" has its " [" at index 3 and adds "Foo"; index 0 would give an empty
            // name, so it is skipped.
            if (open > 0)
                add(f.left(open));
        }
    }
    return out;
}

}  // namespace vx::lang
