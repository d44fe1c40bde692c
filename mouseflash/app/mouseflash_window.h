// mouseflash's plain window (MainWindow): status line, the two checksums, the
// aqua progress gauge, the mouse picture (connected or not), the coloured
// log, and the hidden file and update buttons.
#pragma once

#include "mouseflash/app/mouseflash_core.h"

#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace vx::mouseflash {

// The progress gauge: a sunken box filled in aqua with the percentage
// written in the middle.
class CGauge : public QWidget {
public:
    explicit CGauge(QWidget* parent = nullptr);
    void setRange(int min, int max);
    void setValue(int value);
    int value() const { return value_; }
    int maximum() const { return max_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0, max_ = 100, value_ = 0;
};

class MouseFlashWindow : public QWidget, public MouseFlashView {
    Q_OBJECT
public:
    explicit MouseFlashWindow(QWidget* parent = nullptr);
    void setCore(MouseFlashCore* core) { core_ = core; }

    // The carried image as the lines of Memo1, joined with CR LF.
    void setImageLines(const QString& hexText);
    std::string imageText() const;

    // MouseFlashView
    void setCaption(const QString& text) override;
    void setStatus(const QString& text, LogColour colour) override;
    void clearLog() override;
    void appendLog(const QString& line, LogColour colour) override;
    void setHexChecksumText(const QString& text) override;
    void setDeviceChecksumText(const QString& text) override;
    void setProgressRange(int min, int max) override;
    void setProgress(int value) override;
    void showBridgePicture(bool bridge) override;
    void setUpdateEnabled(bool enabled) override;
    void setFileName(const QString& name) override;
    void showFileError(const QString& text) override;
    QString askHexFile() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MouseFlashCore* core_ = nullptr;
    QLabel* image1_;
    QLabel* image2_;
    QLabel* statusLabel_;
    QLabel* hexFileChecksumLabel_;
    QLabel* deviceCodeChecksumLabel_;
    CGauge* burnerCGauge_;
    QPushButton* openHexFileButton_;
    QPushButton* autoBurnButton_;
    QLineEdit* hexFileNameEdit_;
    QTextEdit* richEdit1_;
    QPlainTextEdit* memo1_;
};

// TForm2: the version form, made at start and never shown.
class VersionForm : public QWidget {
public:
    explicit VersionForm(QWidget* parent = nullptr);
    QString versionText() const;

private:
    QLabel* apVersionLabel_;
};

// "Version : " + major.minor.release(build:NNNN) of a version text such as
// "1.0.0" or "1.2.3.45".
QString versionFormText(const QString& fileVersion);

}  // namespace vx::mouseflash
