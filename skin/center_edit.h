// Single-line edits whose text is centred, laid over skin elements for
// numbers and short texts (colour components, delays, repeat counts, key
// names). TCenterEdit and TTntCenterEdit are the same control (QString is
// UTF-16 already); both names exist because the forms use both.
#pragma once

#include <QLineEdit>

namespace vx::skin {

class TCenterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCenterEdit(QWidget* parent = nullptr);
    explicit TCenterEdit(const QString& text, QWidget* parent = nullptr);

protected:
    // Keeps the text centred whatever re-creates or restyles the control.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class TTntCenterEdit : public TCenterEdit {
    Q_OBJECT
public:
    using TCenterEdit::TCenterEdit;
};

}  // namespace vx::skin
