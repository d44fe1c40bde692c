// The current and system language tables, the text look-up every window uses,
// and the character set of the interface font.
#pragma once

#include "shell/lang/language_table.h"

#include <QString>

namespace vx::lang {

// Face that, when it is the interface font, keeps the current table's
// character set even on a Chinese system.
inline constexpr char16_t kUnicodeFallbackFace[] = u"Arial Unicode MS";

// The table of the system's default language (a Windows language id):
// Chinese (Taiwan, Hong Kong) -> Traditional Chinese, Chinese (PRC) ->
// Simplified Chinese, any English variant -> English, Japanese -> Japanese,
// every other id -> German.
const LanguageTable& systemTableForLanguageId(quint16 languageId);
// The table a stored language tag selects: 0 English, 3 German, anything
// else the system table when it is offered, else German.
const LanguageTable& currentTableForTag(const LanguageTable& systemTable, int storedTag);

class LanguageSelection {
public:
    // Chooses the system table from the language id and the current table
    // from the stored tag (-1 when none is stored).
    void select(quint16 systemLanguageId, int storedTag);
    // Uses the given tables as they are (either may be null).
    void setTables(const LanguageTable* current, const LanguageTable* system);
    void clear() { setTables(nullptr, nullptr); }

    const LanguageTable* current() const { return current_; }
    const LanguageTable* system() const { return system_; }
    // Tag of the current table; -1 with none.
    int currentTag() const { return current_ ? current_->tag : -1; }

    // The row of the current table; empty with no current table, "[???]" for
    // a negative row, "[<row>]" for a row beyond the table.
    QString text(int row) const;

    // The face the interface font was last given (by SelectInterfaceFont).
    void setInterfaceFace(const QString& face) { interfaceFace_ = face; }
    const QString& interfaceFace() const { return interfaceFace_; }

    // Character set of the interface: with no current table the default set
    // (1); otherwise the current table's set, except on a Chinese system
    // whose interface face is neither the current table's preferred face
    // nor "Arial Unicode MS": then the system table's set, since the face
    // is the system's own.
    int interfaceCharset() const;

private:
    const LanguageTable* current_ = nullptr;
    const LanguageTable* system_ = nullptr;
    QString interfaceFace_;
};

// The program's one selection, used by the functions below.
LanguageSelection& languages();

QString text(int row);
void selectLanguageTables(quint16 systemLanguageId, int storedTag);
int interfaceCharset();

}  // namespace vx::lang
