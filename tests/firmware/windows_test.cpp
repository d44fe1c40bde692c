/*
 * Drives the two flash windows without showing them itself, and looks their controls up by object
 * name to compare texts, geometry, visibility and colours. The keyboard window is put through its
 * states one after another on a single object, and one shared layout check runs after each state.
 * The settings test writes a value through QSettings and reads it back through the core. The mouse
 * window tests cover the coloured log, the version text and the joining of image lines.
 */
#include "keyflash/keyflash_core.h"
#include "keyflash/keyflash_window.h"
#include "mouseflash/app/mouseflash_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace vx::keyflash;

namespace {

// EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
// returns a value. A missing control is reported by name, and the null pointer still goes back to
// the caller.
template <typename T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Stacked from the top with 8 pixels between the visible controls; bar and
// panel reach the same right edge; the buttons around the centre.
void checkLayout(KeyFlashWindow& w, bool confirmCancel) {
    std::vector<QWidget*> column;
    for (const char* n : {"LabelMsg", "LabelMsgVer", "LabelHintWarning", "LabelMsgWarning"}) {
        auto* l = child<QLabel>(w, n);
        // isHidden() reads the control's own flag, so it gives an answer even while the window is
        // not on screen. Hidden labels are left out, and the next visible control must move up to
        // close the gap.
        if (!l->isHidden()) column.push_back(l);
    }
    auto* bar = child<QProgressBar>(w, "ProgressBarDownload");
    auto* panel = child<QLabel>(w, "PanelResult");
    column.push_back(bar);
    column.push_back(panel);
    // QRect::bottom() is y + height - 1, so the + 1 gives the first free row. A label at y 10 with
    // height 20 has bottom 29, and the next control must start at 38.
    for (size_t i = 1; i < column.size(); ++i)
        EXPECT_EQ(column[i]->y(), column[i - 1]->geometry().bottom() + 1 + 8) << column[i]->objectName().toStdString();
    EXPECT_EQ(bar->geometry().right(), panel->geometry().right());
    EXPECT_EQ(bar->x(), panel->x());

    auto* yes = child<QPushButton>(w, "ButtonYes");
    auto* no = child<QPushButton>(w, "ButtonNo");
    auto* ok = child<QPushButton>(w, "ButtonOk");
    const int centre = w.width() / 2;
    const int buttonsTop = panel->geometry().bottom() + 1 + 8;
    EXPECT_EQ(yes->isHidden(), !confirmCancel);
    EXPECT_EQ(no->isHidden(), !confirmCancel);
    EXPECT_EQ(ok->isHidden(), confirmCancel);
    if (confirmCancel) {
        // In a window 400 wide the centre is 200: Cancel's last pixel column is 191 and Confirm
        // starts at 208, which leaves 16 pixels between them.
        EXPECT_EQ(no->geometry().right() + 1, centre - 8);
        EXPECT_EQ(yes->x(), centre + 8);
        EXPECT_EQ(yes->y(), buttonsTop);
        EXPECT_EQ(no->y(), buttonsTop);
    } else {
        // Integer halves may differ by one. A button at x 160 with width 80 has its centre at 199
        // where the window's is 200.
        EXPECT_LE(std::abs(ok->geometry().center().x() - centre), 1);
        EXPECT_EQ(ok->y(), buttonsTop);
    }
    EXPECT_GT(w.height(), (confirmCancel ? yes : ok)->geometry().bottom());
}

TEST(KeyFlashWindow, LayoutOfEachState) {
    KeyFlashWindow w;
    for (int state = 0; state <= 4; ++state) {
        SCOPED_TRACE(state);
        // The same window serves all five states, so controls hidden by one state must come back
        // in the right place in the next.
        StateTexts t = KeyFlashCore::textsOf(state, 0x0105, 0x0110);
        w.showState(t);
        EXPECT_EQ(child<QLabel>(w, "LabelMsg")->text(), t.heading);
        EXPECT_EQ(child<QLabel>(w, "LabelMsgVer")->isHidden(), t.details.isEmpty());
        EXPECT_EQ(child<QLabel>(w, "LabelHintWarning")->isHidden(), t.warning.isEmpty());
        // The hint keeps its text even in states where it is hidden.
        EXPECT_EQ(child<QLabel>(w, "LabelHintWarning")->text(), "Warning:");
        checkLayout(w, state == 1);
    }
    EXPECT_EQ(child<QPushButton>(w, "ButtonYes")->text(), "Confirm");
    EXPECT_EQ(child<QPushButton>(w, "ButtonNo")->text(), "Cancel");
    EXPECT_EQ(child<QPushButton>(w, "ButtonOk")->text(), "OK");
}

TEST(KeyFlashWindow, ResultColours) {
    KeyFlashWindow w;
    struct Case { ResultColour colour; QColor expected; };
    const Case cases[] = {{ResultColour::Black, QColor(0, 0, 0)}, {ResultColour::Grey, QColor(0x80, 0x80, 0x80)},
                          {ResultColour::Blue, QColor(0, 0, 0xFF)}, {ResultColour::Green, QColor(0, 0x80, 0)},
                          {ResultColour::Red, QColor(0xFF, 0, 0)}};
    auto* panel = child<QLabel>(w, "PanelResult");
    for (const auto& c : cases) {
        w.showResult("Download Fail!", c.colour, false);
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), c.expected);
    }
    EXPECT_EQ(panel->text(), "Download Fail!");
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
}

