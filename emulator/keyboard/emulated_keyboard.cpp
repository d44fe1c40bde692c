/*
 * Plays the firmware of an emulated keyboard: it answers vendor commands and feature reports,
 * keeps the persistent memory and computes the colour of each key over time. Settings and colour
 * tables exist twice, as stored bytes in mem_ and as a working copy that the lighting and the
 * status report use. Previews change only the working copy, and showStored() brings it back to the
 * stored bytes when a write session or preview ends or the device is unplugged. Commands arrive
 * from the vendor interface at handleCommand(), features at handleGetFeature() and
 * handleSetFeature(). Completed changes go through memoryCommitted(), which has the base class
 * save them.
 */
#include "emulator/keyboard/emulated_keyboard.h"

#include "platform/wait.h"

#include <algorithm>
#include <cmath>

namespace vx::emu {

namespace {

constexpr uint8_t kStatus = 1, kBegin = 2, kRead = 3, kWriteKeys = 4, kWriteConfig = 5, kEnd = 7,
                  kPreviewBegin = 0x21, kPreviewUpdateEnd = 0x22, kPreviewEnd = 0x23, kFactory = 0x71;
constexpr uint8_t kButtonEvent = 0x11, kReread = 0x72;
constexpr size_t kMemorySize = 0x1000;

// Row and column of every key position of the keyboard picture (-1: none).
struct Cell { int8_t row, col; };
constexpr Cell kNone{-1, -1};
// Indexed by key position. The constructor turns each cell into the matrix code column * 8 + row,
// so rows must stay below 8: W, position 39, sits at {2, 2} and gets code 18. Two positions with
// the same cell would overwrite each other in the maps built from the codes.
constexpr Cell kStandardCells[EmulatedKeyboard::kKeyPositions] = {
    // 0: Esc, F1..F12, Print Screen, Scroll Lock, Pause
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11},
    {0, 12}, {0, 13}, {0, 14}, {0, 15},
    // 16: ` 1..0 - = Backspace Insert Home PageUp NumLock, keypad / * -
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11},
    {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 16}, {1, 17}, {5, 16}, {5, 17}, {6, 0},
    // 37: Tab Q..P [ ] \ Delete End PageDown, keypad 7 8 9 +
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {2, 10}, {2, 11},
    {2, 12}, {2, 13}, {2, 14}, {2, 15}, {2, 16}, {2, 17}, {5, 14}, {5, 15}, {3, 17},
    // 58: Caps A..L ; ' Enter, keypad 4 5 6
    {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}, {3, 11},
    {3, 13}, {3, 14}, {3, 15}, {3, 16},
    // 74: LShift Z..M , . / RShift Up, keypad 1 2 3 Enter
    {4, 0}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}, {4, 10}, {4, 11}, {4, 12},
    {4, 13}, {4, 14}, {4, 15}, {4, 16}, {4, 17},
    // 91: LCtrl LWin LAlt Space RAlt Fn App RWin RCtrl Left Down Right, keypad 0 .
    {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {5, 11},
    {5, 12}, {5, 13},
    // 105: ISO \ (UK only), second \ (none), Win Lock, Key Lock, Mute, ISO # (UK only)
    kNone, kNone, {0, 17}, {6, 1}, {0, 16}, kNone,
};
constexpr int kPosBackslash = 50, kPosIsoBackslash = 105, kPosIsoHash = 110;
// Both cells are free in the standard table, so the UK keys take them without moving another key.
constexpr Cell kIsoBackslash{4, 1}, kIsoHash{3, 12};

// Effect types with a seven-colour table in the settings block, in table order.
constexpr int kTableTypes[] = {0, 1, 2, 3, 6, 10, 11};

// The result k selects the 21-byte table at settings offset 34 + 21 * k: type 6 gives k = 4 and so
// offset 118. A type without a table gives -1.
int tableIndex(int type) {
    for (int k = 0; k < 7; ++k)
        if (kTableTypes[k] == type) return k;
    return -1;
}

