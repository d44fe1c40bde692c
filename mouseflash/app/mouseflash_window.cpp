/*
 * Shows the progress of the update in a window of fixed size and hands its button clicks and close
 * requests to the core. The core drives it through the view methods, which mostly pass a value on
 * to one widget, while the window reaches the core through core_, set after both exist. A hidden
 * text box holds the firmware image: setImageLines must fill it before imageText reads it back for
 * the core. A gauge widget that paints itself and a separate version window complete it.
 */
#include "mouseflash/app/mouseflash_window.h"

#include "firmware/firmware_update.h"
#include "program/text_format.h"
#include "shell/lang/languages.h"

#include <qdrawutil.h>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace vx::mouseflash {

namespace {

// The switch has no default, so a compiler can warn when a colour is added to LogColour and not
// here. The return after it covers values outside the enum.
QColor colourOf(LogColour c) {
    switch (c) {
    case LogColour::Black: return QColor(0, 0, 0);
    case LogColour::Green: return QColor(0, 0x80, 0);
    case LogColour::Red: return QColor(0xFF, 0, 0);
    case LogColour::Blue: return QColor(0, 0, 0xFF);
    case LogColour::Navy: return QColor(0, 0, 0x80);
    case LogColour::Purple: return QColor(0x80, 0, 0x80);
    }
    return QColor(0, 0, 0);
}

// The mouse picture: lit and cabled when a mouse is there, grey otherwise.
QPixmap mousePicture(bool connected) {
    // The same 96 x 120 as the image labels, so the picture is shown unscaled.
    QPixmap pm(96, 120);
    // A new QPixmap has undefined contents, so it must be filled before the painting starts.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = connected ? QColor(0x30, 0x30, 0x34) : QColor(0xB0, 0xB0, 0xB0);
    const QColor accent = connected ? QColor(0x00, 0xC8, 0x50) : QColor(0x90, 0x90, 0x90);
    // Cable.
    QPainterPath cable;
    // The cable starts at y 30, inside the body, whose top edge is at 28. The body is painted
    // later and covers that end, so the order of drawing matters.
    cable.moveTo(48, 30);
    cable.cubicTo(48, 14, 62, 14, 62, 2);
    p.setPen(QPen(connected ? body : QColor(0xC8, 0xC8, 0xC8), 3, connected ? Qt::SolidLine : Qt::DashLine));
    p.drawPath(cable);
    // Body and buttons.
    p.setPen(QPen(body.darker(140), 2));
    p.setBrush(body);
    // The body spans x 18 to 78, so its middle is 48. The cable, the line between the buttons and
    // the wheel (45 plus half of 6) all sit on that middle; move them together.
    p.drawRoundedRect(QRectF(18, 28, 60, 86), 30, 34);
    p.setPen(QPen(accent, 2));
    p.drawLine(QPointF(48, 30), QPointF(48, 62));
    p.drawLine(QPointF(20, 62), QPointF(76, 62));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(45, 38, 6, 14), 3, 3);   // wheel
    return pm;
}

}  // namespace

// --- CGauge -----------------------------------------------------------------------

CGauge::CGauge(QWidget* parent) : QWidget(parent) { setMinimumHeight(22); }

// Keeps max_ at least one above min_, because paintEvent divides by the difference: setRange(5, 5)
// gives 5 to 6. value_ is not clamped again here, so a new range should be followed by setValue.
// update() only schedules the painting, so both calls take effect before the gauge is drawn.
void CGauge::setRange(int min, int max) {
    min_ = min;
    max_ = max > min ? max : min + 1;
    update();
}

void CGauge::setValue(int value) {
    // Steps that add up to more than the range stop at 100 percent instead of painting past the
    // edge.
    value_ = std::clamp(value, min_, max_);
    update();
}

// With a range of 0 to 200 and a value of 50, percent is 25 and a 468 pixel wide gauge fills 464 *
// 50 / 200 = 116 pixels. The division rounds down, so 100% appears only at the maximum. The
// products are made in 64 bits, since value times 100 would overflow an int above about 21
// million.
void CGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, Qt::white);
    const int percent = int((int64_t(value_ - min_) * 100) / (max_ - min_));
    // Leaves two pixels on each side for the panel edge, which is drawn afterwards with that line
    // width.
    QRect filled = r.adjusted(2, 2, -2, -2);
    filled.setWidth(int(int64_t(filled.width()) * (value_ - min_) / (max_ - min_)));
    p.fillRect(filled, QColor(0, 0xFF, 0xFF));   // aqua
    qDrawShadePanel(&p, r, palette(), true, 2);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

