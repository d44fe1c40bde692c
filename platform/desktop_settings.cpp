/*
 * Keeps desktop settings in plain members and logs each access, so a test can check both the
 * resulting values and the calls that led to them. The public getters and setters pass through the
 * private get() and set(), which decide success, touch the stored value and append one Call.
 * sets() and describe() only read that log, and isSet() tells them which entries are changes.
 */
#include "platform/desktop_settings.h"

namespace vx::platform {

namespace {

// A set operation left out of this list would vanish from sets() and lose its persist or preview
// mark in describe().
bool isSet(RecordingDesktopSettings::Op op) {
    using Op = RecordingDesktopSettings::Op;
    switch (op) {
    case Op::SetPointerSpeed:
    case Op::SetEnhancedPointerPrecision:
    case Op::SetDoubleClickTime:
    case Op::SetKeyboardRepeatDelay:
    case Op::SetKeyboardRepeatSpeed:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<RecordingDesktopSettings::Call> RecordingDesktopSettings::sets() const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (isSet(c.op)) out.push_back(c);
    return out;
}

const char* RecordingDesktopSettings::opName(Op op) {
    switch (op) {
    case Op::GetPointerSpeed: return "GetPointerSpeed";
    case Op::SetPointerSpeed: return "SetPointerSpeed";
    case Op::GetEnhancedPointerPrecision: return "GetEnhancedPointerPrecision";
    case Op::SetEnhancedPointerPrecision: return "SetEnhancedPointerPrecision";
    case Op::GetDoubleClickTime: return "GetDoubleClickTime";
    case Op::SetDoubleClickTime: return "SetDoubleClickTime";
    case Op::GetKeyboardRepeatDelay: return "GetKeyboardRepeatDelay";
    case Op::SetKeyboardRepeatDelay: return "SetKeyboardRepeatDelay";
    case Op::GetKeyboardRepeatSpeed: return "GetKeyboardRepeatSpeed";
    case Op::SetKeyboardRepeatSpeed: return "SetKeyboardRepeatSpeed";
    }
    // Reached only by a value that is none of the enumerators, since every enumerator returns
    // above.
    return "?";
}

// A get prints only its value, a set adds its mode: a refused preview of speed 25 gives
// "SetPointerSpeed(25, preview) failed".
std::string RecordingDesktopSettings::describe() const {
    std::string out;
    for (const Call& c : calls) {
        out += opName(c.op);
        out += '(' + std::to_string(c.value);
        if (isSet(c.op)) out += c.persist ? ", persist" : ", preview";
        out += c.ok ? ") ok\n" : ") failed\n";
    }
    return out;
}

// On failure `out` keeps the caller's value and the log gets 0 instead of the stored one.
bool RecordingDesktopSettings::get(Op op, int stored, int& out) {
    bool ok = available;
    if (ok) out = stored;
    calls.push_back({op, ok ? stored : 0, false, ok});
    return ok;
}

// `valid` is the caller's range check. Pointer speed 25 is logged as asked, with ok false, while
// `stored` stays as it was.
bool RecordingDesktopSettings::set(Op op, int value, bool persist, bool valid, int& stored) {
    bool ok = available && valid;
    if (ok) stored = value;
    calls.push_back({op, value, persist, ok});
    return ok;
}

bool RecordingDesktopSettings::getPointerSpeed(int& speed) {
    return get(Op::GetPointerSpeed, pointerSpeed, speed);
}
bool RecordingDesktopSettings::setPointerSpeed(int speed, bool persist) {
    return set(Op::SetPointerSpeed, speed, persist, validPointerSpeed(speed), pointerSpeed);
}
bool RecordingDesktopSettings::getEnhancedPointerPrecision(bool& on) {
    int v = 0;
    bool ok = get(Op::GetEnhancedPointerPrecision, enhancedPointerPrecision ? 1 : 0, v);
    if (ok) on = v != 0;
    return ok;
}
bool RecordingDesktopSettings::setEnhancedPointerPrecision(bool on, bool persist) {
    // set() writes through an int reference, so the bool travels in `v`. Starting from the current
    // value makes a failed set write the same bool back.
    int v = enhancedPointerPrecision ? 1 : 0;
    bool ok = set(Op::SetEnhancedPointerPrecision, on ? 1 : 0, persist, true, v);
    enhancedPointerPrecision = v != 0;
    return ok;
}
bool RecordingDesktopSettings::getDoubleClickTime(int& ms) {
    return get(Op::GetDoubleClickTime, doubleClickTime, ms);
}
bool RecordingDesktopSettings::setDoubleClickTime(int ms, bool persist) {
    return set(Op::SetDoubleClickTime, ms, persist, validDoubleClickTime(ms), doubleClickTime);
}
bool RecordingDesktopSettings::getKeyboardRepeatDelay(int& delay) {
    return get(Op::GetKeyboardRepeatDelay, keyboardRepeatDelay, delay);
}
bool RecordingDesktopSettings::setKeyboardRepeatDelay(int delay, bool persist) {
    return set(Op::SetKeyboardRepeatDelay, delay, persist, validRepeatDelay(delay), keyboardRepeatDelay);
}
bool RecordingDesktopSettings::getKeyboardRepeatSpeed(int& speed) {
    return get(Op::GetKeyboardRepeatSpeed, keyboardRepeatSpeed, speed);
}
bool RecordingDesktopSettings::setKeyboardRepeatSpeed(int speed, bool persist) {
    return set(Op::SetKeyboardRepeatSpeed, speed, persist, validRepeatSpeed(speed), keyboardRepeatSpeed);
}

}  // namespace vx::platform