// Turns a position on the colour circle into RGB at full strength. Only the fraction of h counts,
// so an ever-growing phase can be passed in: 0 gives red, 1/3 green, 2/3 blue and 1 is red again.
std::array<uint8_t, 3> hue(double h) {
    h = h - std::floor(h);
    double r = std::clamp(std::fabs(h * 6 - 3) - 1, 0.0, 1.0);
    double g = std::clamp(2 - std::fabs(h * 6 - 2), 0.0, 1.0);
    double b = std::clamp(2 - std::fabs(h * 6 - 4), 0.0, 1.0);
    return {uint8_t(r * 255), uint8_t(g * 255), uint8_t(b * 255)};
}

std::array<uint8_t, 3> scale(std::array<uint8_t, 3> c, double f) {
    f = std::clamp(f, 0.0, 1.0);
    return {uint8_t(std::lround(c[0] * f)), uint8_t(std::lround(c[1] * f)), uint8_t(std::lround(c[2] * f))};
}

}  // namespace

// --- interfaces ------------------------------------------------------------

KeyboardVendorInterface::KeyboardVendorInterface(EmulatedKeyboard* kb) : kb_(kb) {
    setReportDescriptor(keyboardVendorDescriptor());
}

void KeyboardVendorInterface::onOutputReport(const std::vector<uint8_t>& report) {
    kb_->handleCommand(report);
}

bool KeyboardVendorInterface::onGetFeature(uint8_t reportId, std::vector<uint8_t>& report) {
    return kb_->handleGetFeature(reportId, report);
}

bool KeyboardVendorInterface::onSetFeature(const std::vector<uint8_t>& report) {
    return kb_->handleSetFeature(report);
}

KeyboardKeysInterface::KeyboardKeysInterface() {
    setReportDescriptor(keyboardBootDescriptor());
}

void KeyboardKeysInterface::sendKeys(uint8_t modifiers, const std::vector<uint8_t>& usages) {
    std::vector<uint8_t> r(9, 0);   // report id 0, modifiers, reserved, six keys
    r[1] = modifiers;
    // The boot report has six key slots: further keys are left out, and unused slots stay 0.
    for (size_t i = 0; i < usages.size() && i < 6; ++i) r[3 + i] = usages[i];
    sendReport(std::move(r));
}

void KeyboardKeysInterface::onOutputReport(const std::vector<uint8_t>& report) {
    // The LED report: report id 0, then the lock bits.
    if (report.size() >= 2) leds_ = report[1] & 0x1F;
}

// --- the keyboard ------------------------------------------------------------

EmulatedKeyboard::EmulatedKeyboard(MemoryKind memory, KeyboardLayout layout, std::u16string serial)
    : EmulatedDevice("D55"), layout_(layout), mem_(kMemorySize, 0xFF), commands_(kKeyboardReportId) {
    keys_ = std::make_shared<KeyboardKeysInterface>();
    vendor_ = std::make_shared<KeyboardVendorInterface>(this);
    for (auto* i : {static_cast<EmulatedInterface*>(keys_.get()), static_cast<EmulatedInterface*>(vendor_.get())}) {
        i->setIdentity(veltraxIdentity(kKeyboardProductId, u"Corvid", serial.c_str()));
        i->setString(1, u"Veltrax");
        i->setString(2, u"Corvid");
        i->setString(3, serial);
    }
    addInterface(keys_);
    addInterface(vendor_);
    setVersion(kKeyboardDefaultVersion);

    for (int p = 0; p < kKeyPositions; ++p) {
        Cell c = kStandardCells[p];
        if (layout_ == KeyboardLayout::Uk) {
            if (p == kPosBackslash) c = kNone;   // ISO Enter covers it
            if (p == kPosIsoBackslash) c = kIsoBackslash;
            if (p == kPosIsoHash) c = kIsoHash;
        }
        // -1 marks a position this layout lacks; the key maps and liveColours() skip it.
        codes_[p] = c.row < 0 ? -1 : c.col * 8 + c.row;
    }
    resetMemory(memory);
    lightingStart_ = vx::platform::monotonicMicros() / 1000;
}

EmulatedKeyboard::~EmulatedKeyboard() { finalSave(); }

