// LightSyncDialog: the lighting-synchronisation effect editor. It edits a
// working copy of the LightSyncRecord on the skin "skin_synchronize.ini":
// one of four effects, single-colour or multicolour mode, speed,
// brightness, the device kinds that take part, and the colour with its
// picker (three channel sliders and edits, a hexadecimal text, a swatch, a
// colour field with its slider, nine user colour slots). Every change is
// previewed on the devices at once; changes of the colour field, its slider
// and the edits are previewed once the user paused for 100 ms. Cancel
// withdraws the previews, so every device shows its own lighting again; Ok
// hands the record back to the caller, which saves and commits it.
#pragma once

#include "devices/light_sync.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QMenu;

namespace vx::skin {
class CenterEdit;
class Skin;
class SkinButton;
class SkinImage;
}  // namespace vx::skin
namespace vx::widgets {
class ColourField;
class ColourSlider;
}  // namespace vx::widgets

namespace vx::editors {

// What the editor reaches of the program; the program's composition root
// fills every member.
struct LightSyncEditorHost {
    // The kind bits of the devices that can take part now.
    std::function<int()> presentKinds;
    // Shows `record` on the devices (null: they leave the common effect):
    // every device for kindBit < 0, else the devices of that kind only.
    std::function<void(const vx::devices::LightSyncRecord* record, vx::devices::SyncEffectOptions options,
                       int kindBit)>
        applyLightSync;
    // Sends every device the host stamp and restarts the stamp timer.
    std::function<void()> stampAndRestart;
    // The editor opened (true) or closed (false): the program counts it as
    // a modal dialog and holds automatic profile switches meanwhile.
    std::function<void(bool open)> openChanged;
};

class LightSyncDialog : public QDialog {
    Q_OBJECT
public:
    explicit LightSyncDialog(QWidget* parent = nullptr);
    ~LightSyncDialog() override;

    LightSyncEditorHost host;
    // Folder of the skins, ending in '/'; the window it is centred over.
    void setSkinsFolder(const QString& folder) { skinsFolder_ = folder; }
    void setPlaceOver(QWidget* window) { placeOver_ = window; }

    // Runs the editor modally on `record`. True for Ok: `record` then holds
    // the edited record. False for Cancel, a close, or a skin that cannot be
    // loaded (then nothing was previewed); `record` is left as it was.
    bool edit(vx::devices::LightSyncRecord& record);
    bool isOpen() const { return open_; }
    // The device kinds present changed: the device buttons follow and the
    // devices are previewed again (nothing while the editor is closed).
    void deviceKindsChanged(int present);

    // ---- what tests and tools look at ---------------------------------------
    // Called once the editor is shown, before it waits.
    std::function<void(LightSyncDialog&)> onShown;
    const vx::devices::LightSyncRecord& working() const { return working_; }
    uint32_t currentColour() const { return currentColour_; }
    uint32_t userColour(int slot) const { return userColours_[size_t(slot)]; }
    int tickedSlot() const { return tickedSlot_; }
    vx::skin::Skin* skin() const { return skin_.get(); }
    QMenu* effectMenu() const { return effectMenu_; }
    vx::widgets::ColourField* colourField() const { return field_; }
    vx::widgets::ColourSlider* colourSlider() const { return fieldSlider_; }
    // The edit of channel 0 red, 1 green, 2 blue; the hexadecimal text.
    vx::skin::CenterEdit* channelEdit(int channel) const { return edits_[size_t(channel)]; }
    QLineEdit* hexEdit() const { return hexEdit_; }
    // Previews sent since the editor opened: all of them, and those the
    // 100 ms pause sent.
    int previewCount() const { return previews_; }
    int delayedPreviewCount() const { return delayedPreviews_; }
    bool delayedPreviewPending() const { return pauseTimer_.isActive(); }
    // Whether a control is enabled (skin elements and the widgets alike).
    bool isControlEnabled(const QString& name) const;

protected:
    void reject() override;

private:
    bool loadSkin();
    void setCaptions();
    void placeColourControls();
    void onClick(vx::skin::Skin* skin, vx::skin::SkinButton* button);
    // Step 5 of the start: the device buttons from the kinds present.
    void showDeviceKinds(int present);
    // The record's effect, mode, speed and brightness; the colour controls
    // (moving the colour field when `moveField`).
    void showRecord(bool moveField);
    void showColour(bool moveField);
    void enableColourControls();
    void preview(vx::devices::SyncEffectOptions options = {}, int kindBit = -1);
    void previewColour();
    void chooseEffect(int effect);
    void channelSliderMoved(int channel, int position);
    void channelEdited(int channel);
    void hexEdited();
    void fieldMoved(uint32_t colour);
    void pauseTimerFired();
    void slotPressed(int slot, bool store);
    void appendToUser();
    uint32_t colourFromEdits() const;
    void setCurrentColour(uint32_t colour);
    void finish(int result);

    QString skinsFolder_;
    QWidget* placeOver_ = nullptr;
    vx::skin::SkinImage* image_ = nullptr;
    std::unique_ptr<vx::skin::Skin> skin_;
    QMenu* effectMenu_ = nullptr;
    vx::widgets::ColourField* field_ = nullptr;
    vx::widgets::ColourSlider* fieldSlider_ = nullptr;
    std::array<vx::skin::CenterEdit*, 3> edits_{};
    QLineEdit* hexEdit_ = nullptr;
    QTimer pauseTimer_;

    bool open_ = false;
    vx::devices::LightSyncRecord working_{};
    uint32_t currentColour_ = 0;
    std::array<uint32_t, 9> userColours_{};
    int tickedSlot_ = -1;
    int present_ = 0;
    // Set while the editor writes its own edits, whose change events are
    // then not the user's.
    bool guard_ = false;
    int previews_ = 0;
    int delayedPreviews_ = 0;
};

}  // namespace vx::editors
