// The pure parts of the keyboard's layout handling: clamping the matrix
// description and decoding the live colours by the key map.
#include "devices/keyboard/keyboard_protocol.h"

#include <gtest/gtest.h>

using namespace vx::devices;

namespace {

using Matrix = std::array<uint8_t, d55::kMatrixLength>;

TEST(MatrixDescription, DimensionsAreClampedAndMustAllBeSet) {
    struct Case {
        const char* name;
        Matrix in;
        Matrix out;
        bool usable;
    };
    const Case cases[] = {
        {"as the keyboard reports it", {1, 111, 7, 18, 8, 18, 4}, {1, 111, 7, 18, 8, 18, 4}, true},
        {"nine rows", {0, 0, 9, 18, 8, 18, 0}, {0, 0, 8, 18, 8, 18, 0}, true},
        {"every dimension too large", {0, 0, 255, 33, 9, 200, 0}, {0, 0, 8, 32, 8, 32, 0}, true},
        {"exactly at the limits", {0, 0, 8, 32, 8, 32, 0}, {0, 0, 8, 32, 8, 32, 0}, true},
        {"no rows", {0, 0, 0, 18, 8, 18, 0}, {0, 0, 0, 18, 8, 18, 0}, false},
        {"no second columns", {0, 0, 7, 18, 8, 0, 0}, {0, 0, 7, 18, 8, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m = c.in;
        EXPECT_EQ(clampMatrixDescription(m), c.usable);
        EXPECT_EQ(m, c.out);
    }
}

// A layout of 8 rows and 32 columns in which every plane byte holds a value
// derived from its plane and offset, so a wrong offset shows.
KeyboardLayoutInfo fullLayout() {
    KeyboardLayoutInfo l;
    l.matrix = {0, 0, 8, 32, 8, 32, 0};
    l.valid = true;
    const int plane = 8 * 32;
    for (int i = 0; i < plane; ++i) {
        l.liveColours[size_t(i)] = uint8_t(i);
        l.liveColours[size_t(plane + i)] = uint8_t(i ^ 0x55);
        l.liveColours[size_t(2 * plane + i)] = uint8_t(255 - i);
    }
    return l;
}

TEST(LiveColours, KeysTakeTheirColourFromTheirMatrixCell) {
    KeyboardLayoutInfo l = fullLayout();
    l.keyMap.fill(0);
    struct Key {
        int position;
        uint8_t entry;  // key map entry: 0 none, else matrix code + 1
        bool present;
    };
    const Key keys[] = {
        {0, 1, true},      // code 0: row 0, column 0
        {1, 10, true},     // code 9: row 1, column 1
        {2, 255, false},   // code 254: no key
        {3, 0, false},     // absent
        {4, 254, true},    // code 253: row 5, column 31
        {110, 64, true},   // code 63: row 7, column 7
    };
    for (const Key& k : keys) l.keyMap[size_t(k.position)] = k.entry;
    KeyboardLiveColours c = decodeLiveColours(l);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.position);
        ASSERT_EQ(c.keys[size_t(k.position)].has_value(), k.present);
        if (!k.present) continue;
        const int code = k.entry - 1;
        const int at = code / 8 + 32 * (code % 8);  // column + columns x row
        EXPECT_EQ(*c.keys[size_t(k.position)], (Rgb{uint8_t(at), uint8_t(at ^ 0x55), uint8_t(255 - at)}));
    }
}

TEST(LiveColours, CodesOutsideTheMatrixAndStateLeds) {
    KeyboardLayoutInfo l;
    l.matrix = {0, 0, 6, 4, 8, 4, 0};  // 6 rows, 4 columns
    l.valid = true;
    l.keyMap.fill(0);
    l.keyMap[0] = uint8_t(3 * 8 + 5 + 1);  // row 5, column 3: inside
    l.keyMap[1] = uint8_t(4 * 8 + 0 + 1);  // column 4: outside
    l.keyMap[2] = uint8_t(0 * 8 + 6 + 1);  // row 6: outside
    const int plane = 6 * 4;
    l.liveColours[size_t(3 + 4 * 5)] = 0x11;
    l.liveColours[size_t(plane + 3 + 4 * 5)] = 0x22;
    l.liveColours[size_t(2 * plane + 3 + 4 * 5)] = 0x33;
    l.liveColours[size_t(3 * plane + 1)] = 1;  // Caps Lock
    l.liveColours[size_t(3 * plane + 3)] = 7;  // Windows-key lock
    KeyboardLiveColours c = decodeLiveColours(l);
    ASSERT_TRUE(c.keys[0].has_value());
    EXPECT_EQ(*c.keys[0], (Rgb{0x11, 0x22, 0x33}));
    EXPECT_FALSE(c.keys[1].has_value());
    EXPECT_FALSE(c.keys[2].has_value());
    EXPECT_EQ(c.stateLeds, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(c.stateLedColour(1), 0xFF7F00u);
    EXPECT_EQ(c.stateLedColour(0), 0u);
}

TEST(LiveColours, AForgottenLayoutHasNoKeys) {
    KeyboardLayoutInfo l = fullLayout();
    l.keyMap.fill(1);
    l.forget();
    EXPECT_FALSE(l.valid);
    EXPECT_EQ(l.rows(), 0);
    EXPECT_EQ(l.keyMap[0], 0xFF);
    KeyboardLiveColours c = decodeLiveColours(l);
    for (const auto& k : c.keys) EXPECT_FALSE(k.has_value());
}

}  // namespace
