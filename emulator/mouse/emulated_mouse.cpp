/*
 * Emulates a mouse whose settings and button table live in one 64 KiB memory image. Vendor reports
 * reach handleCommand, which reads, erases and writes that image and sends an answer, while
 * feature reports set or clear a preview that hides the stored settings without changing them.
 * Pressing a button looks up its descriptor in the image and passes the items to runItem, which
 * moves the pointer buttons, changes a stored setting or sends an event to the host. Whatever
 * reports settings goes through shownSettings, so the preview wins there while it lasts. Table
 * bytes must be erased before they are rewritten.
 */
#include "emulator/mouse/emulated_mouse.h"

#include <algorithm>

namespace vx::emu {

namespace {

constexpr uint8_t kStatus = 1, kBegin = 2, kRead = 3, kWriteTable = 4, kWriteSettings = 5,
                  kErase = 6, kEnd = 7;
constexpr uint8_t kButtonEvent = 0x11;
constexpr uint8_t kPreviewOn = 0x32;

bool validInterval(uint8_t code) { return code == 1 || code == 2 || code == 4 || code == 8; }

}  // namespace

// As runItem splits them, the items are press 0x04, delay, release 0x04, delay, press 0x05,
// release 0x05. For example 0xC014 >> 14 is 3, a delay, and 0x4004 >> 14 is 1, a release.
std::vector<uint8_t> sampleMacroDescriptor() {
    return makeDescriptor(8, 0x07, 1, {0x0004, 0xC014, 0x4004, 0xC014, 0x0005, 0x4005});
}

std::vector<uint8_t> unknownDescriptor() {
    // A mouse item with button bit 0x20, which no menu entry produces.
    return makeDescriptor(0, 0x00, 0, {0x2020});
}

// --- interfaces ------------------------------------------------------------

MouseVendorInterface::MouseVendorInterface(EmulatedMouse* mouse) : mouse_(mouse) {
    setReportDescriptor(mouseVendorDescriptor());
}

void MouseVendorInterface::onOutputReport(const std::vector<uint8_t>& report) {
    mouse_->handleCommand(report);
}

bool MouseVendorInterface::onGetFeature(uint8_t reportId, std::vector<uint8_t>& report) {
    if (reportId != kMousePreviewFeature) return false;
    // What the mouse shows, with the preview marker.
    report.assign(1 + kMousePreviewLength, 0);
    auto shown = mouse_->shownSettings();
    // Copies 33 bytes only: the checksum is left out, and its two places in the report carry the
    // preview markers instead.
    std::copy_n(shown.begin(), 33, report.begin() + 1);
    report[34] = report[35] = mouse_->previewing() ? kPreviewOn : 0;
    return true;
}

bool MouseVendorInterface::onSetFeature(const std::vector<uint8_t>& report) {
    if (report.empty()) return false;
    if (report[0] == kMousePreviewFeature) return mouse_->handlePreview(report);
    if (report[0] == kMouseStampFeature) {
        // The report id and four bytes, lowest first: 01 02 03 04 gives 0x04030201. Any other
        // length is refused and leaves the last stamp and the count alone.
        if (report.size() != 5) return false;
        mouse_->stamp_ = uint32_t(report[1]) | uint32_t(report[2]) << 8 | uint32_t(report[3]) << 16 |
                         uint32_t(report[4]) << 24;
        ++mouse_->stampCount_;
        return true;
    }
    return false;
}

MousePointerInterface::MousePointerInterface() {
    setReportDescriptor(mousePointerDescriptor());
}

// Movements go out as 16-bit two's complement, low byte first, so dx = -2 becomes FE FF. Only the
// five low button bits reach the host.
void MousePointerInterface::sendPointer(uint8_t buttons, int16_t dx, int16_t dy, int8_t wheel) {
    // No report ids on this interface: the host sees report id 0 first.
    sendReport({0, uint8_t(buttons & 0x1F), uint8_t(dx), uint8_t(uint16_t(dx) >> 8), uint8_t(dy),
                uint8_t(uint16_t(dy) >> 8), uint8_t(wheel)});
}

// --- the mouse ---------------------------------------------------------------

EmulatedMouse::EmulatedMouse(MemoryKind memory, std::u16string serial)
    : EmulatedDevice("R17"), mem_(0x10000, 0xFF), commands_(kMouseReportId) {
    pointer_ = std::make_shared<MousePointerInterface>();
    // The vendor interface keeps a plain pointer back to this mouse, so it must get no reports
    // once the mouse is gone.
    vendor_ = std::make_shared<MouseVendorInterface>(this);
    for (auto* i : {static_cast<EmulatedInterface*>(pointer_.get()), static_cast<EmulatedInterface*>(vendor_.get())}) {
        i->setIdentity(veltraxIdentity(kMouseProductId, u"Aurel", serial.c_str()));
        i->setString(1, u"Veltrax");
        i->setString(2, u"Aurel");
        i->setString(3, serial);
    }
    // Interface 0 is the pointer, interface 1 the vendor commands.
    addInterface(pointer_);
    addInterface(vendor_);
    setVersion(kMouseDefaultVersion);
    resetMemory(memory);
}

// Must be called from this destructor: once a base destructor runs, virtual calls no longer reach
// this class's saveMemory and the memory image is gone.
EmulatedMouse::~EmulatedMouse() { finalSave(); }

std::vector<uint8_t> EmulatedMouse::defaultSettings() {
    std::vector<uint8_t> s = {
        0x01, 0x02, 0x03, 0x03, 0x04,        // interval, stage, effect, brightness, speed
        0x01, 0x12, 0xFF, 0x00, 0x00,        // stage 0: 800 DPI, red
        0x01, 0x24, 0xFF, 0x7F, 0x00,        // stage 1: 1600 DPI, orange
        0x01, 0x49, 0xFF, 0xFF, 0x00,        // stage 2: 3200 DPI, yellow
        0x00, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x14,
        0xFF, 0x00, 0x00,                    // lighting colour 1
        0xFF, 0x00, 0x00,                    // lighting colour 2
        0x00, 0x00};
    // The 33 bytes add up to 0x0730; with the seed 0x8032 that gives 0x8762, stored as 62 87.
    sealBlock(s.data(), 33);
    return s;
}

std::vector<uint8_t> EmulatedMouse::defaultButtonTable() {
    const std::vector<uint8_t> actions[kButtons] = {
        makeDescriptor(0, 0x0D, 0, {0x2001}),   // left click
        makeDescriptor(0, 0x0E, 0, {0x2002}),   // right click
        makeDescriptor(0, 0x0F, 0, {0x2004}),   // middle click
        makeDescriptor(0, 0x15, 0, {0x2010}),   // forward
        makeDescriptor(0, 0x14, 0, {0x2008}),   // back
        makeDescriptor(7, 0x4D, 1, {}),         // disabled
        makeDescriptor(7, 0x4D, 1, {}),
        makeDescriptor(7, 0x4D, 1, {}),
    };
    std::vector<uint8_t> t(kTableLength, 0);
    for (int j = 0; j < kButtons; ++j) {
        uint8_t* b = &t[j * kBlockLength];
        std::copy(actions[j].begin(), actions[j].end(), b);
        // Both layers start with the same action, so holding a layer shift changes nothing until
        // layer 1 is given its own descriptor.
        std::copy(actions[j].begin(), actions[j].end(), b + kDescriptorLength);
        sealBlock(b, kBlockLength - 2);
    }
    return t;
}

void EmulatedMouse::resetMemory(MemoryKind kind) {
    std::fill(mem_.begin(), mem_.end(), 0xFF);
    previewing_ = false;
    // A blank mouse stays all 0xFF, so neither its settings nor its button blocks carry a valid
    // checksum.
    if (kind == MemoryKind::Blank) return;
    auto s = defaultSettings();
    auto t = defaultButtonTable();
    std::copy(s.begin(), s.end(), mem_.begin() + kSettingsAddress);
    std::copy(t.begin(), t.end(), mem_.begin() + kTableAddress);
    switch (kind) {
    case MemoryKind::BadChecksum:
        breakSettingsChecksum();
        breakBlockChecksum(3);
        break;
    case MemoryKind::UnknownDescriptors:
        // Buttons 5 and 6 are disabled by default, so these kinds replace no click action.
        // setButtonDescriptor seals the block again, which keeps the checksum valid.
        setButtonDescriptor(5, 0, unknownDescriptor());
        break;
    case MemoryKind::WithMacro:
        setButtonDescriptor(6, 0, sampleMacroDescriptor());
        break;
    default:
        break;
    }
}

std::vector<uint8_t> EmulatedMouse::storedSettings() const {
    return {settings(), settings() + kSettingsLength};
}

std::vector<uint8_t> EmulatedMouse::buttonTable() const {
    return {mem_.begin() + kTableAddress, mem_.begin() + kTableAddress + kTableLength};
}

std::vector<uint8_t> EmulatedMouse::buttonBlock(int j) const {
    if (j < 0 || j >= kButtons) return {};
    auto b = mem_.begin() + kTableAddress + j * kBlockLength;
    return {b, b + kBlockLength};
}

std::vector<uint8_t> EmulatedMouse::readMemory(uint16_t address, size_t count) const {
    return readBytes(mem_, address, count);
}

void EmulatedMouse::pokeMemory(uint16_t address, const std::vector<uint8_t>& bytes) {
    // The sum is wider than 16 bits, so bytes past 0xFFFF are dropped and do not wrap round to the
    // settings at the start.
    for (size_t i = 0; i < bytes.size() && address + i < mem_.size(); ++i) mem_[address + i] = bytes[i];
}

void EmulatedMouse::setButtonDescriptor(int j, int layer, const std::vector<uint8_t>& descriptor) {
    if (j < 0 || j >= kButtons || layer < 0 || layer > 1) return;
    uint8_t* b = &mem_[kTableAddress + j * kBlockLength];
    uint8_t* d = b + layer * kDescriptorLength;
    // Clearing first leaves no old items behind a shorter descriptor; a longer one is cut at the
    // layer's end so it can't run into the next layer.
    std::fill(d, d + kDescriptorLength, 0);
    std::copy_n(descriptor.begin(), std::min(descriptor.size(), kDescriptorLength), d);
    // These two bytes follow both descriptors but are covered by the checksum. On a blank block
    // they would otherwise stay 0xFF.
    b[508] = b[509] = 0;
    sealBlock(b, kBlockLength - 2);
}

// XOR with a nonzero value always changes the byte, for the defaults 0x62 to 0x38. A second call
// puts the old checksum back.
void EmulatedMouse::breakSettingsChecksum() { settings()[33] ^= 0x5A; }

void EmulatedMouse::breakBlockChecksum(int j) {
    if (j < 0 || j >= kButtons) return;
    mem_[kTableAddress + j * kBlockLength + 510] ^= 0x5A;
}

std::vector<uint8_t> EmulatedMouse::shownSettings() const {
    std::vector<uint8_t> s = previewing_ ? std::vector<uint8_t>(preview_.begin(), preview_.end())
                                         : storedSettings();
    // Sealing the copy gives callers a valid checksum even when the stored one is broken, and
    // replaces the marker bytes that handlePreview copies into a preview's checksum place.
    sealBlock(s.data(), 33);
    return s;
}

void EmulatedMouse::handleCommand(const std::vector<uint8_t>& r) {
    auto command = commands_.read(r);
    if (!command) return;
    VendorCommand& c = *command;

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
    case kWriteTable:
        // Flash programming clears bits only; bytes outside the table are
        // not touched.
        for (size_t i = 0; i < c.count; ++i) {
            // Computed as size_t so that a write starting near 0xFFFF can't wrap round into a
            // valid address. The range test is made for each byte, so a write that straddles an
            // edge of the table still stores the part inside.
            size_t at = size_t(c.address) + i;
            // Into an erased byte 0x0D is stored as is, 0xFF & 0x0D; over an old 0x0E it would
            // leave 0x0C. The block therefore has to be erased first.
            if (at >= kTableAddress && at < kTableAddress + kTableLength) mem_[at] &= c.data[i];
        }
        c.echoAddress(c.count);
        break;
    case kWriteSettings:
        for (size_t i = 0; i < c.count; ++i) {
            size_t at = size_t(c.address) + i;
            // Settings are replaced outright and need no erase. The checksum is not recomputed, so
            // the host has to send its two bytes as well.
            if (at >= kSettingsAddress && at < kSettingsAddress + kSettingsLength) mem_[at] = c.data[i];
        }
        c.echoAddress(c.count);
        break;
    case kErase:
        // Only the start address of one of the eight blocks erases anything.
        if (c.address >= kTableAddress && c.address < kTableAddress + kTableLength &&
            (c.address - kTableAddress) % kBlockLength == 0)
            std::fill_n(mem_.begin() + c.address, kBlockLength, 0xFF);
        c.echoAddress(0);
        break;
    case kEnd:
        writing_ = false;
        // The mouse reloads its stored configuration: a preview ends here.
        previewing_ = false;
        // Comes after the writes of the session, so the base class is told once about the finished
        // configuration and not about each packet.
        memoryCommitted();
        break;
    default:
        commands_.unknown();
        return;   // no answer: the firmware does not know the code
    }
    vendor_->sendReport(commands_.answered(std::move(c)));
}

