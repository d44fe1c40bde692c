/*
 * Shows a skinned message box modally and checks the number it returns: 1 for the OK element, 2
 * for the other ways out tried here and for a skin that cannot be loaded. ShowSkinnedMessage
 * returns only once the box is answered, so OnShown has to be set before the call and gives the
 * answer from inside it. Variables captured by reference carry what the callback saw out to the
 * checks that follow.
 */
#include "shell/app/message_box.h"

#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "tests/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace vx::app {
namespace {

namespace msg = vx::skin::names::message;

struct Answer {
    const char* how;  // element clicked, or "close" / "escape"
    int result;
};

class MessageBoxTest : public ::testing::TestWithParam<Answer> {};

TEST_P(MessageBoxTest, AnswersByElementOrClose) {
    vx::lang::SelectLanguageTables(0x0409, 0);
    apptest::SkinFixture skins;
    TFormHint box;
    box.SetSkinsFolder(skins.Folder());
    const Answer a = GetParam();
    // Stays -1 if OnShown never runs, so the later check against before + 1 also proves that the
    // box was really shown.
    int countWhileOpen = -1;
    box.OnShown = [&](TFormHint* b) {
        countWhileOpen = TFormHint::ModalDialogCount;
        const QString how = QLatin1String(a.how);
        if (how == QLatin1String("close"))
            b->close();
        else if (how == QLatin1String("escape"))
            QMetaObject::invokeMethod(b, "reject");
        else
            b->Skin()->InvokeClick(how);
    };
    const int before = TFormHint::ModalDialogCount;
    EXPECT_EQ(box.ShowSkinnedMessage(QLatin1String(msg::kFile), QStringLiteral("m"), QStringLiteral("t"),
                                     QStringLiteral("d")),
              a.result);
    EXPECT_EQ(countWhileOpen, before + 1);
    EXPECT_EQ(TFormHint::ModalDialogCount, before);
    EXPECT_EQ(box.Skin(), nullptr);  // the skin is freed when the box closes
}

INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxTest,
                         ::testing::Values(Answer{msg::kOk, 1}, Answer{msg::kCancel, 2}, Answer{msg::kExit, 2},
                                           Answer{"close", 2}, Answer{"escape", 2}));

// A skin file that is not in the folder gives the cancel answer, 2, at once; OnShown must not run
// and the modal count must not stay raised.
TEST(MessageBox, MissingSkinIsCancelWithoutShowing) {
    apptest::SkinFixture skins;
    TFormHint box;
    box.SetSkinsFolder(skins.Folder());
    bool shown = false;
    box.OnShown = [&](TFormHint*) { shown = true; };
    EXPECT_EQ(box.ShowSkinnedMessage(QStringLiteral("skin_none.ini"), QStringLiteral("m"), {}, {}), 2);
    EXPECT_FALSE(shown);
    EXPECT_EQ(TFormHint::ModalDialogCount, 0);
}

TEST(MessageBox, TextsGoIntoTheirElementsAndEmptyTitleIsWarning) {
    vx::lang::SelectLanguageTables(0x0409, 0);
    apptest::SkinFixture skins;
    TFormHint box;
    box.SetSkinsFolder(skins.Folder());
    // The captions are copied out while the box is open, because the skin that owns the buttons is
    // gone after the call returns.
    QString title, message, detail, ok, cancel;
    box.OnShown = [&](TFormHint* b) {
        auto* s = b->Skin();
        title = s->FindButton(QLatin1String(msg::kCaptionTitle))->Caption;
        message = s->FindButton(QLatin1String(msg::kCaptionMessage))->Caption;
        detail = s->FindButton(QLatin1String(msg::kCaptionMessage1))->Caption;
        ok = s->FindButton(QLatin1String(msg::kOk))->Caption;
        cancel = s->FindButton(QLatin1String(msg::kCancel))->Caption;
        s->InvokeClick(QLatin1String(msg::kOk));
    };
    // The third argument is the title: left empty, it becomes "Warning!", which relies on the
    // language chosen above. The fourth goes into the second message element.
    EXPECT_EQ(box.ShowSkinnedMessage(QLatin1String(msg::kFile), QStringLiteral("Question?"), QString(),
                                     QStringLiteral("More")),
              1);
    EXPECT_EQ(title, QStringLiteral("Warning!"));
    EXPECT_EQ(message, QStringLiteral("Question?"));
    EXPECT_EQ(detail, QStringLiteral("More"));
    EXPECT_EQ(ok, vx::lang::Text(80));
    EXPECT_EQ(cancel, vx::lang::Text(82));
}

}  // namespace
}  // namespace vx::app
