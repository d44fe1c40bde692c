// Names of the default skin set: every skin file and every element the
// program addresses by name, one namespace per screen. The skin generator
// builds the set from these tables (it refuses a description that lacks a
// name listed here), the tests check the generated set against them, and the
// windows and pages use the same constants, so a name is spelled once.
//
// Element names are exact and case-sensitive. File names are relative to the
// skins folder and use '/' (the engine accepts '\\' as well).
#pragma once

#include <cstddef>
#include <span>

namespace vx::skin::names {

// One skin file and the elements the program looks up in it.
struct ScreenNames {
    // Path text of one skin file. The record does not own it: each entry of kAllScreens points at
    // a kFile or kFileUK array with static storage, so copies of the record stay usable for the
    // whole run. File and element list are separate fields because they need not match one to one:
    // the two D55 keyboard files share a single element table.
    const char* file;
    // A view of an element table, holding its address and length and not a copy, so the table must
    // outlive every record that refers to it. The namespace-scope tables do; a span over a local
    // array would dangle. The length is taken from the array when it converts to a span, so
    // main_window gives 36 entries and send_string 7, with no count to maintain by hand.
    std::span<const char* const> elements;
};

// The main window.
namespace main_window {
// The namespaces from here to update_exe follow one pattern: the file, one constant per element,
// index tables where a group is addressed by number, and kElements with all the names. The
// constants are inline, so all translation units share one array, and constexpr, so their
// addresses can stand in constexpr tables. The compiler does not compare the constants with
// kElements: a name left out there still compiles, but it never reaches kAllScreens or the code
// that walks it.
inline constexpr char kFile[] = "skin_main.ini";
// First of the names gathered in kClickKeys. There the position carries the meaning: kMin is 0,
// kExit 1, kCancel 4 and kLightSync 19. Putting a name into the middle of that table shifts every
// later index, so its order may change only together with the handler. The order of these
// declarations has no such effect.
inline constexpr char kMin[] = "Min";
inline constexpr char kExit[] = "Exit";
// Other namespaces spell "Ok" again, each in an array of its own. Equal text therefore does not
// mean an equal address: compare the characters, never the pointers. The text also identifies an
// element only together with its file, since many screens have an "Ok".
inline constexpr char kOk[] = "Ok";
inline constexpr char kApply[] = "Apply";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kHelp[] = "Help";
inline constexpr char kWeb[] = "Web";
inline constexpr char kPagePos[] = "Page Pos";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kPrevDevicePage[] = "Prev Device Page";
inline constexpr char kNextDevicePage[] = "Next Device Page";
inline constexpr char kProfileSelect[] = "Profile Select";
inline constexpr char kProfileManagement[] = "Profile Management";
inline constexpr char kUpdateTool[] = "Update Tool";
inline constexpr char kDeviceSelectPopup[] = "Device Select Popup";
// Not a variant of kReset but a separate element with its own entry in kClickKeys: kResetDefault
// is at index 15 and kReset at 16. The upper case belongs to the name, so a lookup for "Reset
// Default" would not match it.
inline constexpr char kResetDefault[] = "RESET DEFAULT";
inline constexpr char kReset[] = "Reset";
inline constexpr char kImport[] = "Import";
inline constexpr char kExport[] = "Export";
inline constexpr char kLightSync[] = "Light Sync";
// The page buttons are left out of kClickKeys and have their own table, kPages. The number in the
// text is one higher than the page index: index 0 is "Page1" and index 3 is "Page4".
inline constexpr char kPage1[] = "Page1";
inline constexpr char kPage2[] = "Page2";
inline constexpr char kPage3[] = "Page3";
inline constexpr char kPage4[] = "Page4";
// This text is the next one plus a digit, and both are elements of the file. A search by prefix
// would confuse them, so names have to be compared over their full length.
inline constexpr char kDeviceCaption1[] = "Device Caption1";
inline constexpr char kDeviceCaption[] = "Device Caption";
inline constexpr char kPageCaption[] = "Page Caption";
// The slash is part of the element's name; it separates folders only in file names. The combined
// element stands beside the separate "SW Version" and "HW Version", and all three are listed in
// kElements, so the file has to provide each of them.
inline constexpr char kSwFwVersion[] = "SW/FW Version";
inline constexpr char kSwVersion[] = "SW Version";
inline constexpr char kHwVersion[] = "HW Version";
inline constexpr char kDeviceImage[] = "Device Image";
// The five names from here to kUpdatePathStr belong to the main window's own file and are distinct
// from those of the update_hint and update_exe screens. They are in kElements but not in
// kClickKeys, so a search through the click table does not find them.
inline constexpr char kUpdateFwStateCaption[] = "Update FW State Caption";
inline constexpr char kUpdateFwProgressBar[] = "Update FW ProgressBar";
// The text is the lookup key, so its letters have to agree with the skin file exactly. The
// update_exe screen has a similar element under another text, "Borwse", with different case and no
// prefix; the two constants cannot stand in for each other.
inline constexpr char kUpdateFwBorwse[] = "Update FW BORWSE";
inline constexpr char kUpdateFwLocalFileName[] = "Update FW local file name";
inline constexpr char kUpdatePathStr[] = "Update PATH str";
// The 20 click keys in the order of the main window's handler.
inline constexpr const char* kClickKeys[] = {kMin, kExit, kOk, kApply, kCancel, kHelp, kWeb, kPagePos, kLanguage, kPrevDevicePage, kNextDevicePage, kProfileSelect, kProfileManagement, kUpdateTool, kDeviceSelectPopup, kResetDefault, kReset, kImport, kExport, kLightSync};
// Page buttons, page index 0..3.
inline constexpr const char* kPages[] = {kPage1, kPage2, kPage3, kPage4};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kMin, kExit, kOk, kApply, kCancel, kHelp, kWeb, kPagePos, kLanguage, kPrevDevicePage, kNextDevicePage,
    kProfileSelect, kProfileManagement, kUpdateTool, kDeviceSelectPopup, kResetDefault, kReset, kImport,
    kExport, kLightSync, kPage1, kPage2, kPage3, kPage4, kDeviceCaption1, kDeviceCaption, kPageCaption,
    kSwFwVersion, kSwVersion, kHwVersion, kDeviceImage, kUpdateFwStateCaption, kUpdateFwProgressBar,
    kUpdateFwBorwse, kUpdateFwLocalFileName, kUpdatePathStr,
};
}  // namespace main_window

// The message box asking OK or Cancel.
namespace message {
// This screen has six elements, and message_hint has the same ones without "Cancel". Code that
// serves both files through one path has to expect that a lookup of "Cancel" has no match in the
// second.
inline constexpr char kFile[] = "skin_message.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
// "Caption Message" and "Caption Message1" are two elements, and both are in kElements. The digit
// does not start a numbered series with an index table, so code addresses each by its own
// constant.
inline constexpr char kCaptionMessage[] = "Caption Message";
inline constexpr char kCaptionMessage1[] = "Caption Message1";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kCaptionMessage, kCaptionMessage1, kOk, kCancel, kExit,
};
}  // namespace message

// The message box with a notice (OK only).
namespace message_hint {
// The five texts below equal their counterparts in message, but they are declared again, so that
// each screen's table is complete in itself and a change to one screen leaves the other alone.
inline constexpr char kFile[] = "skin_message_hint.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kCaptionMessage[] = "Caption Message";
inline constexpr char kCaptionMessage1[] = "Caption Message1";
inline constexpr char kOk[] = "Ok";
inline constexpr char kExit[] = "Exit";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kCaptionMessage, kCaptionMessage1, kOk, kExit,
};
}  // namespace message_hint

// Mouse performance page.
namespace r17_performance {
// The folder is a necessary part of the path: "D55/skin_performance.ini" has the same base name,
// and only the prefix keeps the two pages apart. The same holds for the backlight and assignment
// pages, so a path must not be shortened to its last component when files are compared or cached.
inline constexpr char kFile[] = "R17/skin_performance.ini";
inline constexpr char kDpiCaption[] = "DPI Caption";
inline constexpr char kDpiUintCaption[] = "DPI Uint Caption";
// The three modes and the three edits further down pair up by letter: "DPI L Mode" goes with "DPI
// L Edit", then M, then H. No table groups them here, so code that loops over them has to build
// its own lists and keep both in the same order.
inline constexpr char kDpiLMode[] = "DPI L Mode";
inline constexpr char kDpiMMode[] = "DPI M Mode";
inline constexpr char kDpiHMode[] = "DPI H Mode";
inline constexpr char kDpiLEdit[] = "DPI L Edit";
inline constexpr char kDpiMEdit[] = "DPI M Edit";
inline constexpr char kDpiHEdit[] = "DPI H Edit";
inline constexpr char kDoubleClickCaption[] = "Double Click Caption";
// Here the fast caption is declared before the slow one, while the keyboard pages and synchronize
// put slow first. The order inside kElements says nothing about position or value; code should
// pick the end of a track bar by constant, not by place in the table.
inline constexpr char kClickFastCaption[] = "Click Fast Caption";
inline constexpr char kClickSlowCaption[] = "Click Slow Caption";
inline constexpr char kClickTrackBar[] = "Click TrackBar";
inline constexpr char kCursorSpeedCaption[] = "Cursor Speed Caption";
inline constexpr char kCursorSpeedFastCaption[] = "Cursor Speed Fast Caption";
inline constexpr char kCursorSpeedSlowCaption[] = "Cursor Speed Slow Caption";
// The track bar shares the stem "Cursor Speed" with its three captions, and "Click TrackBar"
// stands apart from it. As both controls are in one file, the stem is what tells them apart.
inline constexpr char kCursorSpeedTrackBar[] = "Cursor Speed TrackBar";
inline constexpr char kCursorAcceleration[] = "Cursor Acceleration";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kDpiCaption, kDpiUintCaption, kDpiLMode, kDpiMMode, kDpiHMode, kDpiLEdit, kDpiMEdit, kDpiHEdit,
    kDoubleClickCaption, kClickFastCaption, kClickSlowCaption, kClickTrackBar, kCursorSpeedCaption,
    kCursorSpeedFastCaption, kCursorSpeedSlowCaption, kCursorSpeedTrackBar, kCursorAcceleration,
};
}  // namespace r17_performance