// Lays out 187 bytes and seals them: 10 head bytes, twelve colour and speed pairs up to 34, seven
// tables of seven RGB colours up to 181, and two more colours. The head selects slot 3, whose type
// byte at offset 8 is 5, so default memory shows the wave at full brightness.
std::vector<uint8_t> EmulatedKeyboard::defaultSettings() {
    std::vector<uint8_t> s(kSettingsLength, 0);
    const uint8_t head[] = {0x00, 0x00, 0x04, 0x01, 0x03, 0x00, 0x08, 0x02, 0x05, 0x01};
    std::copy(std::begin(head), std::end(head), s.begin());
    for (int t = 0; t < 12; ++t) {
        s[10 + 2 * t] = 0;   // colour index
        s[11 + 2 * t] = 3;   // speed
    }
    const uint8_t seven[21] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
                               0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int k = 0; k < 7; ++k) std::copy(std::begin(seven), std::end(seven), s.begin() + 34 + 21 * k);
    const uint8_t two[6] = {0xFF, 0x00, 0x00, 0xFF, 0x7F, 0x00};
    std::copy(std::begin(two), std::end(two), s.begin() + 181);
    sealBlock(s.data(), 187);
    return s;
}

std::vector<uint8_t> EmulatedKeyboard::defaultColourTables() {
    std::vector<uint8_t> t(kColourLength, 0);
    // W, A, S, D in blue in every table (matrix codes 18, 11, 19, 27).
    for (int n = 0; n < 4; ++n)
        for (int code : {18, 11, 19, 27}) {
            // Undoes column * 8 + row: code 18 is row 2, column 2, so byte 38 of a plane. A table
            // is three planes of 126 bytes, and 252 is where the blue one begins.
            int row = code % 8, col = code / 8;
            t[n * kTableLength + 252 + row * 18 + col] = 0xFF;
        }
    sealBlock(t.data(), 1512);
    return t;
}

std::vector<uint8_t> EmulatedKeyboard::defaultKeyBlocks() {
    const std::vector<uint8_t> actions[kAssignableKeys] = {
        makeDescriptor(7, 0x2F, 0, {0x1223}),   // browser home
        makeDescriptor(7, 0x40, 0, {0x118A}),   // e-mail
        makeDescriptor(7, 0x2E, 0, {0x1194}),   // my computer
        makeDescriptor(7, 0x3F, 0, {0x1192}),   // calculator
    };
    std::vector<uint8_t> k(kKeysLength, 0);
    for (int i = 0; i < kAssignableKeys; ++i) {
        std::copy(actions[i].begin(), actions[i].end(), k.begin() + i * kKeyBlockLength);
        sealBlock(&k[i * kKeyBlockLength], kDescriptorLength);
    }
    return k;
}

// Every kind but Blank starts from complete defaults, so the special kinds differ from them only
// in the bytes they touch afterwards. The factory command comes through here too. The closing
// showStored() makes the working copy follow, whichever kind was chosen.
void EmulatedKeyboard::resetMemory(MemoryKind kind) {
    std::fill(mem_.begin(), mem_.end(), 0xFF);
    if (kind != MemoryKind::Blank) {
        auto s = defaultSettings(), c = defaultColourTables(), k = defaultKeyBlocks();
        std::copy(s.begin(), s.end(), mem_.begin() + kSettingsAddress);
        std::copy(c.begin(), c.end(), mem_.begin() + kColourAddress);
        std::copy(k.begin(), k.end(), mem_.begin() + kKeysAddress);
        switch (kind) {
        case MemoryKind::BadChecksum:
            breakSettingsChecksum();
            breakKeyChecksum(2);
            break;
        case MemoryKind::UnknownDescriptors:
            setKeyDescriptor(1, makeDescriptor(0, 0x00, 0, {0x2020}));
            break;
        case MemoryKind::WithMacro:
            setKeyDescriptor(3, makeDescriptor(8, 0x07, 1, {0x0004, 0xC014, 0x4004, 0xC014, 0x0005, 0x4005}));
            break;
        default:
            break;
        }
    }
    showStored();
}

// Ends any preview and makes the working copy equal to the stored bytes, broken checksums
// included. tableTaken_ goes back to true because no custom table is waiting to be taken over any
// more.
void EmulatedKeyboard::showStored() {
    std::copy_n(mem_.begin() + kSettingsAddress, kSettingsLength, workSettings_.begin());
    std::copy_n(mem_.begin() + kColourAddress, kColourLength, workColours_.begin());
    previewShown_ = false;
    previewUpdate_ = false;
    tableTaken_ = true;
}