bool EmulatedMouse::handlePreview(const std::vector<uint8_t>& r) {
    if (r.size() != 1 + kMousePreviewLength) return false;
    uint8_t m1 = r[34], m2 = r[35];
    if (m1 == kPreviewOn && m2 == kPreviewOn) {
        // The markers are copied along into bytes 33 and 34; shownSettings overwrites them with a
        // checksum.
        std::copy_n(r.begin() + 1, kSettingsLength, preview_.begin());
        previewing_ = true;
        return true;
    }
    // Both markers must agree. A mixed pair such as 0x32 and 0 is refused and leaves the current
    // preview state unchanged.
    if (m1 == 0 && m2 == 0) {
        previewing_ = false;
        return true;
    }
    return false;   // not a marker the firmware knows: stall
}

void EmulatedMouse::onUnplugged() {
    // Power is gone: the preview and an open write session are lost, held
    // buttons are up.
    previewing_ = false;
    writing_ = false;
    pointerButtons_ = 0;
    heldShift_ = 0;
    pressedLayer_ = 0;
}

std::vector<uint8_t> EmulatedMouse::saveMemory() const {
    // Settings first, then the button table, with checksums as stored, even broken ones.
    // restoreMemory relies on this order, and a preview is not saved.
    std::vector<uint8_t> blob = storedSettings();
    auto t = buttonTable();
    blob.insert(blob.end(), t.begin(), t.end());
    return blob;
}

