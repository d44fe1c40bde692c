#include "shell/lang/languages.h"

namespace vx::lang {

namespace {

const LanguageTable& builtIn(int tag) {
    // The built-in set always holds all five tags.
    return *tableByTag(tag);
}

}  // namespace

const LanguageTable& systemTableForLanguageId(quint16 languageId) {
    switch (languageId) {
    case 0x0404:  // Chinese (Taiwan)
    case 0x0C04:  // Chinese (Hong Kong)
        return builtIn(kTagChineseTraditional);
    case 0x0804:  // Chinese (PRC)
        return builtIn(kTagChineseSimplified);
    case 0x0411:  // Japanese
        return builtIn(kTagJapanese);
    default:
        break;
    }
    // Every English variant (primary language 0x09: United States, United
    // Kingdom, Australia, Canada, ...) starts in English; sending an
    // English-speaking user to German would be plainly wrong.
    if ((languageId & 0x3FF) == 0x09)
        return builtIn(kTagEnglish);
    return builtIn(kTagGerman);
}

const LanguageTable& currentTableForTag(const LanguageTable& systemTable, int storedTag) {
    if (storedTag == kTagEnglish)
        return builtIn(kTagEnglish);
    if (storedTag == kTagGerman)
        return builtIn(kTagGerman);
    return systemTable.offered ? systemTable : builtIn(kTagGerman);
}

void LanguageSelection::select(quint16 systemLanguageId, int storedTag) {
    const LanguageTable& system = systemTableForLanguageId(systemLanguageId);
    setTables(&currentTableForTag(system, storedTag), &system);
}

void LanguageSelection::setTables(const LanguageTable* current, const LanguageTable* system) {
    current_ = current;
    system_ = system;
}

QString LanguageSelection::text(int row) const {
    if (!current_)
        return QString();
    return current_->text(row);
}

int LanguageSelection::interfaceCharset() const {
    if (!current_)
        return kDefaultCharset;
    if (system_ && (system_->tag == kTagChineseTraditional || system_->tag == kTagChineseSimplified)
        && interfaceFace_ != current_->text(kRowFontFace)
        && interfaceFace_ != QStringView(kUnicodeFallbackFace))
        return system_->charset;
    return current_->charset;
}

LanguageSelection& languages() {
    static LanguageSelection selection;
    return selection;
}

QString text(int row) {
    return languages().text(row);
}

void selectLanguageTables(quint16 systemLanguageId, int storedTag) {
    languages().select(systemLanguageId, storedTag);
}

int interfaceCharset() {
    return languages().interfaceCharset();
}

}  // namespace vx::lang