// Mouse backlight page.
namespace r17_backlight {
// Of the 31 names on this page, 29 have the same text on the keyboard backlight page. The two that
// differ are the track bars: "Light Bright TrackBar" and "Light Speed TrackBar" here, "Brightness"
// and "Speed" there. Code shared by both pages can use common texts for the rest but needs the
// right constant for these two.
inline constexpr char kFile[] = "R17/skin_backlight.ini";
inline constexpr char kBacklightEffectCaption[] = "Backlight Effect Caption";
inline constexpr char kBacklightEffect[] = "Backlight Effect";
inline constexpr char kBrightnessCaption[] = "Brightness Caption";
inline constexpr char kBrightnessDarkCaption[] = "Brightness Dark Caption";
inline constexpr char kBrightnessLightCaption[] = "Brightness Light Caption";
// The matching captions do not share this name's stem: they begin with "Brightness", just as those
// of "Light Speed TrackBar" begin with plain "Speed". A caption name can therefore not be derived
// from the control's name by adding a word.
inline constexpr char kLightBrightTrackBar[] = "Light Bright TrackBar";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kSpeedFastCaption[] = "Speed Fast Caption";
inline constexpr char kSpeedSlowCaption[] = "Speed Slow Caption";
inline constexpr char kLightSpeedTrackBar[] = "Light Speed TrackBar";
inline constexpr char kBasicColorCaption[] = "Basic Color Caption";
// The buttons are addressed through kBasicColors, where index n holds the name ending in n + 1:
// index 0 is "Basic Color1" and index 6 is "Basic Color7". An extra button needs a constant, an
// entry in that table and one in kElements.
inline constexpr char kBasicColor1[] = "Basic Color1";
inline constexpr char kBasicColor2[] = "Basic Color2";
inline constexpr char kBasicColor3[] = "Basic Color3";
inline constexpr char kBasicColor4[] = "Basic Color4";
inline constexpr char kBasicColor5[] = "Basic Color5";
inline constexpr char kBasicColor6[] = "Basic Color6";
inline constexpr char kBasicColor7[] = "Basic Color7";
inline constexpr char kColorPreviewCaption[] = "Color Preview Caption";
inline constexpr char kColorPreview[] = "Color Preview";
// Each colour channel has three elements, and the channel letter moves within the text: "Color
// Preview R", "Color Preview R Caption", but "Color Preview Edit R". Adding a suffix to the first
// name gives the caption but not the edit, so use the constants instead of composing names.
inline constexpr char kColorPreviewR[] = "Color Preview R";
inline constexpr char kColorPreviewG[] = "Color Preview G";
inline constexpr char kColorPreviewB[] = "Color Preview B";
inline constexpr char kColorPreviewRCaption[] = "Color Preview R Caption";
inline constexpr char kColorPreviewGCaption[] = "Color Preview G Caption";
inline constexpr char kColorPreviewBCaption[] = "Color Preview B Caption";
// This panel and "Color Select Panel1" are two elements with separate entries in kElements. The
// plain name is a prefix of the other, so only a comparison of the whole text tells them apart.
inline constexpr char kColorSelectPanel[] = "Color Select Panel";
inline constexpr char kColorSelectPanel1[] = "Color Select Panel1";
inline constexpr char kColorPreviewEditR[] = "Color Preview Edit R";
inline constexpr char kColorPreviewEditG[] = "Color Preview Edit G";
inline constexpr char kColorPreviewEditB[] = "Color Preview Edit B";
// The seven colour buttons.
inline constexpr const char* kBasicColors[] = {kBasicColor1, kBasicColor2, kBasicColor3, kBasicColor4, kBasicColor5, kBasicColor6, kBasicColor7};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kBacklightEffectCaption, kBacklightEffect, kBrightnessCaption, kBrightnessDarkCaption,
    kBrightnessLightCaption, kLightBrightTrackBar, kSpeedCaption, kSpeedFastCaption, kSpeedSlowCaption,
    kLightSpeedTrackBar, kBasicColorCaption, kBasicColor1, kBasicColor2, kBasicColor3, kBasicColor4,
    kBasicColor5, kBasicColor6, kBasicColor7, kColorPreviewCaption, kColorPreview, kColorPreviewR,
    kColorPreviewG, kColorPreviewB, kColorPreviewRCaption, kColorPreviewGCaption, kColorPreviewBCaption,
    kColorSelectPanel, kColorSelectPanel1, kColorPreviewEditR, kColorPreviewEditG, kColorPreviewEditB,
};
}  // namespace r17_backlight

// Mouse assignment page: "Btn" j+1 is button j on layer A, "Btn" j+9 the same button on layer B.
namespace r17_assignment {
// The page has 19 elements: one key caption, sixteen buttons and two column headings. The buttons
// are reached by number through kButtons, the other three by their constants.
inline constexpr char kFile[] = "R17/skin_assignment.ini";
inline constexpr char kKeyCaption[] = "Key Caption";
// With j from 0 to 7 and layer 0 or 1, the entry is kButtons[j + 8 * layer]. For j = 2 that gives
// index 2, "Btn3", on layer A and index 10, "Btn11", on layer B. The table must keep its sixteen
// entries in this order, since a missing one would move the whole second layer by a button.
inline constexpr char kBtn1[] = "Btn1";
inline constexpr char kBtn2[] = "Btn2";
inline constexpr char kBtn3[] = "Btn3";
inline constexpr char kBtn4[] = "Btn4";
inline constexpr char kBtn5[] = "Btn5";
inline constexpr char kBtn6[] = "Btn6";
inline constexpr char kBtn7[] = "Btn7";
inline constexpr char kBtn8[] = "Btn8";
// First button of layer B, at index 8 of kButtons. The names run on without a break, so nothing in
// the text marks the change of layer; it follows from the index alone.
inline constexpr char kBtn9[] = "Btn9";
inline constexpr char kBtn10[] = "Btn10";
inline constexpr char kBtn11[] = "Btn11";
inline constexpr char kBtn12[] = "Btn12";
inline constexpr char kBtn13[] = "Btn13";
inline constexpr char kBtn14[] = "Btn14";
inline constexpr char kBtn15[] = "Btn15";
inline constexpr char kBtn16[] = "Btn16";
// Headings of the two columns (layer A, layer B).
inline constexpr char kLayerACaption[] = "Layer A Caption";
inline constexpr char kLayerBCaption[] = "Layer B Caption";
// Button index 0..15.
inline constexpr const char* kButtons[] = {kBtn1, kBtn2, kBtn3, kBtn4, kBtn5, kBtn6, kBtn7, kBtn8, kBtn9, kBtn10, kBtn11, kBtn12, kBtn13, kBtn14, kBtn15, kBtn16};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kKeyCaption, kBtn1, kBtn2, kBtn3, kBtn4, kBtn5, kBtn6, kBtn7, kBtn8, kBtn9, kBtn10, kBtn11, kBtn12,
    kBtn13, kBtn14, kBtn15, kBtn16, kLayerACaption, kLayerBCaption,
};
}  // namespace r17_assignment

