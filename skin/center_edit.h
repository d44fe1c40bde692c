// Single-line edits whose text is centred, laid over skin elements for
// numbers and short texts (colour components, delays, repeat counts, key
// names).
#pragma once

#include <QLineEdit>

namespace vx::skin {

class CenterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CenterEdit(QWidget* parent = nullptr);
    explicit CenterEdit(const QString& text, QWidget* parent = nullptr);

protected:
    // Keeps the text centred whatever re-creates or restyles the control.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};


}  // namespace vx::skin
