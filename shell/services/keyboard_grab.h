// Key capture while recording a macro or capturing a key: our window grabs
// the keyboard, and each key press and release goes to the recorder with its
// Linux key code, scan-code flags and time. A key the recorder accepts is
// swallowed; the others go on to the focused widget as usual.
#pragma once

#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QWidget;

namespace vx::shell {

struct CapturedKey {
    int qtKey = 0;         // the Qt key
    uint32_t linuxKeyCode = 0;  // evdev code (the X key code minus 8)
    uint32_t flags = 0;         // kKeyUp, kKeyExtended, kKeyAltDown
    uint32_t timeMs = 0;        // the event's time stamp
};
inline constexpr uint32_t kKeyExtended = 0x01;
inline constexpr uint32_t kKeyAltDown = 0x20;
inline constexpr uint32_t kKeyUp = 0x80;

// The evdev key code of a native scan code (X11 and Wayland report the
// evdev code plus 8); 0 when there is none.
uint32_t linuxKeyCodeOf(uint32_t nativeScanCode);
// Whether an evdev key code is one of the keys a PC keyboard reports with
// the extended flag (right Ctrl and Alt, the navigation block, keypad
// divide and enter, the Windows keys).
bool isExtendedKey(uint32_t linuxKeyCode);

class KeyboardGrab : public QObject {
    Q_OBJECT
public:
    // Returns true to swallow the key.
    using Recorder = std::function<bool(const CapturedKey& key)>;

    explicit KeyboardGrab(QWidget* window, QObject* parent = nullptr);
    ~KeyboardGrab() override;

    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }
    // On: grab the keyboard for the window and deliver keys to the recorder
    // (nothing when already on). Off: release it. Also off when the window
    // closes (the owner calls setGrabbing(false) from its close).
    void setGrabbing(bool on);
    bool isGrabbing() const { return grabbing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Recorder recorder_;
    bool grabbing_ = false;
    struct Seen {
        const void* event = nullptr;
        int type = 0;
        quint64 time = 0;
        quint32 scanCode = 0;
        bool operator==(const Seen&) const = default;
    };
    Seen lastSeen_;
};

}  // namespace vx::shell