// Keyboard performance page.
namespace d55_performance {
inline constexpr char kFile[] = "D55/skin_performance.ini";
// The caption above the mode choice. The choice itself consists of two controls, "Key Std Mode"
// and "Key Game Mode", each with its own caption element named after it plus "Caption", so a mode
// takes two lookups to show completely.
inline constexpr char kKeyModeCaption[] = "Key Mode Caption";
inline constexpr char kKeyStdMode[] = "Key Std Mode";
inline constexpr char kKeyGameMode[] = "Key Game Mode";
inline constexpr char kKeyStdModeCaption[] = "Key Std Mode Caption";
inline constexpr char kKeyGameModeCaption[] = "Key Game Mode Caption";
inline constexpr char kRepeatDelayCaption[] = "Repeat Delay Caption";
inline constexpr char kRepeatDelay[] = "Repeat Delay";
// This caption and "Fast Caption" carry no prefix, unlike "Repeat Speed Slow Caption" and "Repeat
// Speed Fast Caption" below. The short text is not a fallback for the longer one: all four are
// separate elements of the same file.
inline constexpr char kSlowCaption[] = "Slow Caption";
inline constexpr char kFastCaption[] = "Fast Caption";
inline constexpr char kRepeatSpeedCaption[] = "Repeat Speed Caption";
inline constexpr char kRepeatSpeed[] = "Repeat Speed";
inline constexpr char kRepeatSpeedSlowCaption[] = "Repeat Speed Slow Caption";
inline constexpr char kRepeatSpeedFastCaption[] = "Repeat Speed Fast Caption";
inline constexpr char kTestRepeatCaption[] = "Test Repeat Caption";
// A different element from "Repeat Delay", whose whole text it begins with. Its caption is "Test
// Repeat Caption", with the words in another order, so the two cannot be paired by a common stem.
inline constexpr char kRepeatDelayTest[] = "Repeat Delay Test";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kKeyModeCaption, kKeyStdMode, kKeyGameMode, kKeyStdModeCaption, kKeyGameModeCaption, kRepeatDelayCaption,
    kRepeatDelay, kSlowCaption, kFastCaption, kRepeatSpeedCaption, kRepeatSpeed, kRepeatSpeedSlowCaption,
    kRepeatSpeedFastCaption, kTestRepeatCaption, kRepeatDelayTest,
};
}  // namespace d55_performance

// Keyboard backlight page (the keyboard picture sits at "Keyboard Pos" and covers the area below it on every keyboard page).
namespace d55_backlight {
// Only the place of the keyboard picture is an element of this file. The keys and the state LEDs
// are elements of the two files in d55_keyboard, so a key name looked up here finds nothing.
inline constexpr char kFile[] = "D55/skin_backlight.ini";
// Entry i of kLightEffects and entry i of kLightEffectAreas describe the same slot: index 2 gives
// "LightEffect3" and "LightEffectExtRect3". The two tables have to keep equal length and order, or
// a click area would be joined with the wrong button.
inline constexpr char kLightEffect1[] = "LightEffect1";
inline constexpr char kLightEffect2[] = "LightEffect2";
inline constexpr char kLightEffect3[] = "LightEffect3";
inline constexpr char kLightEffect4[] = "LightEffect4";
// The areas are elements of their own and not properties of the buttons, so the skin file has to
// list them as well. Their names carry no spaces, unlike those of most captions on the page.
inline constexpr char kLightEffectExtRect1[] = "LightEffectExtRect1";
inline constexpr char kLightEffectExtRect2[] = "LightEffectExtRect2";
inline constexpr char kLightEffectExtRect3[] = "LightEffectExtRect3";
inline constexpr char kLightEffectExtRect4[] = "LightEffectExtRect4";
inline constexpr char kBacklightEffectCaption[] = "Backlight Effect Caption";
inline constexpr char kBacklightEffect[] = "Backlight Effect";
inline constexpr char kBasicColorCaption[] = "Basic Color Caption";
inline constexpr char kBasicColor1[] = "Basic Color1";
inline constexpr char kBasicColor2[] = "Basic Color2";
inline constexpr char kBasicColor3[] = "Basic Color3";
inline constexpr char kBasicColor4[] = "Basic Color4";
inline constexpr char kBasicColor5[] = "Basic Color5";
inline constexpr char kBasicColor6[] = "Basic Color6";
inline constexpr char kBasicColor7[] = "Basic Color7";
// The two A colours are separate from the numbered buttons and are not in kBasicColors, so a loop
// over that table leaves them out. "Basic Color A1" and "Basic Color1" differ by a single letter
// and space, which makes the constant the surer way to name them.
inline constexpr char kBasicColorA1[] = "Basic Color A1";
inline constexpr char kBasicColorA2[] = "Basic Color A2";
inline constexpr char kBasicColorA1Caption[] = "Basic Color A1 Caption";
inline constexpr char kBasicColorA2Caption[] = "Basic Color A2 Caption";
inline constexpr char kColorPreviewCaption[] = "Color Preview Caption";
inline constexpr char kColorPreview[] = "Color Preview";
inline constexpr char kColorPreviewR[] = "Color Preview R";
inline constexpr char kColorPreviewG[] = "Color Preview G";
inline constexpr char kColorPreviewB[] = "Color Preview B";
inline constexpr char kColorPreviewRCaption[] = "Color Preview R Caption";
inline constexpr char kColorPreviewGCaption[] = "Color Preview G Caption";
inline constexpr char kColorPreviewBCaption[] = "Color Preview B Caption";
inline constexpr char kColorSelectPanel[] = "Color Select Panel";
inline constexpr char kColorSelectPanel1[] = "Color Select Panel1";
inline constexpr char kColorPreviewEditR[] = "Color Preview Edit R";
inline constexpr char kColorPreviewEditG[] = "Color Preview Edit G";
inline constexpr char kColorPreviewEditB[] = "Color Preview Edit B";
inline constexpr char kBrightnessCaption[] = "Brightness Caption";
// The control itself, named by the bare word, while its three captions add to it. On the mouse
// page the control with the same captions is "Light Bright TrackBar". "Speed" and its captions
// below follow the same scheme.
inline constexpr char kBrightness[] = "Brightness";
inline constexpr char kBrightnessDarkCaption[] = "Brightness Dark Caption";
inline constexpr char kBrightnessLightCaption[] = "Brightness Light Caption";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kSpeed[] = "Speed";
inline constexpr char kSpeedSlowCaption[] = "Speed Slow Caption";
inline constexpr char kSpeedFastCaption[] = "Speed Fast Caption";
// One element serves effects of different kinds: pictures holds two sets of images for it,
// kColorChange... and kTwoColor..., so what it shows depends on the effect chosen and not on the
// skin file alone.
inline constexpr char kColorChange[] = "Color Change";
// The name is looked up for a place rather than for a control: the keyboard picture is put there.
// It is still a normal entry of kElements and must be present in the file.
inline constexpr char kKeyboardPos[] = "Keyboard Pos";
// Effect slot buttons (captioned L1..L4).
inline constexpr const char* kLightEffects[] = {kLightEffect1, kLightEffect2, kLightEffect3, kLightEffect4};
// The click area joined with each effect slot button.
inline constexpr const char* kLightEffectAreas[] = {kLightEffectExtRect1, kLightEffectExtRect2, kLightEffectExtRect3, kLightEffectExtRect4};
// The seven colour buttons.
inline constexpr const char* kBasicColors[] = {kBasicColor1, kBasicColor2, kBasicColor3, kBasicColor4, kBasicColor5, kBasicColor6, kBasicColor7};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kLightEffect1, kLightEffect2, kLightEffect3, kLightEffect4, kLightEffectExtRect1, kLightEffectExtRect2,
    kLightEffectExtRect3, kLightEffectExtRect4, kBacklightEffectCaption, kBacklightEffect, kBasicColorCaption,
    kBasicColor1, kBasicColor2, kBasicColor3, kBasicColor4, kBasicColor5, kBasicColor6, kBasicColor7,
    kBasicColorA1, kBasicColorA2, kBasicColorA1Caption, kBasicColorA2Caption, kColorPreviewCaption,
    kColorPreview, kColorPreviewR, kColorPreviewG, kColorPreviewB, kColorPreviewRCaption,
    kColorPreviewGCaption, kColorPreviewBCaption, kColorSelectPanel, kColorSelectPanel1, kColorPreviewEditR,
    kColorPreviewEditG, kColorPreviewEditB, kBrightnessCaption, kBrightness, kBrightnessDarkCaption,
    kBrightnessLightCaption, kSpeedCaption, kSpeed, kSpeedSlowCaption, kSpeedFastCaption, kColorChange,
    kKeyboardPos,
};
}  // namespace d55_backlight

