/*
 * Runs the interface font selection against the fonts really installed on the machine.
 * LanguageSelection supplies the current and the system table, selectInterfaceFont picks a face
 * and hands it with a charset to the applier, and Applied records that call. Tests that need a
 * certain set of fonts skip themselves elsewhere. A font installed from the program folder
 * outlasts the call that installed it, so the last test ends with a terminating call that removes
 * it.
 */
#include "shell/lang/interface_font_qt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vx::lang;

namespace {

const char kDejaVuFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Applied {
    int calls = 0;
    QString face;
    int charset = -1;
    // The returned function writes into this object, so the object has to stay in place while the
    // function is in use.
    InterfaceFontApplier applier() {
        return [this](const QString& f, int c) {
            ++calls;
            face = f;
            charset = c;
        };
    }
};

// Row 2 names the font file, rows 3 and 4 the wanted face and its alternative. Neither face exists
// on a real system, so the selection gets as far as trying the file.
LanguageTable tableWithOwnFont(const QString& fontFile) {
    LanguageTable t;
    t.componentName = QStringLiteral("TestTable");
    t.tag = 9;
    t.charset = kAnsiCharset;
    t.rows = {QStringLiteral("x"), QStringLiteral("Test"), fontFile,
              QStringLiteral("No Such Face Anywhere 7f3a"), QStringLiteral("Also Missing 7f3a")};
    return t;
}

}  // namespace

TEST(SelectInterfaceFont, GermanOnThisDesktopUsesAnInstalledFace) {
    const QStringList families = installedFontFamilies();
    // The German table asks for Arial in both rows, and "Arial Unicode MS" is tried before "DejaVu
    // Sans", so either one installed would change the result.
    if (!families.contains("DejaVu Sans") || families.contains("Arial")
        || families.contains("Arial Unicode MS"))
        GTEST_SKIP() << "needs DejaVu Sans without Arial";
    LanguageSelection s;
    // 0x0407 is the Windows language id of German. With -1 no language is chosen by tag, and the
    // system's language is used.
    s.select(0x0407, -1);
    Applied applied;
    const auto result = selectInterfaceFont(applied.applier(), {}, s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->face, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(result->charset, kEastEuropeCharset);
    EXPECT_FALSE(result->privateFont);
    EXPECT_EQ(applied.calls, 1);
    EXPECT_EQ(applied.face, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(applied.charset, kEastEuropeCharset);
    // The face is also stored in the selection, not only passed to the applier.
    EXPECT_EQ(s.interfaceFace(), QStringLiteral("DejaVu Sans"));
}

TEST(SelectInterfaceFont, ChineseSystemGetsItsCharsetWithASubstituteFace) {
    const QStringList families = installedFontFamilies();
    if (!families.contains("DejaVu Sans") || families.contains("Arial"))
        GTEST_SKIP() << "needs DejaVu Sans without Arial";
    LanguageSelection s;
    // 0x0804 is Chinese as used in China. English is chosen, yet the charset expected below is
    // that of the system's table.
    s.select(0x0804, kTagEnglish);
    Applied applied;
    const auto result = selectInterfaceFont(applied.applier(), {}, s);
    ASSERT_TRUE(result);
    // Which substitute wins depends on the installed fonts, so only Arial is ruled out.
    EXPECT_NE(result->face, QStringLiteral("Arial"));
    EXPECT_EQ(applied.charset, kGb2312Charset);
}

TEST(SelectInterfaceFont, TerminatingAppliesNothing) {
    LanguageSelection s;
    s.select(0x0409, -1);
    Applied applied;
    InterfaceFontOptions options;
    options.terminating = true;
    EXPECT_FALSE(selectInterfaceFont(applied.applier(), options, s));
    EXPECT_EQ(applied.calls, 0);
    EXPECT_TRUE(s.interfaceFace().isEmpty());
}

TEST(SelectInterfaceFont, InstallsTheLanguagesOwnFontAndRemovesItLater) {
    if (!QFile::exists(kDejaVuFile))
        GTEST_SKIP() << "no font file to install";
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(QDir(program.path()).mkdir("font"));
    // A real font under another name, placed in the "font" folder below the program folder, where
    // the table's file name is looked up.
    ASSERT_TRUE(QFile::copy(kDejaVuFile, program.filePath("font/own.ttf")));

    const LanguageTable own = tableWithOwnFont(QStringLiteral("own.ttf"));
    const LanguageTable* english = tableByTag(kTagEnglish);
    LanguageSelection s;
    s.setTables(&own, english);
    InterfaceFontOptions options;
    options.programFolder = program.path();
    Applied applied;
    const auto result = selectInterfaceFont(applied.applier(), options, s);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->privateFont);
    EXPECT_TRUE(privateInterfaceFontInstalled());
    // The file holds DejaVu Sans, but the face reported is the one from row 3; the name inside the
    // file is not used.
    EXPECT_EQ(result->face, QStringLiteral("No Such Face Anywhere 7f3a"));
    EXPECT_EQ(applied.face, result->face);

    // The next selection removes it first; with no font file the chain applies.
    const LanguageTable missing = tableWithOwnFont(QStringLiteral("missing.ttf"));
    // There is no "missing.ttf" to install and both faces of the table are unknown, so the choice
    // falls to the system's faces and the general fallbacks.
    s.setTables(&missing, english);
    const auto again = selectInterfaceFont(applied.applier(), options, s);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->privateFont);
    EXPECT_FALSE(privateInterfaceFontInstalled());
    EXPECT_NE(again->face, QStringLiteral("No Such Face Anywhere 7f3a"));
    EXPECT_EQ(applied.calls, 2);

    // Shutdown removes a font that is still installed.
    s.setTables(&own, english);
    ASSERT_TRUE(selectInterfaceFont(applied.applier(), options, s));
    ASSERT_TRUE(privateInterfaceFontInstalled());
    options.terminating = true;
    // With terminating set the call still removes the font, though it returns no result.
    EXPECT_FALSE(selectInterfaceFont(applied.applier(), options, s));
    EXPECT_FALSE(privateInterfaceFontInstalled());
}
