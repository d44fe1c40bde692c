// The desktop's language as a Windows language id (LCID), which is what the
// language-table choice is keyed on.
#pragma once

#include <QString>
#include <QStringView>

namespace vx::lang {

// The Windows language id of a locale name such as "de_DE.UTF-8",
// "zh_TW", "en-GB" or "zh_Hant". A language without a known
// region gets its primary region's id ("fr" -> 0x040C); a known language in
// an unlisted region gets that primary id too. "C" and "POSIX" (untranslated
// messages, which are English) give 0x0409. Unknown languages give 0.
quint16 windowsLanguageIdForLocale(QStringView localeName);

// The locale name that decides the language of messages: the first non-empty
// of LC_ALL, LC_MESSAGES and LANG, else the name of QLocale::system().
QString systemMessagesLocaleName();

// WindowsLanguageIdForLocale(SystemMessagesLocaleName()).
quint16 systemLanguageId();

}  // namespace vx::lang