// Keyboard assignment page.
namespace d55_assignment {
inline constexpr char kFile[] = "D55/skin_assignment.ini";
// Three tables run in parallel over the programmable keys: kMacroButtons, kMacroAreas and
// kMacroLabels. Index 1 gives "Macro Button2", "MacroExtRect2" and "MacroLabel2", which together
// make up key P2. A further key would need an entry at the same index in each of them and three
// more in kElements.
inline constexpr char kMacroButton1[] = "Macro Button1";
inline constexpr char kMacroButton2[] = "Macro Button2";
inline constexpr char kMacroButton3[] = "Macro Button3";
inline constexpr char kMacroButton4[] = "Macro Button4";
// The spacing differs inside one group: "Macro Button1" has a space, while "MacroExtRect1" and
// "MacroLabel1" have none. Names put together from a stem and a number would miss some of them,
// which is a reason to go through the tables.
inline constexpr char kMacroExtRect1[] = "MacroExtRect1";
inline constexpr char kMacroExtRect2[] = "MacroExtRect2";
inline constexpr char kMacroExtRect3[] = "MacroExtRect3";
inline constexpr char kMacroExtRect4[] = "MacroExtRect4";
inline constexpr char kMacroLabel1[] = "MacroLabel1";
inline constexpr char kMacroLabel2[] = "MacroLabel2";
inline constexpr char kMacroLabel3[] = "MacroLabel3";
inline constexpr char kMacroLabel4[] = "MacroLabel4";
inline constexpr char kMacroButtonCaption[] = "Macro Button Caption";
inline constexpr char kGModeFunctionCaption[] = "G Mode Function Caption";
// On and off are two elements, each with its own caption, and not two states of one. Code that
// changes the mode therefore has to update both so that they do not contradict each other.
inline constexpr char kGModeOn[] = "G Mode On";
inline constexpr char kGModeOff[] = "G Mode Off";
inline constexpr char kGModeOnCaption[] = "G Mode On Caption";
inline constexpr char kGModeOffCaption[] = "G Mode Off Caption";
// The six options from here to kGModeOptionDisWin have no table of their own. The underscore in
// "Alt_Tab" and the lower case of "win" in the last name are part of the key, so the texts must
// not be tidied on one side only.
inline constexpr char kGModeOptionDisAltTab[] = "G Mode Option Dis Alt_Tab";
inline constexpr char kGModeOptionDisAltF4[] = "G Mode Option Dis Alt_F4";
inline constexpr char kGModeOptionDisShiftTab[] = "G Mode Option Dis Shift_Tab";
inline constexpr char kGModeOptionSwapMacro[] = "G Mode Option Swap Macro";
inline constexpr char kGModeOptionSwapWasd[] = "G Mode Option Swap WASD";
inline constexpr char kGModeOptionDisWin[] = "G Mode Option Dis win";
// Programmable keys P1..P4.
inline constexpr const char* kMacroButtons[] = {kMacroButton1, kMacroButton2, kMacroButton3, kMacroButton4};
// The click area joined with each key button.
inline constexpr const char* kMacroAreas[] = {kMacroExtRect1, kMacroExtRect2, kMacroExtRect3, kMacroExtRect4};
// Labels P1..P4.
inline constexpr const char* kMacroLabels[] = {kMacroLabel1, kMacroLabel2, kMacroLabel3, kMacroLabel4};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kMacroButton1, kMacroButton2, kMacroButton3, kMacroButton4, kMacroExtRect1, kMacroExtRect2,
    kMacroExtRect3, kMacroExtRect4, kMacroLabel1, kMacroLabel2, kMacroLabel3, kMacroLabel4,
    kMacroButtonCaption, kGModeFunctionCaption, kGModeOn, kGModeOff, kGModeOnCaption, kGModeOffCaption,
    kGModeOptionDisAltTab, kGModeOptionDisAltF4, kGModeOptionDisShiftTab, kGModeOptionSwapMacro,
    kGModeOptionSwapWasd, kGModeOptionDisWin,
};
}  // namespace d55_assignment

// The macro manager.
namespace macro_manager {
// The longest element table of the set apart from the keyboard's: 57 names. Spaces and underscores
// are mixed in these names, and the prefix "BUTTON_" also stands on lists, so neither tells
// reliably what kind of control an element is.
inline constexpr char kFile[] = "skin_macro_manager.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kButtonNew[] = "BUTTON_New";
inline constexpr char kButtonDelete[] = "BUTTON_Delete";
inline constexpr char kButtonCopy[] = "BUTTON_Copy";
inline constexpr char kButtonExportMacro[] = "BUTTON_ExportMacro";
inline constexpr char kButtonImportMacro[] = "BUTTON_ImportMacro";
inline constexpr char kButtonListMacroName[] = "BUTTON_List_MacroName";
// The text is the list's name followed by " ItemHeight", but it is an element in its own right and
// an entry of kElements. A skin that has the list but not this name does not cover the table.
inline constexpr char kButtonListMacroNameItemHeight[] = "BUTTON_List_MacroName ItemHeight";
// Written with an underscore, while the selection dialog in select_macro has "Macro Select" with a
// space. The constants are both called kMacroSelect, so a using-directive for the wrong namespace
// would compile and then look up a name that this file does not list.
inline constexpr char kMacroSelect[] = "Macro_Select";
inline constexpr char kCaptionMacroSelect[] = "Caption Macro Select";
inline constexpr char kEditMacroName[] = "Edit_Macro_Name";
inline constexpr char kCaptionMacroName[] = "Caption Macro Name";
// "BUTTON_Start_Record" and "BUTTON_Record_Start" contain the same words in another order and are
// both elements of this file; "BUTTON_Record_Stop" is the third. Only the first of them is also on
// the macro_insert page.
inline constexpr char kButtonStartRecord[] = "BUTTON_Start_Record";
inline constexpr char kButtonRecordStart[] = "BUTTON_Record_Start";
inline constexpr char kButtonRecordStop[] = "BUTTON_Record_Stop";
inline constexpr char kCaptionInsertOption[] = "Caption Insert Option";
// Three loop choices share this stem, and the first name is a prefix of the other two. The
// captions of the other two are their names with "Caption " in front, whereas the number of loops
// goes with "Edit_Times" and "Caption Edit Times".
inline constexpr char kButtonLoopTimes[] = "BUTTON_LoopTimes";
inline constexpr char kButtonLoopTimesUntilPress[] = "BUTTON_LoopTimes_Until_Press";
inline constexpr char kButtonLoopTimesUntilRelease[] = "BUTTON_LoopTimes_Until_Release";
inline constexpr char kCaptionEditTimes[] = "Caption Edit Times";
inline constexpr char kCaptionButtonLoopTimesUntilPress[] = "Caption BUTTON_LoopTimes_Until_Press";
inline constexpr char kCaptionButtonLoopTimesUntilRelease[] = "Caption BUTTON_LoopTimes_Until_Release";
inline constexpr char kEditTimes[] = "Edit_Times";
inline constexpr char kCaptionDelayTime[] = "Caption Delay Time";
// The group has four buttons: on, off, fixed and the separate "BUTTON_Delay_ON_OFF". The first
// name is a prefix of two others, so a comparison that stops early would take
// "BUTTON_Delay_ON_FIXED" for it. The macro_insert page repeats these four texts exactly.
inline constexpr char kButtonDelayOn[] = "BUTTON_Delay_ON";
inline constexpr char kButtonDelayOff[] = "BUTTON_Delay_OFF";
inline constexpr char kButtonDelayOnFixed[] = "BUTTON_Delay_ON_FIXED";
inline constexpr char kCaptionDelayOn[] = "Caption Delay On";
inline constexpr char kCaptionDelayOff[] = "Caption Delay Off";
inline constexpr char kCaptionDelayFixed[] = "Caption Delay Fixed";
inline constexpr char kButtonDelayOnOff[] = "BUTTON_Delay_ON_OFF";
inline constexpr char kEditFixedDelay[] = "Edit_Fixed_Delay";
inline constexpr char kCaptionEditDelay[] = "Caption Edit Delay";
inline constexpr char kRecordBefore[] = "Record Before";
inline constexpr char kRecordAfter[] = "Record After";
inline constexpr char kCaptionRecordMode[] = "Caption Record Mode";
inline constexpr char kCaptionRecordBefore[] = "Caption Record Before";
inline constexpr char kCaptionRecordAfter[] = "Caption Record After";
// The list and its four columns are five separate elements: the column names add "_No", "_Device",
// "_Action" and "_Key" to this text. To move or resize the list in a skin, the columns have to be
// adjusted too, since each has its own entry.
inline constexpr char kButtonListKeySequenceEx[] = "BUTTON_List_key_sequence_ex";
inline constexpr char kCaptionMacroData[] = "Caption Macro Data";
inline constexpr char kButtonListKeySequenceExNo[] = "BUTTON_List_key_sequence_ex_No";
inline constexpr char kButtonListKeySequenceExDevice[] = "BUTTON_List_key_sequence_ex_Device";
inline constexpr char kButtonListKeySequenceExAction[] = "BUTTON_List_key_sequence_ex_Action";
inline constexpr char kButtonListKeySequenceExKey[] = "BUTTON_List_key_sequence_ex_Key";
// Heading of the number column. The ending is "NO" here but "_No" in the column's own name, and
// the stem is shortened to "Key SeqEx", so headings and columns are matched by constant and not by
// converting one text into the other.
inline constexpr char kCaptionKeySeqExNo[] = "Caption Key SeqEx NO";
inline constexpr char kCaptionKeySeqExDevice[] = "Caption Key SeqEx Device";
inline constexpr char kCaptionKeySeqExAction[] = "Caption Key SeqEx Action";
inline constexpr char kCaptionKeySeqExKey[] = "Caption Key SeqEx Key";
// The six names from here to the end act on the recorded items. "Macro_Item_Delete" is a prefix of
// "Macro_Item_Delete_All", one more case where a partial match would pick the wrong and more
// far-reaching action.
inline constexpr char kInsertDelay[] = "Insert_Delay";
inline constexpr char kMacroItemDelete[] = "Macro_Item_Delete";
inline constexpr char kMacroItemDeleteAll[] = "Macro_Item_Delete_All";
inline constexpr char kMacroItemUp[] = "Macro_Item_Up";
inline constexpr char kMacroItemDown[] = "Macro_Item_Down";
inline constexpr char kMacroItemInsert[] = "Macro_Item_Insert";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kButtonNew, kButtonDelete, kButtonCopy, kButtonExportMacro,
    kButtonImportMacro, kButtonListMacroName, kButtonListMacroNameItemHeight, kMacroSelect,
    kCaptionMacroSelect, kEditMacroName, kCaptionMacroName, kButtonStartRecord, kButtonRecordStart,
    kButtonRecordStop, kCaptionInsertOption, kButtonLoopTimes, kButtonLoopTimesUntilPress,
    kButtonLoopTimesUntilRelease, kCaptionEditTimes, kCaptionButtonLoopTimesUntilPress,
    kCaptionButtonLoopTimesUntilRelease, kEditTimes, kCaptionDelayTime, kButtonDelayOn, kButtonDelayOff,
    kButtonDelayOnFixed, kCaptionDelayOn, kCaptionDelayOff, kCaptionDelayFixed, kButtonDelayOnOff,
    kEditFixedDelay, kCaptionEditDelay, kRecordBefore, kRecordAfter, kCaptionRecordMode, kCaptionRecordBefore,
    kCaptionRecordAfter, kButtonListKeySequenceEx, kCaptionMacroData, kButtonListKeySequenceExNo,
    kButtonListKeySequenceExDevice, kButtonListKeySequenceExAction, kButtonListKeySequenceExKey,
    kCaptionKeySeqExNo, kCaptionKeySeqExDevice, kCaptionKeySeqExAction, kCaptionKeySeqExKey, kInsertDelay,
    kMacroItemDelete, kMacroItemDeleteAll, kMacroItemUp, kMacroItemDown, kMacroItemInsert,
};
}  // namespace macro_manager

