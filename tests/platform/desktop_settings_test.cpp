#include "platform/desktop_settings.h"

#include <gtest/gtest.h>

using vx::platform::DesktopSettings;
using vx::platform::RecordingDesktopSettings;
using Op = RecordingDesktopSettings::Op;
using Call = RecordingDesktopSettings::Call;

TEST(RecordingDesktopSettings, StoresValidValuesAndRecordsEveryCall) {
    RecordingDesktopSettings fake;
    DesktopSettings& s = fake;   // used through the interface, as profiles do

    EXPECT_TRUE(s.setPointerSpeed(14, true));
    EXPECT_TRUE(s.setEnhancedPointerPrecision(false, true));
    EXPECT_TRUE(s.setDoubleClickTime(760, true));
    EXPECT_TRUE(s.setKeyboardRepeatDelay(3, false));
    EXPECT_TRUE(s.setKeyboardRepeatSpeed(0, false));

    int speed = 0, click = 0, delay = -1, rate = -1;
    bool precision = true;
    EXPECT_TRUE(s.getPointerSpeed(speed));
    EXPECT_TRUE(s.getEnhancedPointerPrecision(precision));
    EXPECT_TRUE(s.getDoubleClickTime(click));
    EXPECT_TRUE(s.getKeyboardRepeatDelay(delay));
    EXPECT_TRUE(s.getKeyboardRepeatSpeed(rate));
    EXPECT_EQ(speed, 14);
    EXPECT_FALSE(precision);
    EXPECT_EQ(click, 760);
    EXPECT_EQ(delay, 3);
    EXPECT_EQ(rate, 0);

    // The fields are the operation, its value, the persist flag and the success flag. A getter
    // logs the value it returned with persist false, and precision is logged as 0 or 1.
    std::vector<Call> expected = {
        {Op::SetPointerSpeed, 14, true, true},
        {Op::SetEnhancedPointerPrecision, 0, true, true},
        {Op::SetDoubleClickTime, 760, true, true},
        {Op::SetKeyboardRepeatDelay, 3, false, true},
        {Op::SetKeyboardRepeatSpeed, 0, false, true},
        {Op::GetPointerSpeed, 14, false, true},
        {Op::GetEnhancedPointerPrecision, 0, false, true},
        {Op::GetDoubleClickTime, 760, false, true},
        {Op::GetKeyboardRepeatDelay, 3, false, true},
        {Op::GetKeyboardRepeatSpeed, 0, false, true},
    };
    EXPECT_EQ(fake.calls, expected) << fake.describe();
    // The first five entries are the setters, which sets() returns in call order without the
    // getters.
    EXPECT_EQ(fake.sets(), std::vector<Call>(expected.begin(), expected.begin() + 5));
}

TEST(RecordingDesktopSettings, RefusesValuesOutOfRange) {
    struct Case {
        const char* name;
        bool (*call)(DesktopSettings&);
        // A pointer to member, so one loop can check whichever field the refused setter would have
        // changed.
        int RecordingDesktopSettings::*field;
    } cases[] = {
        {"speed 0", [](DesktopSettings& s) { return s.setPointerSpeed(0, true); }, &RecordingDesktopSettings::pointerSpeed},
        {"speed 21", [](DesktopSettings& s) { return s.setPointerSpeed(21, true); }, &RecordingDesktopSettings::pointerSpeed},
        {"click 0", [](DesktopSettings& s) { return s.setDoubleClickTime(0, true); }, &RecordingDesktopSettings::doubleClickTime},
        {"click 5001", [](DesktopSettings& s) { return s.setDoubleClickTime(5001, true); }, &RecordingDesktopSettings::doubleClickTime},
        {"delay -1", [](DesktopSettings& s) { return s.setKeyboardRepeatDelay(-1, true); }, &RecordingDesktopSettings::keyboardRepeatDelay},
        {"delay 4", [](DesktopSettings& s) { return s.setKeyboardRepeatDelay(4, true); }, &RecordingDesktopSettings::keyboardRepeatDelay},
        {"rate -1", [](DesktopSettings& s) { return s.setKeyboardRepeatSpeed(-1, true); }, &RecordingDesktopSettings::keyboardRepeatSpeed},
        {"rate 32", [](DesktopSettings& s) { return s.setKeyboardRepeatSpeed(32, true); }, &RecordingDesktopSettings::keyboardRepeatSpeed},
    };
    for (const Case& c : cases) {
        // A new object for each case, so the log holds exactly the one call being tested.
        RecordingDesktopSettings fake;
        // Reads the field directly, because a getter would add its own entry to the log.
        int before = fake.*c.field;
        EXPECT_FALSE(c.call(fake)) << c.name;
        EXPECT_EQ(fake.*c.field, before) << c.name;
        // ASSERT, since the next line indexes the first entry and must not run on an empty log.
        ASSERT_EQ(fake.calls.size(), 1u) << c.name;
        EXPECT_FALSE(fake.calls[0].ok) << c.name;
    }
    // The ends of each range are accepted.
    RecordingDesktopSettings fake;
    EXPECT_TRUE(fake.setPointerSpeed(1, true) && fake.setPointerSpeed(20, true));
    EXPECT_TRUE(fake.setKeyboardRepeatDelay(0, true) && fake.setKeyboardRepeatSpeed(31, true));
}

TEST(RecordingDesktopSettings, UnavailableFailsEverythingAndChangesNothing) {
    RecordingDesktopSettings fake;
    fake.available = false;
    int v = -7;
    bool b = false;
    // Speed 5 is within range, so the refusal can come only from the cleared flag.
    EXPECT_FALSE(fake.setPointerSpeed(5, true));
    EXPECT_FALSE(fake.setEnhancedPointerPrecision(false, true));
    EXPECT_FALSE(fake.getPointerSpeed(v));
    EXPECT_FALSE(fake.getEnhancedPointerPrecision(b));
    EXPECT_EQ(v, -7);
    EXPECT_EQ(fake.pointerSpeed, 10);
    EXPECT_TRUE(fake.enhancedPointerPrecision);
    // The failed getter is logged with 0, neither the stored 10 nor the caller's -7, while a
    // failed setter is logged with the value it was asked to set.
    EXPECT_EQ(fake.describe(),
              "SetPointerSpeed(5, persist) failed\n"
              "SetEnhancedPointerPrecision(0, persist) failed\n"
              "GetPointerSpeed(0) failed\n"
              "GetEnhancedPointerPrecision(0) failed\n");
}