std::vector<uint8_t> EmulatedKeyboard::storedSettings() const {
    return {stored(kSettingsAddress), stored(kSettingsAddress) + kSettingsLength};
}
std::vector<uint8_t> EmulatedKeyboard::storedColourTables() const {
    return {stored(kColourAddress), stored(kColourAddress) + kColourLength};
}
std::vector<uint8_t> EmulatedKeyboard::keyBlocks() const {
    return {stored(kKeysAddress), stored(kKeysAddress) + kKeysLength};
}
std::vector<uint8_t> EmulatedKeyboard::keyBlock(int k) const {
    if (k < 0 || k >= kAssignableKeys) return {};
    const uint8_t* b = stored(uint16_t(kKeysAddress + k * kKeyBlockLength));
    return {b, b + kKeyBlockLength};
}

std::vector<uint8_t> EmulatedKeyboard::readMemory(uint16_t address, size_t count) const {
    return readBytes(mem_, address, count);
}

void EmulatedKeyboard::pokeMemory(uint16_t address, const std::vector<uint8_t>& bytes) {
    // Bytes past the end of the memory are dropped. While a preview is shown, the poked bytes
    // become visible only at the next showStored().
    for (size_t i = 0; i < bytes.size() && address + i < mem_.size(); ++i) mem_[address + i] = bytes[i];
    if (!previewShown_) showStored();
}

void EmulatedKeyboard::setKeyDescriptor(int k, const std::vector<uint8_t>& descriptor) {
    if (k < 0 || k >= kAssignableKeys) return;
    uint8_t* b = stored(uint16_t(kKeysAddress + k * kKeyBlockLength));
    // Cleared first, so nothing of a longer earlier descriptor remains. A descriptor above
    // kDescriptorLength is cut to that size before the block is sealed again.
    std::fill(b, b + kKeyBlockLength, 0);
    std::copy_n(descriptor.begin(), std::min(descriptor.size(), kDescriptorLength), b);
    sealBlock(b, kDescriptorLength);
}

void EmulatedKeyboard::breakSettingsChecksum() {
    // Flipping bits instead of writing a fixed value turns a right checksum into a wrong one
    // whatever it was; a second call on the same bytes restores it.
    mem_[kSettingsAddress + 187] ^= 0x5A;
    if (!previewShown_) showStored();
}
void EmulatedKeyboard::breakColourChecksum() {
    mem_[kColourAddress + 1512] ^= 0x5A;
    if (!previewShown_) showStored();
}
void EmulatedKeyboard::breakKeyChecksum(int k) {
    if (k < 0 || k >= kAssignableKeys) return;
    mem_[kKeysAddress + k * kKeyBlockLength + 254] ^= 0x5A;
}

int EmulatedKeyboard::matrixCode(int position) const {
    return position < 0 || position >= kKeyPositions ? -1 : codes_[position];
}

std::vector<uint8_t> EmulatedKeyboard::statusReport() const {
    auto a = commands_.answer(kStatus);
    // Taken from the working copy, so a previewed setting shows up in the status. The 34 bytes end
    // just before the colour tables.
    std::copy_n(workSettings_.begin(), 34, a.begin() + 2);   // d[1..34]
    return a;
}