// Insert page of the macro manager, inserting a recording.
namespace macro_insert {
// The recording and delay names repeat the texts used in macro_manager, so the same lookup code
// can work on either file. "Insert Mode Select", by contrast, occurs only here and on the delay
// variant.
inline constexpr char kFile[] = "skin_macro_insert.ini";
inline constexpr char kCaptionInsertOption[] = "Caption Insert Option";
inline constexpr char kInsertModeSelect[] = "Insert Mode Select";
inline constexpr char kButtonStartRecord[] = "BUTTON_Start_Record";
inline constexpr char kButtonDelayOn[] = "BUTTON_Delay_ON";
inline constexpr char kButtonDelayOff[] = "BUTTON_Delay_OFF";
inline constexpr char kButtonDelayOnFixed[] = "BUTTON_Delay_ON_FIXED";
inline constexpr char kCaptionDelayOn[] = "Caption Delay On";
inline constexpr char kCaptionDelayOff[] = "Caption Delay Off";
inline constexpr char kCaptionDelayFixed[] = "Caption Delay Fixed";
inline constexpr char kButtonDelayOnOff[] = "BUTTON_Delay_ON_OFF";
inline constexpr char kEditFixedDelay[] = "Edit_Fixed_Delay";
inline constexpr char kCaptionEditDelay[] = "Caption Edit Delay";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionInsertOption, kInsertModeSelect, kButtonStartRecord, kButtonDelayOn, kButtonDelayOff,
    kButtonDelayOnFixed, kCaptionDelayOn, kCaptionDelayOff, kCaptionDelayFixed, kButtonDelayOnOff,
    kEditFixedDelay, kCaptionEditDelay, kOk, kCancel,
};
}  // namespace macro_insert

// Insert page of the macro manager, inserting a delay. It has no recording controls: the delay variant never records.
namespace macro_insert_delay {
// All six names are also in macro_insert with the same text. Code written for that page has to
// allow for the eight it lacks here: the record button, the four delay buttons and the three delay
// captions.
inline constexpr char kFile[] = "skin_macro_insert_delay.ini";
inline constexpr char kCaptionInsertOption[] = "Caption Insert Option";
inline constexpr char kInsertModeSelect[] = "Insert Mode Select";
inline constexpr char kEditFixedDelay[] = "Edit_Fixed_Delay";
inline constexpr char kCaptionEditDelay[] = "Caption Edit Delay";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionInsertOption, kInsertModeSelect, kEditFixedDelay, kCaptionEditDelay, kOk, kCancel,
};
}  // namespace macro_insert_delay

// Key-combination dialog.
namespace shortcut {
inline constexpr char kFile[] = "skin_shortcut.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// Not a modifier: kModifiers leaves it out, so a loop over the modifier buttons never reaches this
// element and it has to be handled by itself.
inline constexpr char kNone[] = "None";
// Index 0 of kModifiers; Shift is 1, Alt 2 and Win 3. Since the table follows the order of the
// flags, exchanging two entries would tie a button to the wrong flag, although each name would
// still be found.
inline constexpr char kCtrl[] = "Ctrl";
inline constexpr char kShift[] = "Shift";
inline constexpr char kAlt[] = "Alt";
// The plus sign belongs to the element's name. A lookup for "Win" finds nothing, although the
// other three modifiers are named by the bare word.
inline constexpr char kWin[] = "Win+";
inline constexpr char kCaptionSingleKey[] = "Caption Single Key";
inline constexpr char kSingleKey[] = "Single Key";
// Modifier check buttons in the order of their flags.
inline constexpr const char* kModifiers[] = {kCtrl, kShift, kAlt, kWin};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kNone, kCtrl, kShift, kAlt, kWin, kCaptionSingleKey, kSingleKey,
};
}  // namespace shortcut

// Repeat-fire dialog for a mouse button.
namespace fire_button {
inline constexpr char kFile[] = "skin_fire_button.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kButtonCaption[] = "Button Caption";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kTimesCaption[] = "Times Caption";
inline constexpr char kSpeedHintCaption[] = "Speed Hint Caption";
inline constexpr char kTimesHintCaption[] = "Times Hint Caption";
// The three input elements have lower-case names, while their captions are capitalised: "speed" is
// the control, "Speed Caption" its label. With case-sensitive lookup, "Speed" would not find the
// control.
inline constexpr char kBtn[] = "btn";
inline constexpr char kSpeed[] = "speed";
inline constexpr char kTimes[] = "times";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kButtonCaption, kSpeedCaption, kTimesCaption, kSpeedHintCaption,
    kTimesHintCaption, kBtn, kSpeed, kTimes,
};
}  // namespace fire_button

// Repeat-fire dialog for a key ("btn" is the place of the key-capture edit).
namespace fire_keyboard {
// The twelve element names equal those of fire_button, so both dialogs can share their lookups.
// They remain two files because the element called "btn" stands for a different kind of control in
// each.
inline constexpr char kFile[] = "skin_fire_keyboard.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kButtonCaption[] = "Button Caption";
inline constexpr char kSpeedCaption[] = "Speed Caption";
inline constexpr char kTimesCaption[] = "Times Caption";
inline constexpr char kSpeedHintCaption[] = "Speed Hint Caption";
inline constexpr char kTimesHintCaption[] = "Times Hint Caption";
inline constexpr char kBtn[] = "btn";
inline constexpr char kSpeed[] = "speed";
inline constexpr char kTimes[] = "times";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kButtonCaption, kSpeedCaption, kTimesCaption, kSpeedHintCaption,
    kTimesHintCaption, kBtn, kSpeed, kTimes,
};
}  // namespace fire_keyboard

// Macro selection dialog.
namespace select_macro {
inline constexpr char kFile[] = "skin_select_macro.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kCaptionMacroSelect[] = "Caption Macro Select";
// Spelled with a space, unlike "Macro_Select" in macro_manager. The caption of both is "Caption
// Macro Select", so the captions agree while the controls do not.
inline constexpr char kMacroSelect[] = "Macro Select";
inline constexpr char kCaptionRepeatTimes[] = "Caption Repeat Times";
inline constexpr char kCaptionRepeatAlways[] = "Caption Repeat Always";
inline constexpr char kCaptionRepeatBreak[] = "Caption Repeat Break";
// The three repeat choices pair with the captions above by their last word: "Repeat Times" with
// "Caption Repeat Times", then Always, then Break. There is no index table for them, so code names
// each one.
inline constexpr char kRepeatTimes[] = "Repeat Times";
inline constexpr char kRepeatAlways[] = "Repeat Always";
inline constexpr char kRepeatBreak[] = "Repeat Break";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kCaptionMacroSelect, kMacroSelect, kCaptionRepeatTimes,
    kCaptionRepeatAlways, kCaptionRepeatBreak, kRepeatTimes, kRepeatAlways, kRepeatBreak,
};
}  // namespace select_macro