bool EmulatedMouse::restoreMemory(const std::vector<uint8_t>& blob) {
    // Checked before anything is copied, so a blob of the wrong size leaves the memory as it was.
    if (blob.size() != kSettingsLength + kTableLength) return false;
    std::copy_n(blob.begin(), kSettingsLength, mem_.begin() + kSettingsAddress);
    std::copy(blob.begin() + kSettingsLength, blob.end(), mem_.begin() + kTableAddress);
    return true;
}

// --- the mouse's own actions ---------------------------------------------------

std::vector<uint8_t> EmulatedMouse::statusReport() const {
    // d[1] report interval code, d[2] DPI stage, d[16] = 1: d[17] holds the
    // lighting effect. All of what the mouse shows now.
    auto s = shownSettings();
    // Data byte d[n] sits at a[n + 1], so d[16] is a[17].
    auto a = commands_.answer(kStatus);
    a[2] = s[0];
    a[3] = s[1];
    a[17] = 1;
    a[18] = s[2];
    return a;
}

void EmulatedMouse::sendStatus() {
    if (!vendor_->plugged()) return;
    vendor_->sendReport(statusReport());
}

void EmulatedMouse::sendButtonEvent(uint8_t value) {
    auto a = commands_.answer(kButtonEvent);
    a[2] = value;
    vendor_->sendReport(std::move(a));
}