// Carries out one vendor command and sends one answer, unless a case returns early. Two flags
// steer previews: previewUpdate_ sends configuration writes to the working copy alone, and
// previewShown_ keeps that copy from following stored writes. kPreviewBegin sets both,
// kPreviewUpdateEnd clears the first, and kPreviewEnd and kEnd clear both through showStored().
void EmulatedKeyboard::handleCommand(const std::vector<uint8_t>& r) {
    auto command = commands_.read(r);
    if (!command) return;
    VendorCommand& c = *command;
    auto inRange = [](size_t at, size_t from, size_t len) { return at >= from && at < from + len; };

    switch (c.code) {
    case kStatus:
        c.answer = statusReport();
        break;
    case kBegin:
        writing_ = true;
        break;
    case kRead:
        c.answerRead(mem_);
        break;
    case kWriteKeys:
        for (size_t i = 0; i < c.count; ++i) {
            // Widened before adding, so a write that starts at 0xFFFF runs on to 0x10000 and is
            // ignored instead of wrapping to address 0. Bytes outside the key blocks are skipped,
            // yet the answer echoes the full count.
            size_t at = size_t(c.address) + i;
            if (inRange(at, kKeysAddress, kKeysLength)) mem_[at] = c.data[i];
        }
        c.echoAddress(c.count);
        break;
    case kWriteConfig:
        for (size_t i = 0; i < c.count; ++i) {
            size_t at = size_t(c.address) + i;
            uint8_t* work = nullptr;
            // Chosen for each byte, so one piece may run from one block into the other or past its
            // end.
            if (inRange(at, kSettingsAddress, kSettingsLength)) work = &workSettings_[at - kSettingsAddress];
            else if (inRange(at, kColourAddress, kColourLength)) work = &workColours_[at - kColourAddress];
            else continue;
            if (previewUpdate_) {
                *work = c.data[i];          // shown only, not stored
            } else {
                mem_[at] = c.data[i];
                // With a preview shown, the byte is stored but stays out of sight until
                // showStored() runs.
                if (!previewShown_) *work = c.data[i];
            }
        }
        c.echoAddress(c.count);
        break;
    case kEnd:
        writing_ = false;
        showStored();   // the keyboard runs on what it stored
        // The write commands themselves do not save; the state file is brought up to date here,
        // when the host ends the session.
        memoryCommitted();
        break;
    case kPreviewBegin:
        previewUpdate_ = true;
        previewShown_ = true;
        break;
    case kPreviewUpdateEnd:
        // Exactly two data bytes, 00 00 (a report too short to carry them
        // is malformed too).
        if (c.length != 2 || c.count < 2 || c.data[0] != 0 || c.data[1] != 0) {
            // Leaving early also keeps previewUpdate_ as it was, so after a malformed end further
            // writes still go to the working copy only.
            ++malformedPreviewEnds_;
            return;   // not answered
        }
        previewUpdate_ = false;
        break;
    case kPreviewEnd:
        showStored();
        break;
    case kFactory:
        resetMemory(MemoryKind::Default);
        writing_ = false;
        memoryCommitted();
        break;
    default:
        commands_.unknown();
        return;
    }
    // answered() counts the command, so the cases that returned above are not in its counts. The
    // command is moved from here; c must not be used afterwards.
    vendor_->sendReport(commands_.answered(std::move(c)));
}

// Fills the report with its id and the payload, and returns false for an id it does not serve.
// Settings and colour tables come from stored memory, so during a preview they can differ from the
// status report and the live colours, which use the working copy.
bool EmulatedKeyboard::handleGetFeature(uint8_t id, std::vector<uint8_t>& report) {
    using namespace kbfeature;
    report.assign(1, id);
    switch (id) {
    case kMatrix: {
        // byte 2 rows, 3 columns, 4 and 5 the second map, 6 bit 2 UK layout.
        report.insert(report.end(), {0x01, uint8_t(kKeyPositions), uint8_t(kKbRows), uint8_t(kKbCols),
                                     uint8_t(kKbSecondRows), uint8_t(kKbSecondCols),
                                     uint8_t(layout_ == KeyboardLayout::Uk ? 0x04 : 0x00)});
        return true;
    }
    case kKeyMap:
        report.resize(1 + 256, 0);
        // Shifted by one so that 0 can mean no key: Esc with code 0 is sent as 1, W with code 18
        // as 19. Entries past the last position stay 0.
        for (int p = 0; p < kKeyPositions; ++p) report[1 + p] = codes_[p] < 0 ? 0 : uint8_t(codes_[p] + 1);
        return true;
    case kSecondMap:
        // For every cell (row-major, second-map dimensions) the key position
        // + 1 that sits there, 0 for none.
        report.resize(1 + kKbSecondRows * kKbSecondCols, 0);
        for (int p = 0; p < kKeyPositions; ++p) {
            if (codes_[p] < 0) continue;
            int row = codes_[p] % 8, col = codes_[p] / 8;
            // W, position 39 at row 2 and column 2, puts 40 into report byte 39.
            if (row < kKbSecondRows && col < kKbSecondCols) report[1 + row * kKbSecondCols + col] = uint8_t(p + 1);
        }
        return true;
    case kLiveColours: {
        auto live = liveColours(lightingMillis());
        report.insert(report.end(), live.begin(), live.end());
        return true;
    }
    case kSettings:
        report.insert(report.end(), stored(kSettingsAddress), stored(kSettingsAddress) + kSettingsLength);
        return true;
    case kColourTables:
        report.insert(report.end(), stored(kColourAddress), stored(kColourAddress) + kColourLength);
        return true;
    case kTableTaken:
        // Counts the polls since a custom table arrived: with takeoverPolls_ at 2 the host reads 0
        // twice and 1 on the third poll. Once the table is taken, the first operand stops the
        // countdown.
        if (!tableTaken_ && takeoverLeft_-- <= 0) tableTaken_ = true;
        report.push_back(tableTaken_ ? 1 : 0);
        return true;
    default:
        return false;
    }
}

