/*
 * Opens the skinned message box and answers it from its own onShown hook, because
 * showSkinnedMessage returns only after the box has been answered. The hook is also the place to
 * read captions and the number of open modal dialogs, since the skin is freed and the count
 * restored by the time the call returns. A skin file that cannot be found takes a separate path:
 * the hook is not called and the answer is Cancel.
 */
#include "shell/app/message_box.h"

#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "tests/shell/app/skin_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace vx::app {
namespace {

namespace msg = vx::skin::names::message;

// One row of the parameterized test; not to be confused with MessageBox::Answer, which is the
// box's own result.
struct Answer {
    const char* how;  // element clicked, or "close" / "escape"
    MessageBox::Answer result;
};

class MessageBoxTest : public ::testing::TestWithParam<Answer> {};

TEST_P(MessageBoxTest, AnswersByElementOrClose) {
    vx::lang::selectLanguageTables(0x0409, 0);
    // Declared before the box, so it is destroyed after it.
    apptest::SkinFixture skins;
    MessageBox box;
    box.setSkinsFolder(skins.folder());
    const Answer a = GetParam();
    // No real count is -1, so the check after the call fails if the hook did not run.
    int countWhileOpen = -1;
    box.onShown = [&](MessageBox* b) {
        countWhileOpen = MessageBox::modalDialogCount;
        const QString how = QLatin1String(a.how);
        if (how == QLatin1String("close"))
            b->close();
        else if (how == QLatin1String("escape"))
            QMetaObject::invokeMethod(b, "reject");
        else
            b->skin()->invokeClick(how);
    };
    // The count is shared by all boxes in the process, so it is compared with its value before the
    // call, not with a fixed number.
    const int before = MessageBox::modalDialogCount;
    EXPECT_EQ(box.showSkinnedMessage(QLatin1String(msg::kFile), QStringLiteral("m"), QStringLiteral("t"),
                                     QStringLiteral("d")),
              a.result);
    EXPECT_EQ(countWhileOpen, before + 1);
    EXPECT_EQ(MessageBox::modalDialogCount, before);
    EXPECT_EQ(box.skin(), nullptr);  // the skin is freed when the box closes
}

// Of these five ways only the Ok element confirms; dismissing the box by any of the others must
// count as Cancel.
INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxTest,
                         ::testing::Values(Answer{msg::kOk, MessageBox::Answer::Ok},
                                           Answer{msg::kCancel, MessageBox::Answer::Cancel},
                                           Answer{msg::kExit, MessageBox::Answer::Cancel},
                                           Answer{"close", MessageBox::Answer::Cancel},
                                           Answer{"escape", MessageBox::Answer::Cancel}));

TEST(MessageBox, MissingSkinIsCancelWithoutShowing) {
    apptest::SkinFixture skins;
    MessageBox box;
    box.setSkinsFolder(skins.folder());
    bool shown = false;
    box.onShown = [&](MessageBox*) { shown = true; };
    EXPECT_EQ(box.showSkinnedMessage(QStringLiteral("skin_none.ini"), QStringLiteral("m"), {}, {}),
              MessageBox::Answer::Cancel);
    EXPECT_FALSE(shown);
    // An absolute zero: a count left raised by an earlier box in this process would fail here too.
    EXPECT_EQ(MessageBox::modalDialogCount, 0);
}

TEST(MessageBox, TextsGoIntoTheirElementsAndEmptyTitleIsWarning) {
    vx::lang::selectLanguageTables(0x0409, 0);
    apptest::SkinFixture skins;
    MessageBox box;
    box.setSkinsFolder(skins.folder());
    QString title, message, detail, ok, cancel;
    box.onShown = [&](MessageBox* b) {
        auto* s = b->skin();
        title = s->findButton(QLatin1String(msg::kCaptionTitle))->caption;
        message = s->findButton(QLatin1String(msg::kCaptionMessage))->caption;
        detail = s->findButton(QLatin1String(msg::kCaptionMessage1))->caption;
        ok = s->findButton(QLatin1String(msg::kOk))->caption;
        cancel = s->findButton(QLatin1String(msg::kCancel))->caption;
        s->invokeClick(QLatin1String(msg::kOk));
    };
    // The order is skin file, message, title, detail. The title is the empty one, which the box
    // must replace with its warning text.
    EXPECT_EQ(box.showSkinnedMessage(QLatin1String(msg::kFile), QStringLiteral("Question?"), QString(),
                                     QStringLiteral("More")),
              MessageBox::Answer::Ok);
    EXPECT_EQ(title, QStringLiteral("Warning!"));
    EXPECT_EQ(message, QStringLiteral("Question?"));
    EXPECT_EQ(detail, QStringLiteral("More"));
    // The button captions are not passed in; they come from rows 80 and 82 of the language table.
    EXPECT_EQ(ok, vx::lang::text(80));
    EXPECT_EQ(cancel, vx::lang::text(82));
}

}  // namespace
}  // namespace vx::app