// The index must be 0 to 32, since sealing overwrites the two bytes after that. A running preview
// gets the value too; otherwise the change would stay hidden until the preview ended.
void EmulatedMouse::changeStoredSetting(size_t index, uint8_t value) {
    settings()[index] = value;
    sealBlock(settings(), 33);
    if (previewing_) preview_[index] = value;
    memoryCommitted();
}

void EmulatedMouse::setDpiStage(int stage) {
    // Only the range is checked here; skipping disabled stages is done by nextEnabled in runItem.
    if (stage < 0 || stage > 2) return;
    changeStoredSetting(1, uint8_t(stage));
    sendStatus();
}

void EmulatedMouse::setReportInterval(uint8_t code) {
    if (!validInterval(code)) return;
    changeStoredSetting(0, code);
    sendStatus();
}

// An item holds its kind in bits 14 and 15, its source in bits 12 and 13 and its value below.
// 0x2001 is therefore kind 0, source 2, button bit 0x01: a left press.
void EmulatedMouse::runItem(uint16_t item, bool press) {
    const unsigned kind = item >> 14;     // 0 press, 1 release, 3 delay
    const unsigned source = (item >> 12) & 3;
    if (kind == 3 || kind == 2) return;   // delays take no time here
    // With press false the meaning is turned round, so releaseButton can pass a press item and
    // have its buttons let go.
    const bool down = (kind == 0) == press;
    if (source == 2) {   // mouse
        uint8_t bits = uint8_t(item);
        int wheel = (item >> 8) & 0xF;
        // The wheel step is a signed 4-bit number: 0x2F00 has 15 here, which becomes -1.
        if (wheel & 0x8) wheel -= 16;
        uint8_t before = pointerButtons_;
        if (down) pointerButtons_ |= bits; else pointerButtons_ &= uint8_t(~bits);
        // Reports go out on a button change or a wheel step, so repeating a held button sends
        // nothing. Button bit 0x20 does count as a change, but sendPointer masks it out of the
        // report.
        if (before != pointerButtons_ || (down && wheel != 0))
            pointer_->sendPointer(pointerButtons_, 0, 0, int8_t(down ? wheel : 0));
        return;
    }
    if (source != 3 || kind != 0 || !press) return;   // keyboard and consumer items need no emulation
    const uint8_t fn = uint8_t(item);
    auto s = shownSettings();
    // Looks for the next stage whose first byte, at 5, 10 or 15, is nonzero. From stage 2 upwards,
    // wrapping tries 0, 1 and then 2 itself, while without wrapping it stays at 2. If no stage is
    // enabled, the current one is kept.
    auto nextEnabled = [&](int from, int step, bool wrap) {
        for (int k = 1; k <= 3; ++k) {
            int c = from + step * k;
            if (wrap) c = (c % 3 + 3) % 3;
            else if (c < 0 || c > 2) return from;
            if (s[5 + 5 * c]) return c;
        }
        return from;
    };
    static const uint8_t kIntervals[] = {1, 2, 4, 8};
    int iv = int(std::find(std::begin(kIntervals), std::end(kIntervals), s[0]) - std::begin(kIntervals));
    // A code outside the list, such as 0xFF in blank memory, counts as index 0.
    if (iv > 3) iv = 0;
    switch (fn) {
    case 0x01: setReportInterval(kIntervals[(iv + 1) % 4]); break;
    case 0x02: setReportInterval(kIntervals[std::max(iv - 1, 0)]); break;   // faster rate
    case 0x03: setReportInterval(kIntervals[std::min(iv + 1, 3)]); break;
    case 0x04: setDpiStage(nextEnabled(s[1], 1, true)); break;
    case 0x05: setDpiStage(nextEnabled(s[1], 1, false)); break;
    case 0x06: setDpiStage(nextEnabled(s[1], -1, false)); break;
    case 0x07: break;   // layer shift: handled by pressButton
    default:
        // Launch n, type n, open the configurator, profile steps: the host's job.
        if (fn >= 0x80) sendButtonEvent(fn);
        break;
    }
}

