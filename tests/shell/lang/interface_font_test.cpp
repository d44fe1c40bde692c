/*
 * Checks the choice of the interface face on invented lists of installed families, so the results
 * do not depend on the machine. candidatesFor reads two names each from the current and the system
 * table. chooseInterfaceFace then tries the wanted face, a private font for it, the alternative,
 * the two system names, "Arial Unicode MS" and "DejaVu Sans", and ends with the last resort it was
 * given. LanguageSelection joins in where the charset and texts have to fit the chosen face.
 */
#include "shell/lang/interface_font.h"
#include "shell/lang/languages.h"

#include <gtest/gtest.h>

using namespace vx::lang;

namespace {

// Appears in none of the installed lists, so getting it back proves that the chain ran to its end.
const QString kLastResort = QStringLiteral("Desktop Sans");

// The first tag is the chosen language, the second that of the system; swapping them swaps which
// faces are tried first.
FaceCandidates For(int currentTag, int systemTag) {
    return candidatesFor(tableByTag(currentTag), tableByTag(systemTag));
}

}  // namespace

TEST(InterfaceFace, CandidatesComeFromRowsThreeAndFour) {
    const FaceCandidates c = For(kTagEnglish, kTagChineseTraditional);
    EXPECT_EQ(c.wanted, QStringLiteral("Arial"));
    EXPECT_EQ(c.alternative, QStringLiteral("Arial"));
    EXPECT_EQ(c.systemWanted, QString::fromUtf16(u"微軟正黑體"));
    EXPECT_EQ(c.systemAlternative, QStringLiteral("Microsoft JhengHei"));

    // A missing table gives empty names, which the chain passes over.
    const FaceCandidates none = candidatesFor(nullptr, nullptr);
    EXPECT_TRUE(none.wanted.isEmpty() && none.alternative.isEmpty() && none.systemWanted.isEmpty()
                && none.systemAlternative.isEmpty());
    // Rows 3 and 4 do not exist here. The name has to be empty and not the "[3]" that text() gives
    // for a missing row, or that would be taken for a face.
    LanguageTable shortTable;
    shortTable.rows = {QStringLiteral("x"), QStringLiteral("y")};
    EXPECT_TRUE(candidatesFor(&shortTable, &shortTable).wanted.isEmpty());
}

TEST(InterfaceFace, FallbackChainOverInstalledFamilies) {
    // "A" is in no list, so the cases with these names begin at the alternative and drop one more
    // name each time.
    const FaceCandidates custom{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                QStringLiteral("D")};
    // The installed lists are often in the opposite order to the chain: {"D", "C", "B"} gives "B",
    // so the order of the candidates decides and not that of the families.
    const struct {
        const char* name;
        FaceCandidates candidates;
        QStringList installed;
        QString face;
    } cases[] = {
        {"wanted installed", For(kTagEnglish, kTagEnglish), {"DejaVu Sans", "Arial"}, "Arial"},
        {"Taiwan system, English chosen, no Arial", For(kTagEnglish, kTagChineseTraditional),
         {"DejaVu Sans", "Microsoft JhengHei"}, "Microsoft JhengHei"},
        {"system face before its alternative", For(kTagEnglish, kTagChineseTraditional),
         {"Microsoft JhengHei", QString::fromUtf16(u"微軟正黑體")}, QString::fromUtf16(u"微軟正黑體")},
        {"alternative before system faces", custom, {"D", "C", "B"}, "B"},
        {"system wanted before system alternative", custom, {"D", "C"}, "C"},
        {"system alternative", custom, {"D", "X"}, "D"},
        {"Arial Unicode MS before DejaVu Sans", For(kTagGerman, kTagGerman),
         {"DejaVu Sans", "Arial Unicode MS"}, "Arial Unicode MS"},
        {"DejaVu Sans on a plain Linux desktop", For(kTagEnglish, kTagEnglish),
         {"DejaVu Serif", "DejaVu Sans", "Liberation Sans"}, "DejaVu Sans"},
        {"names compare case-sensitively", For(kTagEnglish, kTagEnglish),
         {"arial", "ARIAL", "dejavu sans", "DejaVu Sans"}, "DejaVu Sans"},
        {"nothing known installed", For(kTagEnglish, kTagChineseSimplified), {"Noto Sans"}, kLastResort},
        {"no fonts at all", For(kTagGerman, kTagGerman), {}, kLastResort},
        {"empty candidates never match an empty name", FaceCandidates{}, {"", "DejaVu Sans"},
         "DejaVu Sans"},
    };
    // The empty third argument means there is no installer, so the private font step is left out.
    for (const auto& c : cases)
        EXPECT_EQ(chooseInterfaceFace(c.candidates, c.installed, {}, kLastResort), c.face) << c.name;
}

