/*
 * Fills a loaded skin with made-up texts, values, colours and pictures so that its look can be
 * judged. applyPreview first settles what belongs to single skin files, then walks skin.buttons
 * once. For each button kindOf reads the kind from the flags: sliders, levels, keys, swatches and
 * pictures get a value or colour and are done, while the rest look up a caption in samples or
 * titles and a style in knownStyle, with a fallback by kind. applyStyle then hands both to the
 * skin. The tables match exact, case-sensitive names, so a renamed element loses its sample.
 */
#include "tools/skinview/preview.h"

#include "skin/names/skin_names.h"

#include <QHash>

namespace skinview {

using namespace vx::skin;

namespace {

constexpr Colour kGrey = rgb(128, 128, 128);
constexpr Colour kLight = rgb(192, 192, 192);
constexpr Colour kBlack = rgb(0, 0, 0);
constexpr Colour kDark = rgb(75, 75, 75);
constexpr Colour kGreen = rgb(0, 255, 0);
constexpr Colour kWhite = rgb(255, 255, 255);

// One text style, as the helpers and tables below build it. They fill it by position in the order
// align, size, colours, bold, isStatic, wrap, fit, so moving or inserting a field can change what
// their braces mean without a compile error.
struct Style {
    int align = 0;
    int size = 10;
    // applyStyle passes the four on in this order; the last one is the disabled colour, as the
    // parameter of menu shows.
    Colour c[4] = {kGrey, kGrey, kGrey, kGrey};
    bool bold = true;
    bool isStatic = false, wrap = false, fit = false;
};

// Sets neither bold nor the three switches, so they keep the defaults above: bold text, not
// static, no wrap, no fit.
Style push(int size) { return {0, size, {kGrey, kLight, kBlack, kDark}}; }
// Differs from push in the green third colour and in letting the caller choose the last one:
// menu(10, kGrey) gives grey, light, green, grey.
Style menu(int size, Colour disabled = kDark) { return {0, size, {kGrey, kLight, kGreen, disabled}}; }
// The two trailing values are bold and isStatic. All four colours are equal, so the text keeps its
// colour whatever state the element is in.
Style captionStyle(int align = -1, int size = 10) { return {align, size, {kGrey, kGrey, kGrey, kGrey}, true, true}; }
// The white counterpart of captionStyle. A caller that wants normal weight has to clear bold
// afterwards, as knownStyle does for "Hint1 Caption".
Style heading(int align = -1, int size = 12) { return {align, size, {kWhite, kWhite, kWhite, kWhite}, true, true}; }

// Sample captions (the English texts of the language table where the Parts
// name a row).
const QHash<QString, QString>& samples() {
    // Built on the first call and shared from then on. The key is the element name alone, so an
    // element of the same name gets the same text in every skin file. A name that is not here
    // yields an empty string from value(), which applyPreview takes as "no caption".
    static const QHash<QString, QString> s = {
        {"Language", "English"}, {"Profile Select", "Profile 1"}, {"Profile Management", "GAME PROFILE MANAGEMENT"},
        {"Ok", "OK"}, {"Apply", "APPLY"}, {"Cancel", "CANCEL"}, {"Reset", "RESET"}, {"Import", "IMPORT"},
        {"Export", "EXPORT"}, {"Light Sync", "Lighting synchronization"}, {"RESET DEFAULT", "RESET DEFAULT"},
        {"Web", "www.veltrax.com"}, {"Device Caption1", "Gaming mouse"}, {"Device Caption", "Aurel"},
        {"Device Select Popup", "Aurel"}, {"Page Caption", "Button assignment"},
        {"SW/FW Version", "SW: 1.0.0\nFW: 1.23"}, {"SW Version", "DEMO\n1.0.0"}, {"HW Version", "FW: 1.23"},
        {"Page1", "Performance"}, {"Page2", "Backlight"}, {"Page3", "Assignment"}, {"Page4", "[???]"},
        {"Update FW State Caption", "Data written in ..."},
        {"Caption Title", "Warning!"}, {"Caption Message", "Are you sure to restore the default settings?"},
        {"Caption Message1", "All profiles of this device return to their factory values."},
        {"DPI Caption", "DPI setting"}, {"DPI Uint Caption", "DPI"}, {"DPI L Edit", "800"}, {"DPI M Edit", "1600"},
        {"DPI H Edit", "3200"}, {"Double Click Caption", "Double-click speed"}, {"Click Fast Caption", "fast"},
        {"Click Slow Caption", "slow"}, {"Cursor Speed Caption", "Pointer speed"},
        {"Cursor Speed Fast Caption", "fast"}, {"Cursor Speed Slow Caption", "slow"},
        {"Cursor Acceleration", "Enhance pointer precision"},
        {"Backlight Effect Caption", "Backlight Effect"}, {"Backlight Effect", "Breathe"},
        {"Brightness Caption", "Brightness"}, {"Brightness Dark Caption", "dim"}, {"Brightness Light Caption", "bright"},
        {"Speed Caption", "Speed"}, {"Speed Fast Caption", "fast"}, {"Speed Slow Caption", "slow"},
        {"Basic Color Caption", "Basic Color"}, {"Color Preview Caption", "Preview"},
        {"Color Preview R Caption", "R:"}, {"Color Preview G Caption", "G:"}, {"Color Preview B Caption", "B:"},
        {"Color Preview Edit R", "59"}, {"Color Preview Edit G", "224"}, {"Color Preview Edit B", "96"},
        {"Key Caption", "Key Setting"},
        {"Key Mode Caption", "N Key Rollover"}, {"Key Std Mode Caption", "6 key"}, {"Key Game Mode Caption", "Full Key"},
        {"Repeat Delay Caption", "Repeat delay...0.50 Sec."}, {"Slow Caption", "slow"}, {"Fast Caption", "fast"},
        {"Repeat Speed Caption", "Repeat rate...16.69 T/S."}, {"Repeat Speed Slow Caption", "slow"},
        {"Repeat Speed Fast Caption", "fast"}, {"Test Repeat Caption", "Click here and hold a key to test:"},
        {"Basic Color A1 Caption", "Color 1"}, {"Basic Color A2 Caption", "Color 2"},
        {"Macro Button Caption", "Key Setting"}, {"G Mode On Caption", "Game mode on"},
        {"G Mode Off Caption", "Game mode off"}, {"G Mode Function Caption", "Game mode"},
        {"G Mode Option Dis Alt_Tab", "Disable Alt+Tab"}, {"G Mode Option Dis Alt_F4", "Disable Alt+F4"},
        {"G Mode Option Dis Shift_Tab", "Disable Shift+Tab"}, {"G Mode Option Swap Macro", "Swap macro keys"},
        {"G Mode Option Swap WASD", "Swap WASD and arrows"}, {"G Mode Option Dis win", "Disable Windows key"},
        {"Macro_Select", "Macro 1"}, {"Caption Macro Select", "MACRO SELECT"}, {"Caption Macro Name", "Macro name"},
        {"BUTTON_Start_Record", "START"}, {"Caption Insert Option", "PLAYBACK-OPTION"},
        {"Caption Edit Times", "Repeat"}, {"Caption BUTTON_LoopTimes_Until_Press", "Repeat until key press"},
        {"Caption BUTTON_LoopTimes_Until_Release", "Repeat until key release"}, {"Caption Delay Time", "DELAY TIME"},
        {"Caption Delay On", "Record delays"}, {"Caption Delay Off", "No delays"}, {"Caption Delay Fixed", "Fixed delay"},
        {"Caption Edit Delay", "ms"}, {"Caption Record Mode", "RECORD MODE"}, {"Caption Record Before", "Start record before"},
        {"Caption Record After", "Start record after"}, {"Caption Macro Data", "Macro content"},
        {"Caption Key SeqEx NO", "NO."}, {"Caption Key SeqEx Device", "DEVICE"}, {"Caption Key SeqEx Action", "ACT."},
        {"Caption Key SeqEx Key", "KEY"}, {"Insert Mode Select", "Start record after"},
        {"None", "NONE"}, {"Ctrl", "Ctrl"}, {"Shift", "Shift"}, {"Alt", "Alt"}, {"Win+", "Win"},
        {"Caption Single Key", "(Single Key)"}, {"Single Key", "A"}, {"Button Caption", "Button"},
        {"Speed Caption", "Speed"}, {"Times Caption", "Frequency"}, {"Speed Hint Caption", "Interval in ms (2-255)"},
        {"Times Hint Caption", "0: End the key is released"}, {"btn", "LB Click"}, {"speed", "50"}, {"times", "10"},
        {"Macro Select", "Macro 1"}, {"Caption Repeat Times", "Repeat"}, {"Caption Repeat Always", "Repeat until key press"},
        {"Caption Repeat Break", "Repeat until key release"},
        {"Hint Caption", "Enter or select program"}, {"Hint1 Caption", "The program starts when the button is pressed."},
        {"Gaming path to executeable", "/usr/games/arena"}, {"Profile name", "Arena"},
        {"Caption Profile List", "Profiles"}, {"Caption Profile Item", "Profile"}, {"Caption Profile Name", "Profile name"},
        {"Caption Hint Profile Name", "Profile name"}, {"Caption Profile Path", "Game path"}, {"Profile Apply", "APPLY"},
        {"Light Effect Caption", "Backlight Effect"}, {"Light Effect Select", "Breathe"}, {"Led Setup Caption", "[???]"},
        {"Led RGB Mode Caption", "[???]"}, {"Led Single Mode Caption", "[???]"}, {"Light Speed Caption", "Speed"},
        {"Light Speed Slow Caption", "slow"}, {"Light Speed Fast Caption", "fast"}, {"Light Bright Caption", "Brightness"},
        {"Light Bright Off Caption", "dim"}, {"Light Bright Bright Caption", "bright"},
        {"red_caption", "59"}, {"green_caption", "224"}, {"blue_caption", "96"},
        {"red_edit", "59"}, {"green_edit", "224"}, {"blue_edit", "96"}, {"Caption current color", "Preview"},
        {"rgb_edit", "3BE060"}, {"Caption UserDef", "Basic Color"},
        {"Update", "UPDATE"}, {"Download", "DOWNLOAD"}, {"DeviceSel1", "Aurel(Firmware, V: 1.24)"},
        {"DeviceSel2", "Corvid(Firmware, V: 2.03)"}, {"Caption Path", "PATH(LOCAL)"}, {"Close", "CLOSE"},
        {"local file name", "/home/user/Downloads/R17_V124_3F2A.hex"}, {"Caption State", "Data download is complete."},
        {"Caption Download FileName", "R17_V124_3F2A.hex"},
        {"Caption Hint", "Do not power off and plug in the device and keep it online!"},
    };
    return s;
}

const QHash<QString, QString>& titles() {
    // Keyed by skin file and used only for the element "Caption Title". A file without an entry
    // keeps the text from samples: skin_shortcut.ini shows "Combo Key", an unlisted file shows
    // "Warning!".
    static const QHash<QString, QString> t = {
        {"skin_message.ini", "RESET DEFAULT"}, {"skin_message_hint.ini", "Aurel"},
        {"skin_macro_manager.ini", "Macro manager"}, {"skin_shortcut.ini", "Combo Key"},
        {"skin_fire_button.ini", "Mouse click"}, {"skin_fire_keyboard.ini", "Keyboard keys"},
        {"skin_select_macro.ini", "Select a macro"}, {"skin_lanuch_program.ini", "Launch Program"},
        {"skin_send_string.ini", "Assign a string"}, {"skin_profile_manager.ini", "GAME PROFILE MANAGEMENT"},
        {"skin_synchronize.ini", "Lighting synchronization"}, {"skin_update_hint.ini", "Online update"},
        {"skin_update_exe.ini", "UPDATE"},
    };
    return t;
}

// The kind is the first comma-separated word of the flags: "push, x" gives "push", and flags
// without a comma are taken whole. Empty flags give an empty kind, which matches no branch in
// applyPreview and ends in the name-based caption styles.
QString kindOf(const SkinButton& b) {
    const int comma = int(b.flags.indexOf(u','));
    return (comma < 0 ? b.flags : b.flags.left(comma)).trimmed();
}

// Splits a Style into what the skin's call expects: alignment and switches go into TextSettings,
// while size, colours and weight travel as separate arguments. Weight is kBold or 0, nothing in
// between.
void applyStyle(Skin& skin, SkinButton* b, const QString& caption, const Style& st) {
    Skin::TextSettings t;
    t.align = st.align;
    t.isStatic = st.isStatic;
    t.wrap = st.wrap;
    t.fit = st.fit;
    skin.setTextColors4(b, caption, t, st.size, st.c[0], st.c[1], st.c[2], st.c[3], st.bold ? kBold : 0);
}

// Styles the Parts give for particular elements.
bool knownStyle(const QString& file, const QString& name, Style& st) {
    // Consulted for the main window only, because names such as "Language" or "Device Caption" may
    // need another style elsewhere. The small lambdas run once, while the table is built, and
    // switch on wrap or fit on top of a helper's result.
    static const QHash<QString, Style> main = {
        {"Language", menu(10, kGrey)}, {"Profile Select", [] { Style s = menu(14); s.wrap = true; return s; }()},
        {"Profile Management", [] { Style s = menu(14); s.wrap = true; return s; }()},
        {"Device Caption1", [] { Style s = captionStyle(0); s.wrap = true; s.fit = true; return s; }()},
        {"Device Caption", [] { Style s = captionStyle(1); s.fit = true; return s; }()},
        {"Page Caption", [] { Style s = captionStyle(-1); s.fit = true; return s; }()},
        {"Device Select Popup", Style{0, 12, {kWhite, kLight, kGreen, kWhite}}},
        {"SW/FW Version", [] { Style s = heading(-1, 10); s.wrap = true; s.fit = true; return s; }()},
        {"SW Version", [] { Style s = heading(0, 10); s.wrap = true; s.fit = true; return s; }()},
        {"HW Version", [] { Style s = heading(0, 10); s.fit = true; return s; }()},
        {"Light Sync", [] { Style s = push(12); s.wrap = true; return s; }()},
        {"Web", [] { Style s = menu(14, kGrey); s.align = -1; s.fit = true; return s; }()},
        {"Update FW State Caption", captionStyle(-1, 10)},
    };
    // A main window name found neither in the table nor among the page buttons falls through to
    // the checks below, which hold for every file.
    if (file == QLatin1String(names::main_window::kFile)) {
        if (main.contains(name)) {
            st = main.value(name);
            return true;
        }
        // The length test limits this to "Page" plus one character, such as "Page1". Longer names
        // that start the same way are not taken for page buttons.
        if (name.startsWith("Page") && name.size() == 5) {
            st = push(14);
            return true;
        }
    }
    if (name == u"Caption Title") {
        // By position after the colours: bold, static, no wrap, fit.
        st = Style{0, 16, {kBlack, kBlack, kBlack, kBlack}, true, true, false, true};
        return true;
    }
    if (name == u"Caption Message") {
        st = Style{-1, 12, {kWhite, kWhite, kWhite, kWhite}, true, true, true, true};
        return true;
    }
    if (name == u"Caption Message1") {
        // The same switches as for "Caption Message" except the first: this smaller text is not
        // bold.
        st = Style{0, 8, {kWhite, kWhite, kWhite, kWhite}, false, true, true, true};
        return true;
    }
    if (name == u"Hint Caption") {
        st = heading(-1, 12);
        return true;
    }
    if (name == u"Hint1 Caption") {
        st = heading(-1, 8);
        st.bold = false;
        return true;
    }
    if (name == u"Caption Hint") {
        // Leaves out the last value, so fit stays false here, unlike in the caption styles above.
        st = Style{0, 14, {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)}, true, true, true};
        return true;
    }
    if (name == u"Ok" || name == u"Cancel") {
        st = push(10);
        return true;
    }
    // st is left untouched in this case; the caller relies on the result to know that it must
    // choose a style by kind.
    return false;
}

// Decides by exact name, in whatever file. In applyPreview it only matters for elements without a
// known style whose kind has no style of its own, and it also keeps a label from being wrapped.
bool isHeading(const QString& name) {
    static const QStringList headings = {
        "DPI Caption", "Double Click Caption", "Cursor Speed Caption", "Backlight Effect Caption", "Brightness Caption",
        "Speed Caption", "Basic Color Caption", "Color Preview Caption", "Key Caption", "Key Mode Caption",
        "Repeat Delay Caption", "Repeat Speed Caption", "Test Repeat Caption", "Macro Button Caption",
        "G Mode Function Caption", "Caption Macro Select", "Caption Macro Name", "Caption Insert Option",
        "Caption Delay Time", "Caption Record Mode", "Caption Macro Data", "Light Effect Caption", "Light Speed Caption",
        "Light Bright Caption", "Caption UserDef", "Caption current color", "Caption Profile List", "Caption Profile Name",
        "Caption Profile Path", "Caption Path", "Button Caption", "Speed Caption", "Times Caption", "Led Setup Caption",
        "Caption Single Key", "Caption Profile Item"};
    return headings.contains(name);
}

// Repeats seven colours without end: 0 is red, 3 is green, 7 is red again, 8 is orange. The index
// must not be negative, since the remainder would then be negative too and point before the array.
Colour sampleColour(int i, int n) {
    static const Colour ring[] = {rgb(255, 40, 40), rgb(255, 150, 0), rgb(255, 230, 0), rgb(60, 224, 96),
                                  rgb(0, 200, 255), rgb(60, 90, 255), rgb(190, 60, 255)};
    (void)n;
    // The 7 is the length of ring; adding or removing a colour means changing both.
    return ring[i % 7];
}

}  // namespace