void EmulatedMouse::pressButton(int j) {
    if (j < 0 || j >= kButtons || !plugged()) return;
    const uint8_t* block = &mem_[kTableAddress + j * kBlockLength];
    const int layer = heldShift_ ? 1 : 0;
    const uint8_t* d = block + layer * kDescriptorLength;
    // Remembers the layer used for this press, so that the release reads the same descriptor even
    // if the shift was let go in between.
    if (layer) pressedLayer_ |= uint8_t(1u << j); else pressedLayer_ &= uint8_t(~(1u << j));
    // Blank memory yields 125 items of 0xFFFF, which runItem takes as delays, so such a button
    // does nothing.
    auto items = descriptorItems(d);
    if ((d[0] & 0x7F) == 9 && !items.empty() && items[0] == 0x3007) {
        // One bit for each shift button: with two held, layer 1 stays active until both are
        // released.
        heldShift_ |= uint8_t(1u << j);
        return;
    }
    for (uint16_t it : items) runItem(it, true);
}

void EmulatedMouse::releaseButton(int j) {
    if (j < 0 || j >= kButtons || !plugged()) return;
    // A shift button ran no items when pressed, so there is nothing else to undo.
    if (heldShift_ & (1u << j)) {
        heldShift_ &= uint8_t(~(1u << j));
        return;
    }
    const int layer = (pressedLayer_ >> j) & 1;
    const uint8_t* d = &mem_[kTableAddress + j * kBlockLength + layer * kDescriptorLength];
    // Let go of every mouse button the action pressed.
    for (uint16_t it : descriptorItems(d))
        if ((it >> 14) == 0 && ((it >> 12) & 3) == 2) runItem(it, false);
}

}  // namespace vx::emu