// Takes custom colour tables and the stamp. The size has to match exactly; a report of another
// size or id returns false and changes nothing.
bool EmulatedKeyboard::handleSetFeature(const std::vector<uint8_t>& r) {
    const uint8_t id = r[0];
    if (id >= kbfeature::kCustomTable0 && id < kbfeature::kCustomTable0 + 4) {
        if (r.size() != 1 + kTableLength) return false;
        int n = id - kbfeature::kCustomTable0;
        // Goes into the working copy only, so the next showStored() discards it. Report id 33
        // replaces bytes 378 to 755, the second table.
        std::copy(r.begin() + 1, r.end(), workColours_.begin() + n * kTableLength);
        previewShown_ = true;
        tableTaken_ = false;
        takeoverLeft_ = takeoverPolls_;
        return true;
    }
    if (id == kKeyboardStampFeature) {
        if (r.size() != 5) return false;
        // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513. The casts come first so
        // that the shift by 24 is done unsigned.
        stamp_ = uint32_t(r[1]) | uint32_t(r[2]) << 8 | uint32_t(r[3]) << 16 | uint32_t(r[4]) << 24;
        ++stampCount_;
        return true;
    }
    return false;
}

// --- lighting ----------------------------------------------------------------

int64_t EmulatedKeyboard::lightingMillis() const {
    // A frozen time of 0 or more replaces the clock, so the same settings give the same colours on
    // every call.
    if (frozenMillis_ >= 0) return frozenMillis_;
    return vx::platform::monotonicMicros() / 1000 - lightingStart_;
}

std::array<uint8_t, 3> EmulatedKeyboard::typeColour(int type) const {
    const auto& s = workSettings_;
    int index = s[10 + 2 * type];
    if (type == 7) {
        const uint8_t* c = &s[181 + 3 * (index & 1)];
        return {c[0], c[1], c[2]};
    }
    int k = tableIndex(type);
    if (k < 0) return {0xFF, 0xFF, 0xFF};
    // Type 2 with colour index 3 has k = 2 and reads from 34 + 42 + 9 = 85. The modulo keeps any
    // stored index within the seven colours.
    const uint8_t* c = &s[34 + 21 * k + 3 * (index % 7)];
    return {c[0], c[1], c[2]};
}

