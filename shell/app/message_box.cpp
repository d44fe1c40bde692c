/*
 * Runs a modal question or notice as one blocking call: a skin is loaded for the call, sized,
 * placed and captioned, a nested event loop waits, and the skin is dropped again. Clicks on skin
 * buttons come back through the callback given to Skin::create and end the dialog as accepted or
 * rejected, which the call turns into Ok or Cancel. modalDialogCount is raised for the length of
 * the call and lowered on both ways out.
 */
#include "shell/app/message_box.h"

#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "skin/skin_image.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vx::app {

using vx::skin::rgb;
using vx::skin::Skin;
using vx::skin::SkinButton;
namespace msg = vx::skin::names::message;

int MessageBox::modalDialogCount = 0;

namespace {
constexpr int kRowOk = 80;
constexpr int kRowCancel = 82;
constexpr int kRowWarning = 136;
}  // namespace

MessageBox::MessageBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("MessageBox"));
    setModal(true);
    image_ = new vx::skin::SkinImage(this);
    image_->move(0, 0);
}

// image_ is a child widget that the QDialog base deletes later, so the skin goes before the widget
// it was created with.
MessageBox::~MessageBox() { skin_.reset(); }

void MessageBox::reject() {
    // Escape and the window's own close answer Cancel.
    done(QDialog::Rejected);
}

void MessageBox::onClick(Skin*, SkinButton* button) {
    if (!button) return;
    // A button with a name other than these three leaves the box open.
    if (button->name == QLatin1String(msg::kOk))
        done(QDialog::Accepted);
    else if (button->name == QLatin1String(msg::kCancel) || button->name == QLatin1String(msg::kExit))
        done(QDialog::Rejected);
}

MessageBox::Answer MessageBox::showSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                                  const QString& detail) {
    ++modalDialogCount;
    skin_.reset();
    skin_ = Skin::create(skinsFolder_, skinFile, this, image_,
                          [this](Skin* s, SkinButton* b) { onClick(s, b); });
    if (!skin_) {
        --modalDialogCount;
        return Answer::Cancel;
    }
    QRect over = placeOver_ && placeOver_->isVisible() ? placeOver_->frameGeometry() : QRect();
    // With no window set, or a hidden one, the rectangle is empty and the primary screen's
    // available area is used.
    if (over.isEmpty()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
    }
    resize(image_->size());
    // QRect::right() is left + width - 1, so 1 is added to pass the outer edge: left 100 and width
    // 800 give right() 899, and 900 is passed.
    skin_->placeWindow(over.left(), over.top(), over.right() + 1, over.bottom() + 1, true, rgb(255, 255, 255));

    using Settings = Skin::TextSettings;
    Settings titleS{0, true, false, true, {}};
    Settings messageS{-1, true, true, true, {}};
    Settings detailS{0, true, true, true, {}};
    Settings buttonS{0, false, false, false, {}};
    const QString shownTitle = title.isEmpty() ? vx::lang::text(kRowWarning) : title;
    skin_->setText(QLatin1String(msg::kCaptionTitle), shownTitle, titleS, 16, rgb(0, 0, 0), vx::skin::kBold);
    skin_->setText(QLatin1String(msg::kCaptionMessage), message, messageS, 12, rgb(255, 255, 255), vx::skin::kBold);
    skin_->setText(QLatin1String(msg::kCaptionMessage1), detail, detailS, 8, rgb(255, 255, 255), 0);
    for (auto [name, row] : {std::pair{msg::kOk, kRowOk}, std::pair{msg::kCancel, kRowCancel}})
        skin_->setTextColors4(QLatin1String(name), vx::lang::text(row), buttonS, 10, rgb(128, 128, 128),
                              rgb(192, 192, 192), rgb(0, 0, 0), rgb(75, 75, 75), vx::skin::kBold);
    skin_->redrawAll();

    if (onShown) {
        // The zero timer fires only from the event loop that exec() starts, when the box is
        // already shown. The copy keeps the hook valid even if onShown is replaced before then.
        auto hook = onShown;
        QTimer::singleShot(0, this, [this, hook] { hook(this); });
    }
    const Answer answer = exec() == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
    skin_.reset();
    --modalDialogCount;
    return answer;
}


}  // namespace vx::app