// Text editor for a launch path. It has no "Profile name" place: that edit is unused here and stays hidden.
namespace launch_program {
// The path is used as it is spelled here, whatever the namespace is called. Renaming the file
// means changing this text and the generated set together, since the text also goes into
// kAllScreens.
inline constexpr char kFile[] = "skin_lanuch_program.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kHintCaption[] = "Hint Caption";
inline constexpr char kHint1Caption[] = "Hint1 Caption";
// The same text names the path edit here, the text edit in send_string and the path edit in
// profile_manager. One lookup can serve all three screens, so a change to the spelling in one
// namespace would break code that relies on them being equal.
inline constexpr char kGamingPathToExecuteable[] = "Gaming path to executeable";
inline constexpr char kBrowser[] = "browser";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kHintCaption, kHint1Caption, kGamingPathToExecuteable, kBrowser, kOk, kCancel, kExit,
};
}  // namespace launch_program

// Text editor for a typed text. No "Profile name" place and no "browser" (there is no file to choose).
namespace send_string {
// This table is that of launch_program without "browser": seven names instead of eight. Code
// shared by the two screens must treat the missing browse button as normal here and not as a
// damaged skin.
inline constexpr char kFile[] = "skin_send_string.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kHintCaption[] = "Hint Caption";
inline constexpr char kHint1Caption[] = "Hint1 Caption";
inline constexpr char kGamingPathToExecuteable[] = "Gaming path to executeable";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kHintCaption, kHint1Caption, kGamingPathToExecuteable, kOk, kCancel, kExit,
};
}  // namespace send_string

// Game profile manager.
namespace profile_manager {
inline constexpr char kFile[] = "skin_profile_manager.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kCaptionProfileList[] = "Caption Profile List";
inline constexpr char kCaptionProfileItem[] = "Caption Profile Item";
inline constexpr char kCaptionProfileName[] = "Caption Profile Name";
inline constexpr char kCaptionHintProfileName[] = "Caption Hint Profile Name";
inline constexpr char kCaptionProfilePath[] = "Caption Profile Path";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
// A control beside "Ok" and not another name for it; both are in kElements. It is also outside
// kProfiles, although its text starts with "Profile" like the radio buttons.
inline constexpr char kProfileApply[] = "Profile Apply";
// The second word is in lower case, unlike in "Caption Profile Name". Of the screens that use the
// edit for a path or text, this is the one whose table lists the name.
inline constexpr char kProfileName[] = "Profile name";
inline constexpr char kGamingPathToExecuteable[] = "Gaming path to executeable";
inline constexpr char kBrowser[] = "browser";
inline constexpr char kImport[] = "Import";
inline constexpr char kExport[] = "Export";
// Profile i, counted from 0, has its radio button in kProfiles[i] and its number label in
// kProfileNumbers[i]: index 2 gives "Profile3" and "Profile3_1". Both tables have five entries and
// have to grow together.
inline constexpr char kProfile1[] = "Profile1";
inline constexpr char kProfile2[] = "Profile2";
inline constexpr char kProfile3[] = "Profile3";
inline constexpr char kProfile4[] = "Profile4";
inline constexpr char kProfile5[] = "Profile5";
// The constant is read as 1_1 and not as eleven: it is the label that belongs to "Profile1". The
// radio button's name is a prefix of the label's, so the two need a full comparison.
inline constexpr char kProfile11[] = "Profile1_1";
inline constexpr char kProfile21[] = "Profile2_1";
inline constexpr char kProfile31[] = "Profile3_1";
inline constexpr char kProfile41[] = "Profile4_1";
inline constexpr char kProfile51[] = "Profile5_1";
// Profile radio buttons.
inline constexpr const char* kProfiles[] = {kProfile1, kProfile2, kProfile3, kProfile4, kProfile5};
// Profile number labels.
inline constexpr const char* kProfileNumbers[] = {kProfile11, kProfile21, kProfile31, kProfile41, kProfile51};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kCaptionProfileList, kCaptionProfileItem, kCaptionProfileName, kCaptionHintProfileName,
    kCaptionProfilePath, kOk, kCancel, kExit, kProfileApply, kProfileName, kGamingPathToExecuteable, kBrowser,
    kImport, kExport, kProfile1, kProfile2, kProfile3, kProfile4, kProfile5, kProfile11, kProfile21,
    kProfile31, kProfile41, kProfile51,
};
}  // namespace profile_manager

// Lighting-synchronisation editor with its colour picker.
namespace synchronize {
inline constexpr char kFile[] = "skin_synchronize.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kOk[] = "Ok";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kLightEffectCaption[] = "Light Effect Caption";
inline constexpr char kLightEffectSelect[] = "Light Effect Select";
inline constexpr char kLedSetupCaption[] = "Led Setup Caption";
inline constexpr char kLedRgbModeCaption[] = "Led RGB Mode Caption";
inline constexpr char kLedSingleModeCaption[] = "Led Single Mode Caption";
// The mode is chosen between this element and "Led Single Mode", each with a caption named after
// it. They are two entries in the file, so both have to be updated when the choice changes.
inline constexpr char kLedRgbMode[] = "Led RGB Mode";
inline constexpr char kLedSingleMode[] = "Led Single Mode";
inline constexpr char kLightSpeedCaption[] = "Light Speed Caption";
inline constexpr char kLightSpeedSlowCaption[] = "Light Speed Slow Caption";
inline constexpr char kLightSpeedFastCaption[] = "Light Speed Fast Caption";
// Has the same text as the speed track bar on the mouse backlight page, and "Light Bright
// TrackBar" is shared in the same way. The captions differ, though: here they begin with "Light
// Speed", there with "Speed".
inline constexpr char kLightSpeedTrackBar[] = "Light Speed TrackBar";
inline constexpr char kLightBrightCaption[] = "Light Bright Caption";
inline constexpr char kLightBrightOffCaption[] = "Light Bright Off Caption";
inline constexpr char kLightBrightBrightCaption[] = "Light Bright Bright Caption";
inline constexpr char kLightBrightTrackBar[] = "Light Bright TrackBar";
// First of the eight device kinds. The kind number is the index in kDeviceIcons: mouse is 1,
// chassis 5, hub 7. A new kind can only be added at the end without changing what the existing
// numbers mean.
inline constexpr char kDeviceIconKeyboard[] = "Device Icon Keyboard";
inline constexpr char kDeviceIconMouse[] = "Device Icon Mouse";
inline constexpr char kDeviceIconMousePad[] = "Device Icon MousePad";
inline constexpr char kDeviceIconHeadset[] = "Device Icon Headset";
inline constexpr char kDeviceIconSpeaker[] = "Device Icon Speaker";
inline constexpr char kDeviceIconChassis[] = "Device Icon Chassis";
inline constexpr char kDeviceIconFan[] = "Device Icon Fan";
inline constexpr char kDeviceIconHub[] = "Device Icon Hub";
// Each channel has three lower-case names: "red", "red_caption" and "red_edit", and the same for
// green and blue. The separate "Color Preview R Caption" group further down does not replace these
// captions; all of them are in kElements.
inline constexpr char kRed[] = "red";
inline constexpr char kGreen[] = "green";
inline constexpr char kBlue[] = "blue";
inline constexpr char kRedCaption[] = "red_caption";
inline constexpr char kGreenCaption[] = "green_caption";
inline constexpr char kBlueCaption[] = "blue_caption";
inline constexpr char kRedEdit[] = "red_edit";
inline constexpr char kGreenEdit[] = "green_edit";
inline constexpr char kBlueEdit[] = "blue_edit";
inline constexpr char kColorSelect[] = "color_select";
// Begins with the whole text of "color_select" and is a second element of the picker. Both have to
// be placed by the skin, since neither is derived from the other.
inline constexpr char kColorSelectBar[] = "color_select_bar";
inline constexpr char kColorPreviewRCaption[] = "Color Preview R Caption";
inline constexpr char kColorPreviewGCaption[] = "Color Preview G Caption";
inline constexpr char kColorPreviewBCaption[] = "Color Preview B Caption";
inline constexpr char kCurrentColor[] = "current color";
inline constexpr char kCaptionCurrentColor[] = "Caption current color";
inline constexpr char kRgbEdit[] = "rgb_edit";
// Slots count from 0 and names from 1: kUserColours[0] is "UserDef1" and kUserColours[8] is
// "UserDef9". Using the slot number directly in the name would be off by one.
inline constexpr char kUserDef1[] = "UserDef1";
inline constexpr char kUserDef2[] = "UserDef2";
inline constexpr char kUserDef3[] = "UserDef3";
inline constexpr char kUserDef4[] = "UserDef4";
inline constexpr char kUserDef5[] = "UserDef5";
inline constexpr char kUserDef6[] = "UserDef6";
inline constexpr char kUserDef7[] = "UserDef7";
inline constexpr char kUserDef8[] = "UserDef8";
inline constexpr char kUserDef9[] = "UserDef9";
inline constexpr char kCaptionUserDef[] = "Caption UserDef";
inline constexpr char kAppendToUser[] = "AppendToUser";
// Device-kind check buttons, kind 0..7.
inline constexpr const char* kDeviceIcons[] = {kDeviceIconKeyboard, kDeviceIconMouse, kDeviceIconMousePad, kDeviceIconHeadset, kDeviceIconSpeaker, kDeviceIconChassis, kDeviceIconFan, kDeviceIconHub};
// User colour slots 0..8.
inline constexpr const char* kUserColours[] = {kUserDef1, kUserDef2, kUserDef3, kUserDef4, kUserDef5, kUserDef6, kUserDef7, kUserDef8, kUserDef9};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kOk, kCancel, kExit, kLightEffectCaption, kLightEffectSelect, kLedSetupCaption,
    kLedRgbModeCaption, kLedSingleModeCaption, kLedRgbMode, kLedSingleMode, kLightSpeedCaption,
    kLightSpeedSlowCaption, kLightSpeedFastCaption, kLightSpeedTrackBar, kLightBrightCaption,
    kLightBrightOffCaption, kLightBrightBrightCaption, kLightBrightTrackBar, kDeviceIconKeyboard,
    kDeviceIconMouse, kDeviceIconMousePad, kDeviceIconHeadset, kDeviceIconSpeaker, kDeviceIconChassis,
    kDeviceIconFan, kDeviceIconHub, kRed, kGreen, kBlue, kRedCaption, kGreenCaption, kBlueCaption, kRedEdit,
    kGreenEdit, kBlueEdit, kColorSelect, kColorSelectBar, kColorPreviewRCaption, kColorPreviewGCaption,
    kColorPreviewBCaption, kCurrentColor, kCaptionCurrentColor, kRgbEdit, kUserDef1, kUserDef2, kUserDef3,
    kUserDef4, kUserDef5, kUserDef6, kUserDef7, kUserDef8, kUserDef9, kCaptionUserDef, kAppendToUser,
};
}  // namespace synchronize

