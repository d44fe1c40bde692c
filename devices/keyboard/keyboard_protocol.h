// The D55 keyboard's vendor protocol: command codes, memory map, feature
// reports, the key-matrix layout the keyboard reports (with the decoding of
// its live key colours), and the shell and page services the keyboard
// object calls. Everything here is headless (no widgets).
#pragma once

#include "devices/action.h"
#include "devices/keyboard/d55_model.h"
#include "devices/record_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace vx::platform {
class DesktopSettings;
}

namespace vx::devices {

namespace d55 {

// Commands (output report id 9); every one is answered with its own code.
inline constexpr uint8_t kCmdStatus = 0x01;
inline constexpr uint8_t kCmdBeginWrite = 0x02;
inline constexpr uint8_t kCmdReadMemory = 0x03;
inline constexpr uint8_t kCmdWriteKeys = 0x04;
inline constexpr uint8_t kCmdWriteConfig = 0x05;  // settings or colour tables
inline constexpr uint8_t kCmdEndWrite = 0x07;
inline constexpr uint8_t kCmdPreviewBegin = 0x21;
inline constexpr uint8_t kCmdPreviewUpdateEnd = 0x22;  // always carries 00 00
inline constexpr uint8_t kCmdPreviewEnd = 0x23;        // back to the stored configuration
inline constexpr uint8_t kCmdFactoryRestore = 0x71;

// Input report codes (d[0]) beside the answers.
inline constexpr uint8_t kInStatus = 0x01;
inline constexpr uint8_t kInMemory = 0x03;
inline constexpr uint8_t kInButton = 0x11;
inline constexpr uint8_t kInReread = 0x72;

// Memory map.
inline constexpr uint16_t kSettingsAddress = 0x0000;
inline constexpr int kSettingsLength = 189;
inline constexpr uint16_t kColourAddress = 0x0100;
inline constexpr int kColourLength = 1514;  // four 378-byte tables and their sum
inline constexpr uint16_t kKeysAddress = 0x0900;
inline constexpr int kKeyBlockLength = 256;
inline constexpr int kKeysLength = 4 * kKeyBlockLength;
// Bytes 0..33 of the settings travel in a status report.
inline constexpr int kStatusBytes = 34;

// Feature reports.
inline constexpr uint8_t kFeatMatrix = 16;       // 7 bytes
inline constexpr uint8_t kFeatKeyMap = 17;       // 256 bytes
inline constexpr uint8_t kFeatSecondMap = 18;    // second rows x second columns
inline constexpr uint8_t kFeatLiveColours = 19;  // rows x columns x 3 + 12
inline constexpr uint8_t kFeatSettings = 20;     // 189
inline constexpr uint8_t kFeatColours = 21;      // 1514
inline constexpr uint8_t kFeatTableTaken = 22;   // 1
inline constexpr uint8_t kFeatCustomTable0 = 32; // 32 + n, 378 bytes each
inline constexpr int kMatrixLength = 7;
inline constexpr int kKeyMapLength = 256;
inline constexpr int kCustomTableLength = 378;

// Limits of the matrix the program accepts.
inline constexpr int kMaxRows = 8;
inline constexpr int kMaxColumns = 32;
inline constexpr int kStateLedBytes = 12;
inline constexpr int kMaxLiveColoursLength = kMaxRows * kMaxColumns * 3 + kStateLedBytes;
inline constexpr int kMaxSecondMapLength = kMaxRows * kMaxColumns;

// Key positions of the keyboard picture (the order of the key map).
inline constexpr int kKeyPositions = kD55Model.counts.keys;
// The four state LEDs, in the order of their bytes after the colour planes.
inline constexpr int kStateLeds = 4;
inline constexpr const char* kStateLedElements[kStateLeds] = {"STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK",
                                                              "STATE_LED_SCROLL_LOCK", "STATE_LED_WIN_LOCK"};
// Colour value (red in the low byte) of a lit state LED, and of an unlit one.
inline constexpr uint32_t kStateLedOn = 0xFF7F00;
inline constexpr uint32_t kStateLedOff = 0x000000;

// Timers.
inline constexpr int kPreviewRetryMs = 100;
inline constexpr int kRereadMs = 200;
inline constexpr int kLedMirrorMs = 50;
// Polls of feature 22 after a custom table was sent, and the pause between.
inline constexpr int kTableTakenPolls = 10;
inline constexpr int kTableTakenPollMs = 5;

}  // namespace d55

// What the keyboard reported about its key matrix: the matrix description
// (feature 16, dimensions clamped), the key map (17), the second map (18)
// and the last live colours (19).
struct KeyboardLayoutInfo {
    bool valid = false;
    std::array<uint8_t, d55::kMatrixLength> matrix{};
    std::array<uint8_t, d55::kKeyMapLength> keyMap{};
    std::array<uint8_t, d55::kMaxSecondMapLength> secondMap{};
    std::array<uint8_t, d55::kMaxLiveColoursLength> liveColours{};

