// MessageBox: the configurator's one message box. A borderless modal window
// drawn by a skin ("skin_message.ini" asks OK or Cancel,
// "skin_message_hint.ini" shows a notice); the caller gives the message, a
// title and a detail line.
#pragma once

#include "skin/skin.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace vx::skin {
class SkinImage;
}

namespace vx::app {

class MessageBox : public QDialog {
    Q_OBJECT
public:
    enum class Answer { Ok, Cancel };

    // `skinsFolder` ends in '/'. `placeOver` is the window the box is
    // centred over (none: the screen).
    explicit MessageBox(QWidget* parent = nullptr);
    ~MessageBox() override;

    void setSkinsFolder(const QString& folder) { skinsFolder_ = folder; }
    void setPlaceOver(QWidget* window) { placeOver_ = window; }

    // Ok; Cancel for Cancel, for a close by other means and when the skin
    // cannot be loaded (then nothing is shown). Modal.
    Answer showSkinnedMessage(const QString& skinFile, const QString& message, const QString& title,
                           const QString& detail);

    // The skin while the box is open (for tests); null otherwise.
    vx::skin::Skin* skin() const { return skin_.get(); }
    // Called once the box is shown, before it waits (for tests and tools).
    std::function<void(MessageBox*)> onShown;

    // Open modal dialogs of the program (the message box counts itself).
    static int modalDialogCount;

protected:
    void reject() override;

private:
    void onClick(vx::skin::Skin* skin, vx::skin::SkinButton* button);

    QString skinsFolder_;
    QWidget* placeOver_ = nullptr;
    vx::skin::SkinImage* image_ = nullptr;
    std::unique_ptr<vx::skin::Skin> skin_;
};

}  // namespace vx::app