TEST(InterfaceFace, PrivateFontIsTriedOnlyWhenTheWantedFaceIsMissing) {
    const FaceCandidates c{QStringLiteral("Own Face"), QStringLiteral("Alt"), QStringLiteral("Sys"),
                           QStringLiteral("SysAlt")};
    int calls = 0;
    // Reports success without changing the installed list. The wanted face is still expected, so
    // the list is not searched again after an installation.
    auto installs = [&] { ++calls; return true; };
    auto fails = [&] { ++calls; return false; };

    // The wanted face is present, so the installer must not be called at all.
    EXPECT_EQ(chooseInterfaceFace(c, {"Own Face", "Alt"}, installs, kLastResort), QStringLiteral("Own Face"));
    EXPECT_EQ(calls, 0);

    // Installed from the program's font folder: the face stays the wanted one.
    EXPECT_EQ(chooseInterfaceFace(c, {"Alt"}, installs, kLastResort), QStringLiteral("Own Face"));
    EXPECT_EQ(calls, 1);

    // A failed installation is not an error; the chain goes on with the alternative.
    EXPECT_EQ(chooseInterfaceFace(c, {"Alt"}, fails, kLastResort), QStringLiteral("Alt"));
    EXPECT_EQ(calls, 2);
}

// The look-up the shell does on a Traditional Chinese system with English
// chosen where "Arial" is missing but "Microsoft JhengHei" is installed.
TEST(InterfaceFace, TaiwanSystemWithEnglishUsesJhengHeiWithBig5) {
    LanguageSelection s;
    // 0x0404 is the Windows language id for Taiwan. Of the four candidates, "Arial" twice and the
    // Chinese name are missing, so the fourth, "Microsoft JhengHei", is taken.
    s.select(0x0404, kTagEnglish);
    const QString face = chooseInterfaceFace(candidatesFor(s.current(), s.system()),
                                             {"Microsoft JhengHei", "DejaVu Sans"}, {}, kLastResort);
    s.setInterfaceFace(face);
    EXPECT_EQ(face, QStringLiteral("Microsoft JhengHei"));
    // The charset follows the system while the texts stay English, as row 1 below shows.
    EXPECT_EQ(s.interfaceCharset(), kChineseBig5Charset);
    EXPECT_EQ(s.text(1), QStringLiteral("English"));
}

TEST(InterfaceFace, PlainFamilyNamesAddNamesWithoutFoundry) {
    // Qt may write a family as "Name [Foundry]". Both "Foo" entries shorten to a name already in
    // the list, so the six inputs stay six. "Odd]" has no opening bracket and "[Only]" would leave
    // an empty name, so neither adds a short form.
    const QStringList out = plainFamilyNames(
        {"Foo [Bar]", "Foo [Baz]", "Plain", "Odd]", "[Only]", "Foo"});
    EXPECT_TRUE(out.contains("Foo"));
    EXPECT_TRUE(out.contains("Foo [Bar]"));
    EXPECT_TRUE(out.contains("Plain"));
    EXPECT_TRUE(out.contains("Odd]"));
    EXPECT_TRUE(out.contains("[Only]"));
    EXPECT_FALSE(out.contains("Odd"));
    EXPECT_FALSE(out.contains(""));
    EXPECT_EQ(out.count("Foo"), 1);
    EXPECT_EQ(out.size(), 6);
}
