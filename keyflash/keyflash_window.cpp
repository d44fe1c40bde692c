/*
 * Shows what the update core reports and hands the user's input back to it. showState stores the
 * texts and the button choice, then relayout computes each position by hand, without a Qt layout,
 * and fixes the window's size to fit. In the other direction a click on Confirm, typed characters
 * and requests to close go to core_, which stays null until setCore is called and is tested before
 * use.
 */
#include "keyflash/keyflash_window.h"

#include "firmware/firmware_update.h"
#include "shell/lang/languages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace vx::keyflash {

namespace {

constexpr int kGap = 8;       // between stacked controls and around the buttons' centre
constexpr int kMargin = 16;   // window edge
constexpr int kMinWidth = 520;

// Sizes are in pixels, like the fixed heights and button sizes below, so text and controls keep
// their proportions; the style hint helps Qt pick a similar family where Arial is missing.
QFont headingFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(21);
    f.setBold(true);
    return f;
}

QFont bodyFont() {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

QColor colourOf(ResultColour c) {
    switch (c) {
    case ResultColour::Black: return QColor(0, 0, 0);
    case ResultColour::Grey: return QColor(0x80, 0x80, 0x80);
    case ResultColour::Blue: return QColor(0, 0, 0xFF);
    case ResultColour::Green: return QColor(0, 0x80, 0);
    case ResultColour::Red: return QColor(0xFF, 0, 0);
    }
    // Reached only by a value outside the enumerators; with no default above, compilers can warn
    // when a new colour lacks a case.
    return QColor(0, 0, 0);
}

}  // namespace

// CustomizeWindowHint turns off the default title-bar controls, so only the listed ones are asked
// for; there is no maximise button, in keeping with the fixed size set in relayout.
KeyFlashWindow::KeyFlashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    // Caption and application title: the program file's name without its extension.
    QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // completeBaseName cuts at the last dot only, so "keyflash.v2.bin" gives "keyflash.v2".
    setWindowTitle(title);
    QApplication::setApplicationDisplayName(title);
    setFont(bodyFont());

    labelMsg_ = new QLabel(this);
    labelMsg_->setObjectName("LabelMsg");
    labelMsg_->setFont(headingFont());
    labelMsgVer_ = new QLabel(this);
    labelMsgVer_->setObjectName("LabelMsgVer");
    labelHintWarning_ = new QLabel(QStringLiteral("Warning:"), this);
    labelHintWarning_->setObjectName("LabelHintWarning");
    labelHintWarning_->setFont(headingFont());
    labelMsgWarning_ = new QLabel(this);
    labelMsgWarning_->setObjectName("LabelMsgWarning");
    progressBarDownload_ = new QProgressBar(this);
    progressBarDownload_->setObjectName("ProgressBarDownload");
    progressBarDownload_->setTextVisible(false);
    progressBarDownload_->setRange(0, 100);
    progressBarDownload_->setValue(0);
    progressBarDownload_->setFixedHeight(20);
    panelResult_ = new QLabel(this);
    panelResult_->setObjectName("PanelResult");
    panelResult_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelResult_->setAlignment(Qt::AlignCenter);
    panelResult_->setFixedHeight(32);
    buttonYes_ = new QPushButton(QStringLiteral("Confirm"), this);
    buttonYes_->setObjectName("ButtonYes");
    buttonNo_ = new QPushButton(QStringLiteral("Cancel"), this);
    buttonNo_->setObjectName("ButtonNo");
    buttonOk_ = new QPushButton(QStringLiteral("OK"), this);
    buttonOk_->setObjectName("ButtonOk");
    for (QPushButton* b : {buttonYes_, buttonNo_, buttonOk_}) b->setFixedSize(110, 32);

    connect(buttonYes_, &QPushButton::clicked, this, [this] { if (core_) core_->confirm(); });
    connect(buttonNo_, &QPushButton::clicked, this, &QWidget::close);
    connect(buttonOk_, &QPushButton::clicked, this, &QWidget::close);

    // Key preview: every character typed anywhere in the window.
    qApp->installEventFilter(this);
    // With the texts still empty this gives 520 by 132: margin 16, bar 20 + 8, result 32 + 8, OK
    // button 32, margin 16.
    relayout();
}

