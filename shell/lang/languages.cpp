#include "shell/lang/languages.h"

namespace vx::lang {

namespace {

const LanguageTable& BuiltIn(int tag) {
    // The built-in set always holds all five tags.
    return *TableByTag(tag);
}

}  // namespace

const LanguageTable& SystemTableForLanguageId(quint16 languageId) {
    switch (languageId) {
    case 0x0404:  // Chinese (Taiwan)
    case 0x0C04:  // Chinese (Hong Kong)
        return BuiltIn(kTagChineseTraditional);
    case 0x0804:  // Chinese (PRC)
        return BuiltIn(kTagChineseSimplified);
    case 0x0411:  // Japanese
        return BuiltIn(kTagJapanese);
    default:
        break;
    }
    // Every English variant (primary language 0x09: United States, United
    // Kingdom, Australia, Canada, ...) starts in English; sending an
    // English-speaking user to German would be plainly wrong.
    if ((languageId & 0x3FF) == 0x09)
        return BuiltIn(kTagEnglish);
    return BuiltIn(kTagGerman);
}

const LanguageTable& CurrentTableForTag(const LanguageTable& systemTable, int storedTag) {
    if (storedTag == kTagEnglish)
        return BuiltIn(kTagEnglish);
    if (storedTag == kTagGerman)
        return BuiltIn(kTagGerman);
    return systemTable.offered ? systemTable : BuiltIn(kTagGerman);
}

void LanguageSelection::select(quint16 systemLanguageId, int storedTag) {
    const LanguageTable& system = SystemTableForLanguageId(systemLanguageId);
    setTables(&CurrentTableForTag(system, storedTag), &system);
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

LanguageSelection& Languages() {
    static LanguageSelection selection;
    return selection;
}

QString Text(int row) {
    return Languages().text(row);
}

void SelectLanguageTables(quint16 systemLanguageId, int storedTag) {
    Languages().select(systemLanguageId, storedTag);
}

int InterfaceCharset() {
    return Languages().interfaceCharset();
}

}  // namespace vx::lang
