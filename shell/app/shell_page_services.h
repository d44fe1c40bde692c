// The services the device pages use, given by the configurator: the main
// window's shell services (pooled controls, overlays, popups), its message
// box, the button-function menu with the assignment of its entries, and the
// current language. The composition root hands one to the page factory.
#pragma once

#include "pages/page_services.h"

namespace vx::app {

class MainWindow;

class ShellPageServices : public vx::pages::PageServices {
public:
    explicit ShellPageServices(MainWindow& window) : window_(window) {}

    QString text(int row) const override;
    bool createNumericEdit(QPointer<vx::skin::CenterEdit>& edit, vx::pages::EditChanged onChange,
                           int maxLength) override;
    bool createEdit(QPointer<QLineEdit>& edit, int maxLength) override;
    bool createColourPicker(vx::pages::ColourPickerParts& picker, vx::pages::PickerColourChanged onColourChange,
                            vx::pages::EditChanged onEdit) override;
    bool createPopupMenu(QPointer<QMenu>& menu) override;
    void addMenuItem(QMenu* menu, const QString& caption, int tag) override;
    bool overlayControl(vx::skin::Skin* skin, const QString& element, QWidget* control) override;
    bool overlayControlOnSkinColour(vx::skin::Skin* skin, const QString& element, QWidget* control, int x,
                                    int y) override;
    void popupUnder(QMenu* menu, vx::skin::Skin* skin, const QString& element, vx::pages::MenuChosen chosen) override;
    void showHint(const QString& message) override;
    bool chooseButtonFunction(vx::devices::Device& device, int button, vx::skin::Skin* skin,
                              const QString& element) override;
    QString actionCaption(vx::devices::Device& device, int index) const override;
    bool isShownDevice(const vx::devices::Device& device) const override;

private:
    MainWindow& window_;
};

}  // namespace vx::app