void KeyFlashWindow::setTextIfDifferent(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void KeyFlashWindow::showState(const StateTexts& t) {
    setTextIfDifferent(labelMsg_, t.heading);
    setTextIfDifferent(labelMsgVer_, t.details);
    setTextIfDifferent(labelMsgWarning_, t.warning);
    // Must be stored before relayout, which reads it to choose the buttons.
    confirmCancel_ = t.confirmCancel;
    relayout();
}

void KeyFlashWindow::relayout() {
    // An empty text hides its label; "Warning:" goes with its text. Laid
    // out from the texts, not from isVisible(), so that it also works
    // before the window is shown.
    const std::pair<QLabel*, bool> labels[] = {
        {labelMsg_, !labelMsg_->text().isEmpty()},
        {labelMsgVer_, !labelMsgVer_->text().isEmpty()},
        {labelHintWarning_, !labelMsgWarning_->text().isEmpty()},
        {labelMsgWarning_, !labelMsgWarning_->text().isEmpty()},
    };
    for (const auto& [label, shown] : labels) label->setVisible(shown);
    buttonYes_->setVisible(confirmCancel_);
    buttonNo_->setVisible(confirmCancel_);
    buttonOk_->setVisible(!confirmCancel_);

    // The widest shown label decides, but never below 520: a label 600 wide gives 600 + 2 * 16 =
    // 632.
    int width = kMinWidth;
    for (const auto& [label, shown] : labels)
        if (shown) width = std::max(width, label->sizeHint().width() + 2 * kMargin);

    int y = kMargin;
    for (const auto& [label, shown] : labels) {
        if (!shown) continue;
        QSize s = label->sizeHint();
        label->setGeometry(kMargin, y, s.width(), s.height());
        y += s.height() + kGap;
    }
    progressBarDownload_->setGeometry(kMargin, y, width - 2 * kMargin, progressBarDownload_->height());
    y += progressBarDownload_->height() + kGap;
    panelResult_->setGeometry(kMargin, y, width - 2 * kMargin, panelResult_->height());
    y += panelResult_->height() + kGap;

    // At width 520 the centre is 260: OK starts at 205, Cancel spans 142 to 252 and Confirm 268 to
    // 378. OK may overlap the other two because it is never shown together with them.
    const int centre = width / 2;
    const int bh = buttonOk_->height(), bw = buttonOk_->width();
    buttonOk_->move(centre - bw / 2, y);
    buttonNo_->move(centre - kGap - bw, y);   // ends 8 px left of the centre
    buttonYes_->move(centre + kGap, y);       // starts 8 px right of it
    y += bh + kMargin;

    // Grows and shrinks about its centre, so it stays where it was put.
    const QPoint centreBefore = geometry().center();
    // Before the first show there is no place the user chose, so only the size is set.
    const bool placed = isVisible();
    setFixedSize(width, y);
    if (placed) move(centreBefore - QPoint(width / 2, y / 2));
    update();
}

void KeyFlashWindow::showResult(const QString& text, ResultColour colour, bool repaintNow) {
    panelResult_->setText(text);
    QPalette p = panelResult_->palette();
    p.setColor(QPalette::WindowText, colourOf(colour));
    panelResult_->setPalette(p);
    // Paints at once instead of on return to the event loop. The core shows several steps inside
    // one confirm call, such as "Download Success." directly followed by "Restart Device...", and
    // the first would otherwise be replaced unseen.
    if (repaintNow) panelResult_->repaint();
}

void KeyFlashWindow::setProgressRange(int min, int max) { progressBarDownload_->setRange(min, max); }

void KeyFlashWindow::setProgress(int value) { progressBarDownload_->setValue(value); }

void KeyFlashWindow::setConfirmCancelEnabled(bool enabled) {
    buttonYes_->setEnabled(enabled);
    buttonNo_->setEnabled(enabled);
}

// The core also calls this in state 2, where Confirm is hidden outside service mode; the request
// is then dropped. Callers must show and enable the button first for it to take effect.
void KeyFlashWindow::focusConfirm() {
    if (buttonYes_->isVisible() && buttonYes_->isEnabled()) buttonYes_->setFocus();
}

// Blocks until the user closes the box. confirm calls this with busy_ still set, so device changes
// and close requests that arrive meanwhile are treated as during an update.
void KeyFlashWindow::showMessage(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
}

void KeyFlashWindow::closeEvent(QCloseEvent* event) {
    // No closing while an update runs; the window says why (a box that does
    // not wait, so the update goes on).
    if (core_ && !core_->canClose()) {
        event->ignore();
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    vx::lang::text(vx::firmware::kRowCloseRefusedWhileWriting), QMessageBox::Ok, this);
        // No pointer to the box is kept, so it deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    event->accept();
}

// Installed on the application, so it sees events for other windows too; the window() test leaves
// out message boxes, which are windows of their own. The event is passed on, so keys still do
// their normal work.
bool KeyFlashWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && core_) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) core_->keyTyped(static_cast<QKeyEvent*>(event)->text());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx::keyflash