// Derives a key's colour from the working copy and the given time alone. Masks, modulo and clamp
// make any stored byte usable: erased memory, all 0xFF, comes out as slot 3, type 255 % 12 = 3
// (breathing), speed 3 and full brightness. Positions without a key are black.
std::array<uint8_t, 3> EmulatedKeyboard::keyColour(int position, int64_t millis) const {
    int code = matrixCode(position);
    if (code < 0) return {0, 0, 0};
    const auto& s = workSettings_;
    const int row = code % 8, col = code / 8;
    const int slot = s[4] & 3;
    const int type = s[5 + slot] % 12;
    const int speed = type == 8 ? 0 : s[11 + 2 * type] & 3;
    // Speed 0 takes 6000 ms for a cycle, speed 3 takes 1800 ms.
    const double period = 6000.0 - 1400.0 * speed;   // ms per cycle, faster with speed
    const double phase = double(millis) / period;
    const double brightness = std::clamp(int(s[2]), 0, 4) / 4.0;

    std::array<uint8_t, 3> c{0, 0, 0};
    switch (type) {
    case 2:   // all keys lit
        c = typeColour(type);
        break;
    case 3: {  // breathing
        double x = phase - std::floor(phase);
        // A triangle over the cycle: dark at the start, half strength at a quarter, full in the
        // middle and dark again at the end.
        c = scale(typeColour(type), x < 0.5 ? 2 * x : 2 - 2 * x);
        break;
    }
    case 4:   // colour cycle
        c = hue(phase);
        break;
    case 5:   // wave across the columns
        // Dividing by the column count spreads one turn of the colour circle over the keyboard, so
        // the last column leads back to the first without a jump.
        c = hue(phase + col / double(kKbCols));
        break;
    case 9:   // streamer down the rows
        c = hue(phase + row / double(kKbRows));
        break;
    case 7:   // two colours, alternating rows
        c = {s[181 + 3 * (row & 1)], s[182 + 3 * (row & 1)], s[183 + 3 * (row & 1)]};
        break;
    case 8: {  // per-key colours of the slot's custom table
        // One byte is read from each of the three planes. The check against 126 keeps the index
        // inside its plane: slot 3, row 6, column 17 reads blue at 1134 + 125 + 252 = 1511, the
        // last byte before the checksum.
        const size_t base = size_t(slot) * kTableLength + size_t(row) * 18 + size_t(col);
        if (row * 18 + col < 126) c = {workColours_[base], workColours_[base + 126], workColours_[base + 252]};
        break;
    }
    case 10: {  // radar: a bright column sweeping across
        double pos = (phase - std::floor(phase)) * kKbCols;
        double d = std::fabs(col - pos);
        // Full at the bar, a third less for each column away and never below 0.15. Halfway through
        // a cycle pos is 9, so column 10 gets about 0.67.
        c = scale(typeColour(type), std::max(0.15, 1.0 - d / 3.0));
        break;
    }
    default:   // reactive effects: keys glow dimly until pressed
        c = scale(typeColour(type), 0.25);
        break;
    }
    return scale(c, brightness);
}

// The output is planar: 126 red, 126 green and 126 blue bytes, then 12 state bytes of which four
// are used. W at row 2, column 2 lands at 38, 164 and 290. Cells without a key stay black.
std::vector<uint8_t> EmulatedKeyboard::liveColours(int64_t millis) const {
    const size_t plane = size_t(kKbRows) * kKbCols;
    std::vector<uint8_t> out(kKbLiveColoursLength, 0);
    for (int p = 0; p < kKeyPositions; ++p) {
        int code = codes_[p];
        if (code < 0) continue;
        size_t at = size_t(code / 8) + size_t(kKbCols) * size_t(code % 8);   // column + columns × row
        auto c = keyColour(p, millis);
        out[at] = c[0];
        out[plane + at] = c[1];
        out[2 * plane + at] = c[2];
    }
    // State LEDs: Num Lock, Caps Lock, Scroll Lock, Windows-key lock (on in
    // game mode).
    uint8_t leds = keys_->lockLeds();
    out[3 * plane + 0] = (leds & 1) ? 1 : 0;
    out[3 * plane + 1] = (leds & 2) ? 1 : 0;
    out[3 * plane + 2] = (leds & 4) ? 1 : 0;
    out[3 * plane + 3] = workSettings_[0] ? 1 : 0;
    return out;
}

// --- the keyboard's own actions ---------------------------------------------------

void EmulatedKeyboard::sendStatus() {
    if (vendor_->plugged()) vendor_->sendReport(statusReport());
}

void EmulatedKeyboard::sendButtonEvent(uint8_t value) {
    auto a = commands_.answer(kButtonEvent);
    a[2] = value;
    vendor_->sendReport(std::move(a));
}

void EmulatedKeyboard::requestReread() {
    vendor_->sendReport(commands_.answer(kReread));
}

// Stores one settings byte, reseals the block, shows the change, saves it and then tells the host.
// The working copy has to be updated before sendStatus(), because the status report reads it.
// Indexes from 187 on are refused: the checksum there is recomputed, not set.
void EmulatedKeyboard::changeSetting(size_t index, uint8_t value, bool notify) {
    if (index >= 187) return;
    mem_[kSettingsAddress + index] = value;
    sealBlock(stored(kSettingsAddress), 187);
    workSettings_[index] = value;
    memoryCommitted();
    if (notify) sendStatus();
}

