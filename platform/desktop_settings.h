// The desktop settings that travel with a profile: the mouse's pointer
// speed, enhanced pointer precision (acceleration) and double-click time, and
// the keyboard's repeat delay and speed. Profiles read and apply them through
// this interface; the desktop back end lives in vx_desktop
// (desktop_settings_linux.h), a recording fake for tests here.
#pragma once

#include <string>
#include <vector>

namespace vx::platform {

class DesktopSettings {
public:
    // Ranges of the values, as profiles store them.
    static constexpr int kMinPointerSpeed = 1;
    static constexpr int kMaxPointerSpeed = 20;
    static constexpr int kMinDoubleClickMs = 1;
    static constexpr int kMaxDoubleClickMs = 5000;
    static constexpr int kMaxRepeatDelay = 3;    // 0..3: 250, 500, 750, 1000 ms
    static constexpr int kMaxRepeatSpeed = 31;   // 0..31: about 2.5 .. 30 repeats per second

    virtual ~DesktopSettings() = default;

    // Every call returns false when the setting cannot be read or changed
    // (no desktop session, a value out of range); a failed set changes
    // nothing. `persist`: the change is meant to outlive the program (the
    // user's own setting) rather than be a temporary preview.
    virtual bool getPointerSpeed(int& speed) = 0;
    virtual bool setPointerSpeed(int speed, bool persist) = 0;
    virtual bool getEnhancedPointerPrecision(bool& on) = 0;
    virtual bool setEnhancedPointerPrecision(bool on, bool persist) = 0;
    virtual bool getDoubleClickTime(int& ms) = 0;
    virtual bool setDoubleClickTime(int ms, bool persist) = 0;
    virtual bool getKeyboardRepeatDelay(int& delay) = 0;
    virtual bool setKeyboardRepeatDelay(int delay, bool persist) = 0;
    virtual bool getKeyboardRepeatSpeed(int& speed) = 0;
    virtual bool setKeyboardRepeatSpeed(int speed, bool persist) = 0;

    static bool validPointerSpeed(int v) { return v >= kMinPointerSpeed && v <= kMaxPointerSpeed; }
    static bool validDoubleClickTime(int v) { return v >= kMinDoubleClickMs && v <= kMaxDoubleClickMs; }
    static bool validRepeatDelay(int v) { return v >= 0 && v <= kMaxRepeatDelay; }
    static bool validRepeatSpeed(int v) { return v >= 0 && v <= kMaxRepeatSpeed; }
};

// A fake for tests: keeps the values in memory, records every call (gets
// with the value returned, sets with the value asked for, whether or not
// they succeeded) and can be made unavailable, when every call fails.
class RecordingDesktopSettings : public DesktopSettings {
public:
    enum class Op {
        GetPointerSpeed, SetPointerSpeed,
        GetEnhancedPointerPrecision, SetEnhancedPointerPrecision,
        GetDoubleClickTime, SetDoubleClickTime,
        GetKeyboardRepeatDelay, SetKeyboardRepeatDelay,
        GetKeyboardRepeatSpeed, SetKeyboardRepeatSpeed,
    };
    struct Call {
        Op op;
        int value = 0;         // booleans as 0/1
        bool persist = false;  // sets only
        bool ok = false;
        bool operator==(const Call&) const = default;
    };

    // Stored values; the initial ones are common desktop defaults.
    int pointerSpeed = 10;
    bool enhancedPointerPrecision = true;
    int doubleClickTime = 500;
    int keyboardRepeatDelay = 1;
    int keyboardRepeatSpeed = 31;
    bool available = true;

    std::vector<Call> calls;
    // Only the set calls, in order.
    std::vector<Call> sets() const;
    void clearCalls() { calls.clear(); }
    static const char* opName(Op op);
    // "SetPointerSpeed(12, persist) ok" and the like, one call per line.
    std::string describe() const;

    bool getPointerSpeed(int& speed) override;
    bool setPointerSpeed(int speed, bool persist) override;
    bool getEnhancedPointerPrecision(bool& on) override;
    bool setEnhancedPointerPrecision(bool on, bool persist) override;
    bool getDoubleClickTime(int& ms) override;
    bool setDoubleClickTime(int ms, bool persist) override;
    bool getKeyboardRepeatDelay(int& delay) override;
    bool setKeyboardRepeatDelay(int delay, bool persist) override;
    bool getKeyboardRepeatSpeed(int& speed) override;
    bool setKeyboardRepeatSpeed(int speed, bool persist) override;

private:
    bool get(Op op, int stored, int& out);
    bool set(Op op, int value, bool persist, bool valid, int& stored);
};

}  // namespace vx::platform