    KeyboardLayoutInfo() { forget(); }

    int rows() const { return matrix[2]; }
    int columns() const { return matrix[3]; }
    int secondRows() const { return matrix[4]; }
    int secondColumns() const { return matrix[5]; }
    bool ukLayout() const { return (matrix[6] & 0x04) != 0; }
    int liveColoursLength() const { return rows() * columns() * 3 + d55::kStateLedBytes; }
    int secondMapLength() const { return secondRows() * secondColumns(); }

    // No layout: matrix zeroed, both maps 0xFF (no key), colours zeroed.
    void forget();
};

// Clamps the dimensions of a matrix description (rows and second rows to 8,
// columns and second columns to 32). True when all four are non-zero.
bool clampMatrixDescription(std::array<uint8_t, d55::kMatrixLength>& matrix);

// The matrix code of key position `position` by the key map, when the key
// exists and its code lies inside the matrix (row = code mod 8 below the
// rows, column = code div 8 below the columns).
std::optional<int> keyMatrixCode(const KeyboardLayoutInfo& layout, int position);

// Live colours of the keys and the state LEDs, decoded from feature 19.
struct KeyboardLiveColours {
    // Colour of each key position; nothing for a position without a key.
    std::array<std::optional<Rgb>, d55::kKeyPositions> keys{};
    // Num Lock, Caps Lock, Scroll Lock, Windows-key lock.
    std::array<bool, d55::kStateLeds> stateLeds{};
    // The colour a state LED element is painted with (red in the low byte).
    uint32_t stateLedColour(int i) const { return stateLeds[size_t(i)] ? d55::kStateLedOn : d55::kStateLedOff; }
};
KeyboardLiveColours decodeLiveColours(const KeyboardLayoutInfo& layout);

// What the keyboard object needs from the shell and from its pages. Every
// member may be left empty: queries then answer as noted, actions do
// nothing. The shell fills the shell part once; the pages fill theirs when
// they are built.
struct KeyboardShellHooks {
    // ---- shell state --------------------------------------------------------
    // The main window is visible and not minimised (empty: false).
    std::function<bool()> mainWindowVisible;
    // The main window is on the desktop, minimised or not, rather than
    // hidden in the tray (empty: false). While it is not, the LED mirror
    // stops instead of ticking for nothing.
    std::function<bool()> mainWindowOnDesktop;
    // The main window is the foreground window and the left mouse button is
    // up (empty: false).
    std::function<bool()> mainWindowInFront;
    // This keyboard is the device the main window shows (empty: false).
    std::function<bool()> isShownDevice;
    // A popup menu of the shell is showing or a skinned modal dialog is
    // open (empty: false).
    std::function<bool()> popupOrDialogOpen;
    // The shell's user-interface switch (empty: enabled / nothing).
    std::function<bool()> userInterfaceEnabled;
    std::function<void(bool enabled)> setUserInterfaceEnabled;
    // The desktop's keyboard repeat settings (null: left alone).
    vx::platform::DesktopSettings* desktop = nullptr;
    // Makes sure a macro read from the keyboard is in the macro library;
    // returns whether the record changed.
    std::function<bool(ActionRecord& record)> adoptMacro;

    // ---- pages -----------------------------------------------------------------
    // Repaint every page from the current profile.
    std::function<void()> refreshPages;
    // Clear the key marks of the keyboard picture.
    std::function<void()> clearKeyMarks;
    // Show the UK or the standard keyboard picture.
    std::function<void(bool uk)> showKeyboardPicture;
    // Whether the keyboard picture exists (empty: false).
    std::function<bool()> keyboardPictureExists;
    // Paint the picture's keys and state LEDs with the live colours, at the
    // brightness of the current profile (settings byte 2, 1..4).
    std::function<void(const KeyboardLiveColours& colours, int brightness)> paintKeyboard;
    // End the key-repeat test of the performance page.
    std::function<void()> endRepeatTest;
    // Page `page` was brought to the front: lay out its own controls and
    // put the keyboard picture above it.
    std::function<void(int page)> pageShown;
};

}  // namespace vx::devices