void EmulatedKeyboard::setEffectSlot(int slot) {
    if (slot >= 0 && slot <= 3) changeSetting(4, uint8_t(slot));
}

void EmulatedKeyboard::setBrightness(int level) {
    // Level 0 is refused here, but a host write can still set it, and keyColour() then shows
    // black.
    if (level >= 1 && level <= 4) changeSetting(2, uint8_t(level));
}

void EmulatedKeyboard::setGameMode(bool on) { changeSetting(0, on ? 1 : 0); }

// Plays the stored action of an assignable key: each press or release item updates the held set,
// and a report with the whole set goes out. An item has its kind in bits 14 and 15 (0 press, 1
// release), its source in bits 12 and 13, modifiers in bits 8 to 11 and the usage in the low byte.
// The WithMacro items give four reports, usage 4 down and up, then 5 down and up; the two 0xC014
// items are kind 3 and are skipped.
void EmulatedKeyboard::pressKey(int k) {
    if (k < 0 || k >= kAssignableKeys || !plugged()) return;
    const uint8_t* d = stored(uint16_t(kKeysAddress + k * kKeyBlockLength));
    uint8_t modifiers = 0;
    std::vector<uint8_t> held;
    for (uint16_t it : descriptorItems(d)) {
        const unsigned kind = it >> 14, source = (it >> 12) & 3;
        if (kind == 3 || kind == 2) continue;
        if (source == 3 && kind == 0) {
            uint8_t fn = uint8_t(it);
            // These leave through the vendor interface, not as key presses; values below 0x80 send
            // nothing.
            if (fn >= 0x80) sendButtonEvent(fn);
            continue;
        }
        if (source != 0) continue;   // consumer and mouse items: no such interface here
        uint8_t usage = uint8_t(it), mods = uint8_t((it >> 8) & 0x0F);
        if (kind == 0) {
            modifiers |= mods;
            // A usage already held is not added again, so it takes up one slot and one release
            // removes it.
            if (usage && std::find(held.begin(), held.end(), usage) == held.end()) held.push_back(usage);
        } else {
            modifiers &= uint8_t(~mods);
            held.erase(std::remove(held.begin(), held.end(), usage), held.end());
        }
        keys_->sendKeys(modifiers, held);
    }
    // An action that ends with something still held gets a final empty report, so no key stays
    // down on the host.
    if (modifiers || !held.empty()) keys_->sendKeys(0, {});
}

void EmulatedKeyboard::onPlugged() {
    // Restarts the effects at phase 0 with each plug-in, unless the time is frozen.
    lightingStart_ = vx::platform::monotonicMicros() / 1000;
}

void EmulatedKeyboard::onUnplugged() {
    // Power is gone: the working copy is the stored configuration again.
    writing_ = false;
    showStored();
    keys_->setLockLeds(0);
}

std::vector<uint8_t> EmulatedKeyboard::saveMemory() const {
    // The blob has no markers between its parts, so the order settings, colour tables, key blocks
    // must match restoreMemory().
    std::vector<uint8_t> blob = storedSettings();
    auto c = storedColourTables(), k = keyBlocks();
    blob.insert(blob.end(), c.begin(), c.end());
    blob.insert(blob.end(), k.begin(), k.end());
    return blob;
}

bool EmulatedKeyboard::restoreMemory(const std::vector<uint8_t>& blob) {
    // Checked before anything is copied, so a refused blob leaves the memory as it was. Checksums
    // inside the blocks are not looked at: a state saved with a broken one comes back broken.
    if (blob.size() != kSettingsLength + kColourLength + kKeysLength) return false;
    auto it = blob.begin();
    std::copy_n(it, kSettingsLength, mem_.begin() + kSettingsAddress);
    std::copy_n(it + kSettingsLength, kColourLength, mem_.begin() + kColourAddress);
    std::copy_n(it + kSettingsLength + kColourLength, kKeysLength, mem_.begin() + kKeysAddress);
    showStored();
    return true;
}

}  // namespace vx::emu
