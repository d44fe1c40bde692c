#include "shell/app/message_box.h"

#include "shell/lang/languages.h"
#include "skin/names/skin_names.h"
#include "skin/skin_image.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vx::app {

using vx::skin::Rgb;
using vx::skin::TSkin;
using vx::skin::TSkinButton;
namespace msg = vx::skin::names::message;

int TFormHint::ModalDialogCount = 0;

namespace {
constexpr int kRowOk = 80;
constexpr int kRowCancel = 82;
constexpr int kRowWarning = 136;
}  // namespace

TFormHint::TFormHint(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("TFormHint"));
    setModal(true);
    image_ = new vx::skin::TSkinImage(this);
    image_->move(0, 0);
}

TFormHint::~TFormHint() { skin_.reset(); }

void TFormHint::reject() {
    // Escape and the window's own close answer Cancel.
    done(2);
}

void TFormHint::OnClick(TSkin*, TSkinButton* button) {
    if (!button) return;
    if (button->Name == QLatin1String(msg::kOk))
        done(1);
    else if (button->Name == QLatin1String(msg::kCancel) || button->Name == QLatin1String(msg::kExit))
        done(2);
}

int TFormHint::ShowSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                                  const QString& detail) {
    ++ModalDialogCount;
    skin_.reset();
    skin_ = TSkin::Create(skinsFolder_, skinFile, this, image_,
                          [this](TSkin* s, TSkinButton* b) { OnClick(s, b); });
    if (!skin_) {
        --ModalDialogCount;
        return 2;
    }
    QRect over = placeOver_ && placeOver_->isVisible() ? placeOver_->frameGeometry() : QRect();
    if (over.isEmpty()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
    }
    resize(image_->size());
    skin_->PlaceWindow(over.left(), over.top(), over.right() + 1, over.bottom() + 1, true, Rgb(255, 255, 255));

    using Settings = TSkin::TextSettings;
    Settings titleS{0, true, false, true, {}};
    Settings messageS{-1, true, true, true, {}};
    Settings detailS{0, true, true, true, {}};
    Settings buttonS{0, false, false, false, {}};
    const QString shownTitle = title.isEmpty() ? vx::lang::Text(kRowWarning) : title;
    skin_->SetText(QLatin1String(msg::kCaptionTitle), shownTitle, titleS, 16, Rgb(0, 0, 0), vx::skin::kBold);
    skin_->SetText(QLatin1String(msg::kCaptionMessage), message, messageS, 12, Rgb(255, 255, 255), vx::skin::kBold);
    skin_->SetText(QLatin1String(msg::kCaptionMessage1), detail, detailS, 8, Rgb(255, 255, 255), 0);
    for (auto [name, row] : {std::pair{msg::kOk, kRowOk}, std::pair{msg::kCancel, kRowCancel}})
        skin_->SetTextColors4(QLatin1String(name), vx::lang::Text(row), buttonS, 10, Rgb(128, 128, 128),
                              Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(75, 75, 75), vx::skin::kBold);
    skin_->RedrawAll();

    if (OnShown) {
        auto hook = OnShown;
        QTimer::singleShot(0, this, [this, hook] { hook(this); });
    }
    int result = exec();
    if (result != 1) result = 2;
    skin_.reset();
    --ModalDialogCount;
    return result;
}


}  // namespace vx::app