// --- the window -------------------------------------------------------------------------

MouseFlashWindow::MouseFlashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("Form1");
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);

    // The widgets are children of this window, so Qt deletes them with it and no destructor has
    // to.
    image1_ = new QLabel(this);
    image1_->setObjectName("Image1");
    image1_->setPixmap(mousePicture(true));
    image2_ = new QLabel(this);
    image2_->setObjectName("Image2");
    image2_->setPixmap(mousePicture(false));
    // Both pictures lie on the same spot, and showBridgePicture shows one and hides the other. The
    // grey one is visible at first.
    image1_->setGeometry(16, 16, 96, 120);
    image2_->setGeometry(16, 16, 96, 120);
    image1_->hide();

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName("StatusLabel");
    QFont sf = font();
    sf.setPixelSize(17);
    sf.setBold(true);
    statusLabel_->setFont(sf);
    statusLabel_->setWordWrap(true);
    statusLabel_->setGeometry(128, 16, 356, 48);

    auto* hexCaption = new QLabel(QStringLiteral("Hex file checksum :"), this);
    hexCaption->setGeometry(128, 76, 160, 20);
    hexFileChecksumLabel_ = new QLabel(this);
    hexFileChecksumLabel_->setObjectName("HexFileChecksumLabel");
    hexFileChecksumLabel_->setGeometry(292, 76, 120, 20);
    auto* devCaption = new QLabel(QStringLiteral("Device code checksum:"), this);
    devCaption->setGeometry(128, 100, 160, 20);
    deviceCodeChecksumLabel_ = new QLabel(this);
    deviceCodeChecksumLabel_->setObjectName("DeviceCodeChecksumLabel");
    deviceCodeChecksumLabel_->setGeometry(292, 100, 120, 20);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    mono.setBold(true);
    hexFileChecksumLabel_->setFont(mono);
    deviceCodeChecksumLabel_->setFont(mono);

    burnerCGauge_ = new CGauge(this);
    burnerCGauge_->setObjectName("BurnerCGauge");
    burnerCGauge_->setGeometry(16, 148, 468, 24);

    // The log of every step, in colour.
    richEdit1_ = new QTextEdit(this);
    richEdit1_->setObjectName("RichEdit1");
    richEdit1_->setReadOnly(true);
    richEdit1_->setGeometry(16, 184, 468, 220);

    // File and update buttons: there for the hidden manual mode.
    openHexFileButton_ = new QPushButton(QStringLiteral("Open firmware file"), this);
    openHexFileButton_->setObjectName("OpenHexFileButton");
    openHexFileButton_->hide();
    autoBurnButton_ = new QPushButton(QStringLiteral("Update mouse"), this);
    autoBurnButton_->setObjectName("AutoBurnButton");
    autoBurnButton_->hide();
    hexFileNameEdit_ = new QLineEdit(this);
    hexFileNameEdit_->setObjectName("HexFileNameEdit");
    hexFileNameEdit_->hide();
    // The window is made before the core, so both handlers test core_: a click before setCore does
    // nothing.
    connect(openHexFileButton_, &QPushButton::clicked, this, [this] { if (core_) core_->openHexFileButtonClick(); });
    connect(autoBurnButton_, &QPushButton::clicked, this, [this] { if (core_) core_->autoBurnButtonClick(); });

    // Memo1 carries the firmware image as Intel HEX lines.
    memo1_ = new QPlainTextEdit(this);
    memo1_->setObjectName("Memo1");
    memo1_->hide();

    // The positions above are absolute, so the window must not be resized. The widest widgets end
    // at x 484 and the log at y 404, which leaves a 16 pixel margin on the right and at the
    // bottom.
    setFixedSize(500, 420);
}

void MouseFlashWindow::setImageLines(const QString& hexText) { memo1_->setPlainText(hexText); }