// Update window, list page.
namespace update_hint {
inline constexpr char kFile[] = "skin_update_hint.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kExit[] = "Exit";
inline constexpr char kUpdate[] = "Update";
inline constexpr char kDownload[] = "Download";
// The index in kItems is one lower than the number in the name, so index 9 is "DeviceSel10". The
// ten entries are the number of places the skin offers; a longer list of items has no further
// named elements to use.
inline constexpr char kDeviceSel1[] = "DeviceSel1";
inline constexpr char kDeviceSel2[] = "DeviceSel2";
inline constexpr char kDeviceSel3[] = "DeviceSel3";
inline constexpr char kDeviceSel4[] = "DeviceSel4";
inline constexpr char kDeviceSel5[] = "DeviceSel5";
inline constexpr char kDeviceSel6[] = "DeviceSel6";
inline constexpr char kDeviceSel7[] = "DeviceSel7";
inline constexpr char kDeviceSel8[] = "DeviceSel8";
inline constexpr char kDeviceSel9[] = "DeviceSel9";
inline constexpr char kDeviceSel10[] = "DeviceSel10";
// Item check buttons.
inline constexpr const char* kItems[] = {kDeviceSel1, kDeviceSel2, kDeviceSel3, kDeviceSel4, kDeviceSel5, kDeviceSel6, kDeviceSel7, kDeviceSel8, kDeviceSel9, kDeviceSel10};
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kCancel, kExit, kUpdate, kDownload, kDeviceSel1, kDeviceSel2, kDeviceSel3, kDeviceSel4,
    kDeviceSel5, kDeviceSel6, kDeviceSel7, kDeviceSel8, kDeviceSel9, kDeviceSel10,
};
}  // namespace update_hint

// Update window, progress and local-file page.
namespace update_exe {
inline constexpr char kFile[] = "skin_update_exe.ini";
inline constexpr char kCaptionTitle[] = "Caption Title";
inline constexpr char kCaptionPath[] = "Caption Path";
// This page has "Close" where update_hint has "Cancel", and neither has an "Ok". A handler that
// serves both pages of the window needs both names to cover its closing buttons.
inline constexpr char kClose[] = "Close";
inline constexpr char kExit[] = "Exit";
inline constexpr char kBorwse[] = "Borwse";
inline constexpr char kLocalFileName[] = "local file name";
inline constexpr char kProgressBar[] = "ProgressBar";
inline constexpr char kCaptionState[] = "Caption State";
inline constexpr char kCaptionDownloadFileName[] = "Caption Download FileName";
inline constexpr char kCaptionHint[] = "Caption Hint";
// Every element of the file.
inline constexpr const char* kElements[] = {
    kCaptionTitle, kCaptionPath, kClose, kExit, kBorwse, kLocalFileName, kProgressBar, kCaptionState,
    kCaptionDownloadFileName, kCaptionHint,
};
}  // namespace update_exe