// Works on the skin in place. The file name selects the special cases, partly by equality and
// partly by prefix or substring, so it has to be spelled as the names constants spell it.
void applyPreview(Skin& skin, const QString& file, const QString& skinsDir) {
    const bool keyboard = file.contains(QLatin1String("skin_keyboard"));
    // Both devices have three pages: the fourth page button stays hidden.
    if (file == QLatin1String(names::main_window::kFile)) skin.setVisible(names::main_window::kPage4, false);
    if (file == QLatin1String(names::d55_backlight::kFile)) {
        namespace bl = names::d55_backlight;
        // The page shows either the seven colours or the two of the two-colour effect.
        skin.setVisible(QStringList{bl::kBasicColorA1, bl::kBasicColorA2, bl::kBasicColorA1Caption, bl::kBasicColorA2Caption},
                        false);
        // The two arrays run in parallel: effect i is linked with area i, so their order must
        // agree and each needs at least four entries.
        for (int i = 0; i < 4; ++i) skin.linkCompanion(bl::kLightEffects[i], bl::kLightEffectAreas[i]);
        skin.setButtonImages(bl::kColorChange, skinsDir + u'/', names::pictures::kColorChangeNormal,
                             names::pictures::kColorChangeOver, names::pictures::kColorChangeDown,
                             names::pictures::kColorChangeDisable, false);
    }
    if (file == QLatin1String(names::d55_assignment::kFile)) {
        namespace as = names::d55_assignment;
        for (int i = 0; i < 4; ++i) skin.linkCompanion(as::kMacroButtons[i], as::kMacroAreas[i]);
    }
    if (file.startsWith(QLatin1String("skin_macro"))) {
        for (const char* edit : {"Edit_Fixed_Delay", "Edit_Times"}) {
            // The conversion to QByteArray makes this a comparison of the characters; two const
            // char pointers would be compared by address.
            const char* pic = QByteArray(edit) == "Edit_Times" ? names::pictures::kMacroRepeatEdit
                                                               : names::pictures::kMacroDelayEdit;
            // The same picture is given for all four states, so the edit field's background does
            // not change with its state.
            skin.setButtonImages(edit, skinsDir + u'/', pic, pic, pic, pic, false);
        }
    }
    // Counts swatches only, so that neighbouring swatches take successive colours even when other
    // elements stand between them.
    int swatches = 0;
    // Counts every button, whatever its kind, and only serves to spread the slider values.
    int index = 0;
    for (const auto& bp : skin.buttons) {
        // A borrowed pointer: the skin keeps ownership of its buttons. kind is a copy, but name
        // below refers into the button itself.
        SkinButton* b = bp.get();
        const QString kind = kindOf(*b);
        const QString& name = b->name;
        // Raised before any of the continue statements, so a button's number is its place in the
        // list, starting at 1.
        ++index;
        if (kind == u"slider" || kind == u"vslider") {
            // Colour sliders are recognised by name, either by a final " R", " G" or " B" or by
            // the full words red, green and blue; they need the 0 to 255 range of a colour part.
            const bool colour = name.endsWith(u" R") || name.endsWith(u" G") || name.endsWith(u" B") ||
                                name == u"red" || name == u"green" || name == u"blue";
            // Gives 128, 168 or 208, so three sliders in a row stand at different places. The
            // button with number 4 gets 128 + 1 * 40 = 168.
            if (colour) skin.setupSlider(name, 0, 255, 128 + (index % 3) * 40);
            else skin.setupSlider(name, 0, 10, 3 + index % 5);
            continue;
        }
        if (kind == u"level") {
            skin.setupLevel(name, 0, 100, 62, 100, {.showText = true});
            continue;
        }
        if (kind == u"key" || kind == u"led") {
            skin.setTinted(name, 255);
            // Keys are coloured by their horizontal place, in bands 90 units wide: a left edge of
            // 200 gives 200 / 90 = 2, yellow, and 630 gives 7, red again. An led has one fixed
            // green.
            const Colour c = kind == u"led" ? rgb(60, 224, 96) : sampleColour(b->fileRect.left / 90, 0);
            skin.setTint(name, c, 255, Repaint::Later);
            continue;
        }
        if (kind == u"swatch") {
            b->kind = ButtonKind::Swatch;
            b->swatchColor = sampleColour(swatches++, 0);
            // Shows how unused places look: "UserDef6" keeps its ring colour, "UserDef7" becomes
            // empty. The counter has moved on by then, so an empty place still uses up a colour.
            if (name.startsWith(u"UserDef") && name.back() > u'6') b->swatchColor = kNoColour;
            continue;
        }
        if (kind == u"preview") {
            b->kind = ButtonKind::Swatch;
            // The same colour as the sample texts spell out: 59, 224 and 96 in the edit fields,
            // 3BE060 in "rgb_edit". Change them together or the preview contradicts its own
            // numbers.
            b->swatchColor = rgb(59, 224, 96);
            continue;
        }
        if (kind == u"picture") {
            // Two pictures cover all files: a name that starts with D55 or contains "keyboard"
            // gets the D55 image, everything else the R17 image.
            const QString picture = file.startsWith(u"D55") || file.contains(u"keyboard")
                                        ? QString::fromLatin1(names::pictures::kDeviceImageD55)
                                        : QString::fromLatin1(names::pictures::kDeviceImageR17);
            // The element is made a picture frame with no picture first; showPicture then fills
            // it.
            skin.makePictureFrame(name, QString());
            skin.showPicture(name, skinsDir + u'/', picture);
            continue;
        }
        // Unlike the kinds above, these do not end the pass here: they also carry text and go on
        // to the caption and style steps.
        if (kind == u"check" || kind == u"radio" || kind == u"mark" || kind == u"indicator" || kind == u"tab" ||
            kind == u"tile")
            skin.setCheckButton(name, kind == u"radio" || kind == u"tab" ? 1 : -1, false);
        if (kind == u"mark" || kind == u"indicator") b->enabled = false;

        // The lines that follow may replace this text, and the last one that applies wins. Names
        // without a sample start out empty.
        QString caption = samples().value(name);
        if (name == u"Caption Title") caption = titles().value(file, caption);
        // The last character of the name becomes the label: "LightEffect3" shows "L3". Names that
        // contain "Ext" are left out and keep what samples gave.
        if (name.startsWith(u"LightEffect") && !name.contains(u"Ext")) caption = u'L' + name.right(1);
        if (name.startsWith(u"MacroLabel")) caption = u'P' + name.right(1);
        // "Macro Button 2" gives index 1, "Combo Key". "Macro Button Caption" does not end in a
        // digit and keeps its sample; a digit outside 1 to 4 gives an empty text, because value()
        // returns an empty string for an index outside the list.
        if (name.startsWith(u"Macro Button") && name.back().isDigit()) caption = QStringList{"Macro 1", "Combo Key", "Volume +", "Button off"}.value(name.right(1).toInt() - 1);
        if (name.startsWith(u"Btn")) {
            static const QStringList actions = {"Left Click", "Right Click", "Middle Click", "Browser backward",
                                                "Browser forward", "DPI up", "DPI down", "Profile cycle"};
            // The eight actions repeat: "Btn3" gives (3 - 1) % 8 = 2, "Middle Click", and "Btn9"
            // gives 0, "Left Click". The lower-case "btn" does not match and keeps its own sample.
            caption = actions.value((name.mid(3).toInt() - 1) % 8);
        }
        // Length 8 means "Profile" plus one character: "Profile2" shows "Profile 2", while
        // "Profile name" is left alone.
        if (name.startsWith(u"Profile") && name.size() == 8) caption = QStringLiteral("Profile %1").arg(name.back());
        // Character 7 is the one right after "Profile", so "Profile2_1" shows "Profile 2" as well.
        if (name.startsWith(u"Profile") && name.endsWith(u"_1")) caption = QStringLiteral("Profile %1").arg(name.at(7));
        // samples has texts for "DeviceSel1" and "DeviceSel2" only, so a "DeviceSel3" would end up
        // here.
        if (name.startsWith(u"DeviceSel") && caption.isEmpty()) {
            b->visible = false;  // rows without an item stay hidden
            continue;
        }
        // These kinds are left as they were loaded when there is nothing to write. Other kinds,
        // such as push or check, get their style even with an empty caption.
        if (caption.isEmpty() && (kind == u"label" || kind == u"place" || kind == u"field" || kind == u"swatch" ||
                                  kind == u"ghost" || kind == u"icon" || kind == u"stripicon"))
            continue;
        Style st;
        if (!knownStyle(file, name, st)) {
            // The kind is asked before the name, so a push button never takes the heading style
            // even if its name is in that list.
            if (kind == u"push" || kind == u"tab") st = push(kind == u"tab" ? 12 : 10);
            else if (kind == u"menu" || kind == u"drop" || kind == u"popup") st = menu(10);
            else if (kind == u"check" || kind == u"radio") st = Style{-1, 10, {kGrey, kLight, kWhite, kDark}};
            else if (kind == u"field") st = Style{0, 10, {kWhite, kWhite, kWhite, kDark}, true, false};
            else if (isHeading(name)) st = heading(-1, 12);
            else st = captionStyle(-1, 10);
            // Applies to fallback styles only; a style from knownStyle has already decided about
            // wrapping itself.
            if (kind == u"label" && !isHeading(name)) st.wrap = true;
        }
        applyStyle(skin, b, caption, st);
    }
    if (keyboard) {
        // Only keyboard skins that have the extra Enter element get the link; the lookup prevents
        // linking to a name that is not in this file.
        if (skin.findButton(names::d55_keyboard::kEnterExt))
            skin.linkCompanion(names::d55_keyboard::kEnter, names::d55_keyboard::kEnterExt);
    }
}

}  // namespace skinview
