// keyflash's plain window: heading, version details, warning, progress
// bar, the coloured step result and the Confirm / Cancel / OK buttons,
// laid out top to bottom and sized to its contents.
#pragma once

#include "keyflash/keyflash_core.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vx::keyflash {

class KeyFlashWindow : public QWidget, public KeyFlashView {
    Q_OBJECT
public:
    explicit KeyFlashWindow(QWidget* parent = nullptr);

    void setCore(KeyFlashCore* core) { core_ = core; }

    // KeyFlashView
    void showState(const StateTexts& texts) override;
    void showResult(const QString& text, ResultColour colour, bool repaintNow) override;
    void setProgressRange(int min, int max) override;
    void setProgress(int value) override;
    void setConfirmCancelEnabled(bool enabled) override;
    void focusConfirm() override;
    void showMessage(const QString& text) override;

    // Places the controls after a change of texts.
    void relayout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void setTextIfDifferent(QLabel* label, const QString& text);

    KeyFlashCore* core_ = nullptr;
    QLabel* labelMsg_;
    QLabel* labelMsgVer_;
    QLabel* labelHintWarning_;
    QLabel* labelMsgWarning_;
    QProgressBar* progressBarDownload_;
    QLabel* panelResult_;
    QPushButton* buttonYes_;
    QPushButton* buttonNo_;
    QPushButton* buttonOk_;
    bool confirmCancel_ = false;
};

}  // namespace vx::keyflash
