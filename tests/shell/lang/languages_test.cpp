/*
 * Checks how a Windows language id and a stored tag lead to a language table, and how texts and
 * the font character set follow from it. A selection holds two tables: the system table, taken
 * straight from the id, and the current table, which supplies the texts and comes from a usable
 * stored tag or else from the id. Two tests work on local LanguageSelection objects. The last one
 * drives the program-wide object behind languages() through the free functions, so it runs in a
 * fixture that resets this shared state.
 */
#include "shell/lang/languages.h"

#include <gtest/gtest.h>

using namespace vx::lang;

namespace {

// A null table becomes a plain string, so a missing selection fails the comparison instead of
// crashing the test.
QString component(const LanguageTable* t) {
    return t ? t->componentName : QStringLiteral("(none)");
}

const LanguageTable* t(int tag) {
    return tableByTag(tag);
}

class GlobalSelection : public ::testing::Test {
protected:
    // The selection is shared by the whole process. Without a reset on both sides, a table left by
    // an earlier test would break the "no table yet" checks, and this test would leak its own
    // choice.
    void SetUp() override { languages() = LanguageSelection(); }
    void TearDown() override { languages() = LanguageSelection(); }
};

}  // namespace

TEST(SystemTable, ChosenFromTheLanguageId) {
    const struct {
        quint16 id;
        const char* component;
    } cases[] = {
        {0x0409, "TntListBoxEng"},      // English (United States)
        {0x0809, "TntListBoxEng"},      // English (United Kingdom)
        {0x0C09, "TntListBoxEng"},      // English (Australia)
        {0x1009, "TntListBoxEng"},      // English (Canada)
        {0x4809, "TntListBoxEng"},      // English (Singapore)
        {0x0404, "TntListBoxChT"},      // Chinese (Taiwan)
        {0x0C04, "TntListBoxChT"},      // Chinese (Hong Kong)
        {0x0804, "TntListBoxChS"},      // Chinese (PRC)
        {0x1004, "TntListBoxGerman"},   // Chinese (Singapore): not listed
        {0x0411, "TntListBoxJapanese"},
        {0x0407, "TntListBoxGerman"},
        {0x0C07, "TntListBoxGerman"},
        {0x040C, "TntListBoxGerman"},   // French: not listed
        {0x0412, "TntListBoxGerman"},   // Korean: not listed
        {0x0000, "TntListBoxGerman"},   // unknown
        {0x0489, "TntListBoxGerman"},   // primary 0x89, not English
    };
    // A Windows language id keeps the primary language in its low ten bits. 0x0409 and 0x0809 both
    // give 0x009, but 0x0489 gives 0x089; a seven-bit mask would cut that to 0x09 and mistake it
    // for English.
    for (const auto& c : cases)
        EXPECT_EQ(systemTableForLanguageId(c.id).componentName, QLatin1String(c.component))
            << std::hex << c.id;
}

TEST(LanguageSelection, CurrentTableFromSystemLanguageAndStoredTag) {
    const struct {
        quint16 id;
        int storedTag;
        const char* current;
        const char* system;
    } cases[] = {
        {0x0409, -1, "TntListBoxEng", "TntListBoxEng"},
        {0x0809, -1, "TntListBoxEng", "TntListBoxEng"},
        {0x0804, -1, "TntListBoxGerman", "TntListBoxChS"},  // Chinese is not offered
        {0x0404, -1, "TntListBoxGerman", "TntListBoxChT"},
        {0x0411, -1, "TntListBoxGerman", "TntListBoxJapanese"},
        {0x0407, -1, "TntListBoxGerman", "TntListBoxGerman"},
        {0x0404, 0, "TntListBoxEng", "TntListBoxChT"},      // stored English wins
        {0x0409, 3, "TntListBoxGerman", "TntListBoxEng"},   // stored German wins
        {0x0409, 1, "TntListBoxEng", "TntListBoxEng"},      // stored Chinese is never current
        {0x0407, 2, "TntListBoxGerman", "TntListBoxGerman"},
        {0x0809, 4, "TntListBoxEng", "TntListBoxEng"},
        {0x0409, 99, "TntListBoxEng", "TntListBoxEng"},
    };
    // A tag of -1 or 99 leaves the choice to the id. With id 0x0409, stored tag 3 gives German,
    // while stored tag 1 is passed over and English from the id is used.
    for (const auto& c : cases) {
        LanguageSelection s;
        s.select(c.id, c.storedTag);
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " tag " << c.storedTag);
        EXPECT_EQ(component(s.current()), QLatin1String(c.current));
        EXPECT_EQ(component(s.system()), QLatin1String(c.system));
    }
}

TEST(LanguageSelection, InterfaceCharset) {
    const struct {
        const char* name;
        int currentTag;  // -1: no current table
        int systemTag;
        const char16_t* face;
        int charset;
    } cases[] = {
        {"no table", -1, 0, u"Arial", 1},
        {"English", 0, 0, u"DejaVu Sans", 0},
        {"German", 3, 3, u"Arial", 238},
        {"English on Taiwan with its face", 0, 2, u"Microsoft JhengHei", 136},
        {"English on Taiwan with Arial", 0, 2, u"Arial", 0},
        {"English on Taiwan with Arial Unicode", 0, 2, u"Arial Unicode MS", 0},
        {"German on PRC with a Linux face", 3, 1, u"DejaVu Sans", 134},
        {"German on PRC before any font", 3, 1, u"", 134},
        {"German on Japan keeps its set", 3, 4, u"DejaVu Sans", 238},
        {"face differs only in case", 0, 2, u"arial", 136},
    };
    for (const auto& c : cases) {
        LanguageSelection s;
        // Both tables are set by hand, since the result depends on the pair and on the face.
        // English (0) on system table 2 gives 136 with Microsoft JhengHei but 0 with Arial.
        s.setTables(c.currentTag < 0 ? nullptr : t(c.currentTag), t(c.systemTag));
        s.setInterfaceFace(QString::fromUtf16(c.face));
        EXPECT_EQ(s.interfaceCharset(), c.charset) << c.name;
    }
}

TEST_F(GlobalSelection, TextFollowsTheSelectedTable) {
    EXPECT_EQ(text(1), QString());     // no table yet
    EXPECT_EQ(text(-1), QString());
    EXPECT_EQ(interfaceCharset(), 1);

    selectLanguageTables(0x0809, -1);
    EXPECT_EQ(text(1), QStringLiteral("English"));
    EXPECT_EQ(text(81), QStringLiteral("APPLY"));
    // A row past the end of the table (later rows come in blocks by area).
    const int pastEnd = tableByTag(0)->rowCount();
    // rowCount() is already one row too far, and the answer carries that index in brackets.
    EXPECT_EQ(text(pastEnd), QStringLiteral("[%1]").arg(pastEnd));
    EXPECT_EQ(text(-1), QStringLiteral("[???]"));
    EXPECT_EQ(languages().currentTag(), 0);

    selectLanguageTables(0x0409, 3);
    EXPECT_EQ(text(1), QStringLiteral("Deutsch"));
    EXPECT_EQ(text(136), QStringLiteral("Warnung!"));
    EXPECT_EQ(languages().currentTag(), 3);
    EXPECT_EQ(interfaceCharset(), 238);

    languages().clear();
    EXPECT_EQ(text(1), QString());
    EXPECT_EQ(languages().currentTag(), -1);
}
