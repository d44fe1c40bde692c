/*
 * Checks the way from the POSIX locale environment to a Windows language id and on to a language
 * table. systemMessagesLocaleName() picks a locale name from the environment,
 * windowsLanguageIdForLocale() turns such a name into an id, and LanguageSelection::select()
 * chooses the tables by that id. The environment belongs to the whole process, so the tests that
 * change it use a fixture that saves and restores it.
 */
#include "shell/lang/languages.h"
#include "shell/lang/locale_language.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

using namespace vx::lang;

TEST(LocaleLanguageId, FromLocaleNames) {
    const struct {
        const char* locale;
        quint16 id;
    } cases[] = {
        {"zh_TW", 0x0404},       {"zh_TW.UTF-8", 0x0404}, {"zh_HK.UTF-8", 0x0C04},
        {"zh_CN.UTF-8", 0x0804}, {"zh_CN.GB18030", 0x0804}, {"zh_SG", 0x1004},
        {"zh", 0x0804},          {"zh_Hant", 0x0404},     {"zh-Hant-TW", 0x0404},
        {"zh_Hans_CN", 0x0804},  {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0809},
        {"en-GB", 0x0809},       {"en_AU.UTF-8", 0x0C09}, {"en_CA", 0x1009},
        {"en_IE", 0x1809},       {"en", 0x0409},          {"en_DK.UTF-8", 0x0409},
        {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},          {"de_DE.UTF-8", 0x0407},
        {"de_DE@euro", 0x0407},  {"de_AT", 0x0C07},       {"de_CH.UTF-8", 0x0807},
        {"de_BE", 0x0407},       {"fr_FR.UTF-8", 0x040C}, {"fr_CA", 0x0C0C},
        {"pt_BR", 0x0416},       {"pt_PT", 0x0816},       {"es_ES", 0x0C0A},
        {"es_MX", 0x080A},       {"es_419", 0x0C0A},      {"ko_KR.UTF-8", 0x0412},
        {"ru_RU", 0x0419},       {"C", 0x0409},           {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},     {" de_DE ", 0x0407},     {"", 0},
        {"xx_YY", 0},            {"klingon", 0},          {"12_34", 0},
        {"_US", 0},              {".UTF-8", 0},
    };
    // The encoding after the dot and the modifier after @ do not affect the id: de_DE@euro is
    // 0x0407 like de_DE. A region without an id of its own falls back to the language's default,
    // so de_BE gives 0x0407 and en_DK gives 0x0409. For Chinese a script can stand in for the
    // region. An unknown language gives 0, as does a name that has no language part.
    for (const auto& c : cases)
        EXPECT_EQ(windowsLanguageIdForLocale(QString::fromLatin1(c.locale)), c.id) << c.locale;
}

namespace {

// Sets LC_ALL, LC_MESSAGES and LANG for one test and restores them after.
class LocaleEnvironment : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        // Each variable is saved before it is removed, and the test then starts with none of them
        // set, whatever the machine's own locale is.
        for (int i = 0; i < 3; ++i) {
            if (qEnvironmentVariableIsSet(kNames[i]))
                saved_[i] = qgetenv(kNames[i]);
            qunsetenv(kNames[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                qputenv(kNames[i], *saved_[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    // A null argument removes the variable and "" sets it to an empty value, so a test can tell
    // the two states apart.
    void set(const char* all, const char* messages, const char* lang) {
        const char* values[] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                qputenv(kNames[i], values[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    // An empty optional means the variable was not set, which a bare QByteArray could not tell
    // from an empty value; TearDown relies on this to unset it again.
    std::optional<QByteArray> saved_[3];
};

}  // namespace

TEST_F(LocaleEnvironment, MessagesLocaleFollowsThePosixOrder) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"de_DE.UTF-8", "ja_JP.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"},
        {nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", "ja_JP.UTF-8"},
        {"", "ja_JP.UTF-8", "en_GB.UTF-8", "ja_JP.UTF-8"},  // empty counts as unset
        {"", "", "en_GB.UTF-8", "en_GB.UTF-8"},
        {nullptr, nullptr, "zh_TW.Big5", "zh_TW.Big5"},
    };
    for (const auto& c : cases) {
        set(c.all, c.messages, c.lang);
        EXPECT_EQ(systemMessagesLocaleName(), QLatin1String(c.expected)) << c.expected;
    }
}

TEST_F(LocaleEnvironment, BritishDesktopStartsInEnglishAndTaiwaneseInGerman) {
    set(nullptr, nullptr, "en_GB.UTF-8");
    EXPECT_EQ(systemLanguageId(), 0x0809);
    LanguageSelection s;
    s.select(systemLanguageId(), -1);
    EXPECT_EQ(s.text(1), QStringLiteral("English"));

    set(nullptr, nullptr, "zh_TW.UTF-8");
    // The same object is selected again, so the new id has to replace both tables. 0x0404 has its
    // own system table, but the current table falls back to German.
    s.select(systemLanguageId(), -1);
    EXPECT_EQ(s.text(1), QStringLiteral("Deutsch"));
    EXPECT_EQ(s.system()->componentName, QStringLiteral("TntListBoxChT"));
}