// Rebuilds the image text with one form of line ending: lines "A", "B" and two empty ones give
// "A\r\nB", with no line break at the end. Empty lines inside the text are kept, and an empty box
// gives an empty string.
std::string MouseFlashWindow::imageText() const {
    QStringList lines;
    for (const QString& l : memo1_->toPlainText().split('\n')) {
        QString line = l;
        if (line.endsWith('\r')) line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(QStringLiteral("\r\n")).toStdString();
}

void MouseFlashWindow::setCaption(const QString& text) { setWindowTitle(text); }

void MouseFlashWindow::setStatus(const QString& text, LogColour colour) {
    statusLabel_->setText(text);
    QPalette p = statusLabel_->palette();
    p.setColor(QPalette::WindowText, colourOf(colour));
    statusLabel_->setPalette(p);
}

void MouseFlashWindow::clearLog() { richEdit1_->clear(); }

// Writes at the end of the document wherever the user has clicked or selected, then scrolls there.
void MouseFlashWindow::appendLog(const QString& line, LogColour colour) {
    QTextCharFormat fmt;
    fmt.setForeground(colourOf(colour));
    QTextCursor c = richEdit1_->textCursor();
    c.movePosition(QTextCursor::End);
    // An empty document already has one block; inserting another would put a blank line above the
    // first entry.
    if (!richEdit1_->document()->isEmpty()) c.insertBlock();
    // The format goes with the text, so each line keeps its own colour whatever the line before it
    // used.
    c.insertText(line, fmt);
    richEdit1_->setTextCursor(c);
    richEdit1_->verticalScrollBar()->setValue(richEdit1_->verticalScrollBar()->maximum());
}

void MouseFlashWindow::setHexChecksumText(const QString& text) { hexFileChecksumLabel_->setText(text); }
void MouseFlashWindow::setDeviceChecksumText(const QString& text) { deviceCodeChecksumLabel_->setText(text); }
void MouseFlashWindow::setProgressRange(int min, int max) { burnerCGauge_->setRange(min, max); }
void MouseFlashWindow::setProgress(int value) { burnerCGauge_->setValue(value); }

void MouseFlashWindow::showBridgePicture(bool bridge) {
    image1_->setVisible(bridge);
    image2_->setVisible(!bridge);
}

// Both buttons change together. During an update this keeps a new file from replacing the image
// that burnFlash is reading.
void MouseFlashWindow::setUpdateEnabled(bool enabled) {
    openHexFileButton_->setEnabled(enabled);
    autoBurnButton_->setEnabled(enabled);
}

void MouseFlashWindow::setFileName(const QString& name) { hexFileNameEdit_->setText(name); }

void MouseFlashWindow::closeEvent(QCloseEvent* event) {
    // No closing while the flash is erased or burnt; the window says why (a
    // box that does not wait, so the burning goes on).
    if (core_ && core_->writing()) {
        // Without this the event would stay accepted, as Qt's close events are by default, and the
        // window would close.
        event->ignore();
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    vx::lang::text(vx::firmware::kRowCloseRefusedWhileWriting), QMessageBox::Ok, this);
        // open() returns at once, so nothing here can delete the box later. Without the attribute
        // each refused close would leave one behind until the window itself goes.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // Also reached during the verification, when writing() is false again.
    event->accept();
}

void MouseFlashWindow::showFileError(const QString& text) {
    // Unlike the box in closeEvent, this one returns only after the user has dismissed it.
    QMessageBox::critical(this, QStringLiteral("File Error"), text);
}

QString MouseFlashWindow::askHexFile() {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Hex file (*.hex)"));
}

// --- TForm2 ---------------------------------------------------------------------------------

QString versionFormText(const QString& fileVersion) {
    QStringList parts = fileVersion.split('.');
    while (parts.size() < 4) parts << QStringLiteral("0");
    bool ok = false;
    // A build part that is not a number leaves ok false and is shown as 0000.
    int build = parts[3].toInt(&ok);
    // The three-text arg fills %1 to %3 in one pass, and the second arg then fills %4. Four is a
    // minimum width, so build 12345 keeps all its digits.
    return QStringLiteral("Version : %1.%2.%3(build:%4)")
        .arg(parts[0], parts[1], parts[2])
        .arg(ok ? build : 0, 4, 10, QLatin1Char('0'));
}

// The text is worked out once, here, and versionText() reads it back from the label.
VersionForm::VersionForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form2");
    apVersionLabel_ = new QLabel(this);
    apVersionLabel_->setObjectName("ApVersionLabel");
    apVersionLabel_->setText(versionFormText(vx::program::fileVersionText()));
    apVersionLabel_->setGeometry(16, 16, 260, 24);
    resize(300, 60);
}

QString VersionForm::versionText() const { return apVersionLabel_->text(); }

}  // namespace vx::mouseflash