TEST(KeyFlashSettings, ServiceCodeIsASetting) {
    // Test mode moves the user locations of QStandardPaths to test ones. It holds for the whole
    // process, so tests that run later see it too.
    QStandardPaths::setTestModeEnabled(true);
    QSettings s(QStringLiteral("Veltrax"), QStringLiteral("keyflash"));
    s.remove(QStringLiteral("ServiceCode"));
    s.sync();
    EXPECT_TRUE(KeyFlashCore::serviceCodeSetting().isEmpty());   // none shipped
    s.setValue(QStringLiteral("ServiceCode"), QStringLiteral("Qx9!Lm"));
    s.sync();
    EXPECT_EQ(KeyFlashCore::serviceCodeSetting(), "Qx9!Lm");
    s.setValue(QStringLiteral("ServiceCode"), QStringLiteral("short"));
    s.sync();
    // A value of five characters reads as if none were set, while the one of six above comes back
    // unchanged.
    EXPECT_TRUE(KeyFlashCore::serviceCodeSetting().isEmpty());
    s.remove(QStringLiteral("ServiceCode"));
}

TEST(MouseFlashWindow, LogColoursAndVersionForm) {
    using namespace vx::mouseflash;
    MouseFlashWindow w;
    w.appendLog("Load FW successful.", LogColour::Green);
    w.appendLog("Checksum doesn't match, burn flash failure !!!", LogColour::Red);
    w.appendLog("R17 Mouse unplug.", LogColour::Blue);
    auto* log = child<QTextEdit>(w, "RichEdit1");
    QTextBlock b = log->document()->firstBlock();
    const std::pair<QString, QColor> expected[] = {{"Load FW successful.", QColor(0, 0x80, 0)},
                                                   {"Checksum doesn't match, burn flash failure !!!", QColor(0xFF, 0, 0)},
                                                   {"R17 Mouse unplug.", QColor(0, 0, 0xFF)}};
    for (const auto& [text, colour] : expected) {
        // Fatal, because the fragment lookup below needs a valid block.
        ASSERT_TRUE(b.isValid());
        EXPECT_EQ(b.text(), text);
        EXPECT_EQ(b.begin().fragment().charFormat().foreground().color(), colour);
        b = b.next();
    }
    w.clearLog();
    EXPECT_TRUE(log->document()->isEmpty());

    EXPECT_EQ(versionFormText("1.0.0"), "Version : 1.0.0(build:0000)");
    // The fourth part is padded to four digits, so 56 becomes 0056. Missing parts count as 0,
    // except the first, which stays blank.
    EXPECT_EQ(versionFormText("2.3.4.56"), "Version : 2.3.4(build:0056)");
    EXPECT_EQ(versionFormText(""), "Version : .0.0(build:0000)");
}

TEST(MouseFlashWindow, CarriedImageLinesJoinWithCrLf) {
    using namespace vx::mouseflash;
    MouseFlashWindow w;
    w.setImageLines(":00000001FF\n:0400000001020304F2\n");
    // The line feed between the two lines becomes CR LF, and the one at the end adds nothing.
    EXPECT_EQ(w.imageText(), ":00000001FF\r\n:0400000001020304F2");
}

}  // namespace