// The keyboard pictures: 111 key elements in the order of the keyboard's
// key map (position 0..110), the second part of the Enter key, and the four
// state LEDs. The standard picture is a US layout, the UK one an ISO layout;
// keys a layout does not have are present as tiny invisible elements.
namespace d55_keyboard {
// The two layouts are two files with one table, so code can change the picture by choosing the
// file and leave all its key lookups as they are.
inline constexpr char kFile[] = "D55/skin_keyboard.ini";
// Listed in kAllScreens with the same kElements as the standard file. This works because a key
// that a layout lacks is still present as an element: each name of the table can be looked up in
// either file, and positions in the key map mean the same in both.
inline constexpr char kFileUK[] = "D55/skin_keyboard_UK.ini";
// The index is the key's position: "KEY_ESC" is 0, "KEY_ENTER" 70, "KEY_SPACE" 94 and
// "KEY_BACK_NONUS_PRIME" 110. Adding or moving a string in the middle renumbers all the keys after
// it. Six strings to a row is only a way of laying out the text and says nothing about the rows of
// the keyboard. The same strings stand again at the head of kElements, copied by hand, so a change
// here has to be made there too.
inline constexpr const char* kKeyMap[] = {
    "KEY_ESC", "KEY_F1", "KEY_F2", "KEY_F3", "KEY_F4", "KEY_F5",
    "KEY_F6", "KEY_F7", "KEY_F8", "KEY_F9", "KEY_F10", "KEY_F11",
    "KEY_F12", "KEY_PRINTSCREEN", "KEY_SCROLLLOCK", "KEY_PAUSEBREAK", "KEY_GRAVE_ACCENT", "KEY_1",
    "KEY_2", "KEY_3", "KEY_4", "KEY_5", "KEY_6", "KEY_7",
    "KEY_8", "KEY_9", "KEY_0", "KEY_DASH", "KEY_EQU", "KEY_BACKSPACE",
    "KEY_INSERT", "KEY_HOME", "KEY_PAGEUP", "KEY_NUMLOCK", "KEY_NDIV", "KEY_NMUL",
    "KEY_NSUB", "KEY_TAB", "KEY_Q", "KEY_W", "KEY_E", "KEY_R",
    "KEY_T", "KEY_Y", "KEY_U", "KEY_I", "KEY_O", "KEY_P",
    "KEY_LBRACKETS", "KEY_RBRACKETS", "KEY_BACK_OBLIQUELINE", "KEY_DELETE", "KEY_END", "KEY_PAGEDOWN",
    "KEY_N7", "KEY_N8", "KEY_N9", "KEY_NADD", "KEY_CAPSLOCK", "KEY_A",
    "KEY_S", "KEY_D", "KEY_F", "KEY_G", "KEY_H", "KEY_J",
    "KEY_K", "KEY_L", "KEY_SEMICOLON", "KEY_QUOTATION_MARK", "KEY_ENTER", "KEY_N4",
    "KEY_N5", "KEY_N6", "KEY_LSHIFT", "KEY_Z", "KEY_X", "KEY_C",
    "KEY_V", "KEY_B", "KEY_N", "KEY_M", "KEY_COMMA", "KEY_DOT",
    "KEY_OBLIQUELINE", "KEY_RSHIFT", "KEY_UP", "KEY_N1", "KEY_N2", "KEY_N3",
    "KEY_NENTER", "KEY_LCTRL", "KEY_LWIN", "KEY_LALT", "KEY_SPACE", "KEY_RALT",
    "KEY_FN", "KEY_APP", "KEY_RWIN", "KEY_RCTRL", "KEY_LEFT", "KEY_DOWN",
    "KEY_RIGHT", "KEY_N0", "KEY_NDOT", "KEY_NONUS_BACK_OBLIQUELINE", "KEY_BACK_OBLIQUELINE1", "KEY_WIN_LOCK",
    "KEY_KEY_LOCK", "KEY_MUTE", "KEY_BACK_NONUS_PRIME",
};
// Worked out from the table, 18 rows of six and one of three: 18 * 6 + 3 = 111. It counts keys
// only. In kElements the Enter key's second part follows at index 111 and the LEDs at 112 to 115,
// so a loop up to kKeyCount stops before them in that table as well.
inline constexpr std::size_t kKeyCount = std::size(kKeyMap);
// Kept out of kKeyMap because it is not a key with a position of its own. Code that draws or
// hit-tests Enter has to treat it together with "KEY_ENTER", which a loop over the key map does
// not do.
inline constexpr char kEnterExt[] = "KEY_ENTER_EXT";
// The same text as kKeyMap[70], so that code can ask for Enter without writing the position. It is
// a separate array, and a check for Enter has to compare the text and not the pointer. In
// kElements the name stands once, in its place among the keys.
inline constexpr char kEnter[] = "KEY_ENTER";
// State LEDs.
inline constexpr char kStateLedWinLock[] = "STATE_LED_WIN_LOCK";
// In kStateLeds the order is win lock 0, num lock 1, caps lock 2 and scroll lock 3. The LED for
// the win lock is a different element from the key "KEY_WIN_LOCK" at position 107 of the key map.
inline constexpr char kStateLedNumLock[] = "STATE_LED_NUM_LOCK";
inline constexpr char kStateLedCapsLock[] = "STATE_LED_CAPS_LOCK";
inline constexpr char kStateLedScrollLock[] = "STATE_LED_SCROLL_LOCK";
// The LEDs appear here and at the end of kElements in the same order, but the strings are written
// out twice. Renaming an LED means changing its constant and the literal there.
inline constexpr const char* kStateLeds[] = {kStateLedWinLock, kStateLedNumLock, kStateLedCapsLock, kStateLedScrollLock};
// Every element of either file: the key map, the Enter key's second part, the LEDs.
inline constexpr const char* kElements[] = {
    "KEY_ESC", "KEY_F1", "KEY_F2", "KEY_F3", "KEY_F4", "KEY_F5",
    "KEY_F6", "KEY_F7", "KEY_F8", "KEY_F9", "KEY_F10", "KEY_F11",
    "KEY_F12", "KEY_PRINTSCREEN", "KEY_SCROLLLOCK", "KEY_PAUSEBREAK", "KEY_GRAVE_ACCENT", "KEY_1",
    "KEY_2", "KEY_3", "KEY_4", "KEY_5", "KEY_6", "KEY_7",
    "KEY_8", "KEY_9", "KEY_0", "KEY_DASH", "KEY_EQU", "KEY_BACKSPACE",
    "KEY_INSERT", "KEY_HOME", "KEY_PAGEUP", "KEY_NUMLOCK", "KEY_NDIV", "KEY_NMUL",
    "KEY_NSUB", "KEY_TAB", "KEY_Q", "KEY_W", "KEY_E", "KEY_R",
    "KEY_T", "KEY_Y", "KEY_U", "KEY_I", "KEY_O", "KEY_P",
    "KEY_LBRACKETS", "KEY_RBRACKETS", "KEY_BACK_OBLIQUELINE", "KEY_DELETE", "KEY_END", "KEY_PAGEDOWN",
    "KEY_N7", "KEY_N8", "KEY_N9", "KEY_NADD", "KEY_CAPSLOCK", "KEY_A",
    "KEY_S", "KEY_D", "KEY_F", "KEY_G", "KEY_H", "KEY_J",
    "KEY_K", "KEY_L", "KEY_SEMICOLON", "KEY_QUOTATION_MARK", "KEY_ENTER", "KEY_N4",
    "KEY_N5", "KEY_N6", "KEY_LSHIFT", "KEY_Z", "KEY_X", "KEY_C",
    "KEY_V", "KEY_B", "KEY_N", "KEY_M", "KEY_COMMA", "KEY_DOT",
    "KEY_OBLIQUELINE", "KEY_RSHIFT", "KEY_UP", "KEY_N1", "KEY_N2", "KEY_N3",
    "KEY_NENTER", "KEY_LCTRL", "KEY_LWIN", "KEY_LALT", "KEY_SPACE", "KEY_RALT",
    "KEY_FN", "KEY_APP", "KEY_RWIN", "KEY_RCTRL", "KEY_LEFT", "KEY_DOWN",
    "KEY_RIGHT", "KEY_N0", "KEY_NDOT", "KEY_NONUS_BACK_OBLIQUELINE", "KEY_BACK_OBLIQUELINE1", "KEY_WIN_LOCK",
    "KEY_KEY_LOCK", "KEY_MUTE", "KEY_BACK_NONUS_PRIME",
    "KEY_ENTER_EXT", "STATE_LED_WIN_LOCK", "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK",
};
}  // namespace d55_keyboard

// Pictures of the set outside the skin files (relative to the skins folder).
namespace pictures {
// Both devices use the same base name, so the folder decides which picture is loaded. These paths
// are separate from the "Device Image" element of the main window, which gives the element's name
// and not a picture file.
inline constexpr char kDeviceImageR17[] = "R17/Device_Image.bmp";
inline constexpr char kDeviceImageD55[] = "D55/Device_Image.bmp";
// "Color Change" on the keyboard backlight page: effects with a colour choice...
inline constexpr char kColorChangeNormal[] = "D55/Backlight_color_normal.bmp";
// The four files of this group differ only in the ending for the state: normal, over, down and
// disable. They belong together, and exchanging a single one would make the control change its
// look between states.
inline constexpr char kColorChangeOver[] = "D55/Backlight_color_over.bmp";
inline constexpr char kColorChangeDown[] = "D55/Backlight_color_down.bmp";
inline constexpr char kColorChangeDisable[] = "D55/Backlight_color_disable.bmp";
// ...and the two-colour effect.
inline constexpr char kTwoColorNormal[] = "D55/Backlight_1_color_normal.bmp";
// The two-colour group has three states and no "disable" file, unlike the group above. Code that
// picks a picture by state has to provide for this and cannot build the fourth name by analogy.
inline constexpr char kTwoColorOver[] = "D55/Backlight_1_color_over.bmp";
inline constexpr char kTwoColorDown[] = "D55/Backlight_1_color_down.bmp";
// Frames of the macro manager's number edits.
inline constexpr char kMacroDelayEdit[] = "Macro_DelayEdit.bmp";
inline constexpr char kMacroRepeatEdit[] = "Macro_RepeatEdit.bmp";
// Scroll-bar sprite of the skinned list controls.
inline constexpr char kScrollBar[] = "ScrollBar.bmp";
// Tray and window icons: devices present, no device.
inline constexpr char kIcon[] = "Icon.ico";
// The counterpart of kIcon for the time when no device is present. Both are .ico files, while the
// other entries of kAll are .bmp files, so code that walks the list cannot read every file with
// one bitmap loader.
inline constexpr char kIconUnplug[] = "IconUnplug.ico";
// The pictures a complete set needs: 22 files, made up of the 14 constants above and eight
// scroll-arrow files written as literals because they have no constant here. kAllScreens does not
// include them, as it lists skin files only, so a check of the whole set has to go through both
// tables. A new picture constant must be added here by hand to be covered.
inline constexpr const char* kAll[] = {
    kDeviceImageR17, kDeviceImageD55, kColorChangeNormal, kColorChangeOver, kColorChangeDown,
    kColorChangeDisable, kTwoColorNormal, kTwoColorOver, kTwoColorDown, kMacroDelayEdit,
    kMacroRepeatEdit, kScrollBar, kIcon, kIconUnplug,
    "scroll_arrow_up.bmp", "scroll_arrow_up_dis.bmp", "scroll_arrow_down.bmp", "scroll_arrow_down_dis.bmp",
    "scroll_arrow_left.bmp", "scroll_arrow_left_dis.bmp", "scroll_arrow_right.bmp", "scroll_arrow_right_dis.bmp",
};
}  // namespace pictures

// Every skin file of the set with its elements.
inline constexpr ScreenNames kAllScreens[] = {
    {main_window::kFile, main_window::kElements},
    {message::kFile, message::kElements},
    {message_hint::kFile, message_hint::kElements},
    {r17_performance::kFile, r17_performance::kElements},
    {r17_backlight::kFile, r17_backlight::kElements},
    {r17_assignment::kFile, r17_assignment::kElements},
    {d55_performance::kFile, d55_performance::kElements},
    {d55_backlight::kFile, d55_backlight::kElements},
    {d55_assignment::kFile, d55_assignment::kElements},
    {macro_manager::kFile, macro_manager::kElements},
    {macro_insert::kFile, macro_insert::kElements},
    {macro_insert_delay::kFile, macro_insert_delay::kElements},
    {shortcut::kFile, shortcut::kElements},
    {fire_button::kFile, fire_button::kElements},
    {fire_keyboard::kFile, fire_keyboard::kElements},
    {select_macro::kFile, select_macro::kElements},
    {launch_program::kFile, launch_program::kElements},
    {send_string::kFile, send_string::kElements},
    {profile_manager::kFile, profile_manager::kElements},
    {synchronize::kFile, synchronize::kElements},
    {update_hint::kFile, update_hint::kElements},
    {update_exe::kFile, update_exe::kElements},
    {d55_keyboard::kFile, d55_keyboard::kElements},
    {d55_keyboard::kFileUK, d55_keyboard::kElements},
};

}  // namespace vx::skin::names
