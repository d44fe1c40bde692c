/*
 * Builds a hidraw node's identity and report descriptor from sysfs files. The identity search
 * climbs from the node to the nearest ancestor whose uevent carries HID_ID; on the USB bus it
 * climbs on, past the interface to the USB device, for the address, version and strings. A missing
 * attribute just leaves its field at the default, whereas a missing or malformed HID_ID fails the
 * whole lookup. No state is kept between calls.
 */
#include "platform/linux/sysfs_hid.h"

#include <QString>

#include <charconv>
#include <filesystem>
#include <fstream>

namespace vx::hid::sysfs {

namespace {

// Levels walked up from a hidraw node before giving up (a real tree needs
// about ten to reach the USB device).
constexpr int kMaxLevels = 24;

// Eight hex digits are the most that fit 32 bits. The whole text has to be digits: "12g" fails,
// and so does "0x12", because from_chars takes no prefix.
bool parseHex(std::string_view s, uint32_t& out) {
    if (s.empty() || s.size() > 8) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size();
}

// Accepts the optional from readAttribute directly, so a missing file simply counts as a failed
// parse. Blanks are trimmed first because from_chars does not skip them.
bool parseNumber(const std::optional<std::string>& s, int base, uint32_t& out) {
    if (!s) return false;
    std::string_view v(*s);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    if (v.empty()) return false;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
    return ec == std::errc() && p == v.data() + v.size();
}

bool fileExists(const std::string& dir, const char* name) {
    // The error_code overload makes a failed lookup read as false instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(dir) / name, ec);
}

std::string parent(const std::string& dir) {
    std::filesystem::path p(dir);
    if (p.has_filename()) return p.parent_path().string();
    // "a/b/" → "a"
    return p.parent_path().parent_path().string();
}

}  // namespace

std::map<std::string, std::string> parseUevent(std::string_view text) {
    std::map<std::string, std::string> out;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // On a last line without a newline, nl is npos and substr takes everything that is left.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        // The split is at the first '=', so "A=b=c" stores "b=c" under "A". A repeated key keeps
        // its last value.
        out[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    return out;
}

// "0003:00001234:0000ABCD" gives bus 3, vendor 0x1234 and product 0xABCD. The outputs are written
// only once all three fields have passed, so a failure leaves them untouched.
bool parseHidId(std::string_view text, uint16_t& bus, uint16_t& vendor, uint16_t& product) {
    size_t a = text.find(':');
    if (a == std::string_view::npos) return false;
    size_t b = text.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    uint32_t vb = 0, vv = 0, vp = 0;
    if (!parseHex(text.substr(0, a), vb) || !parseHex(text.substr(a + 1, b - a - 1), vv) ||
        !parseHex(text.substr(b + 1), vp))
        return false;
    if (vb > 0xFFFF || vv > 0xFFFF || vp > 0xFFFF) return false;
    bus = uint16_t(vb);
    vendor = uint16_t(vv);
    product = uint16_t(vp);
    return true;
}

// Reads at most maxBytes; anything beyond is cut off without an error.
std::optional<std::string> readFile(const std::string& path, size_t maxBytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::string data(maxBytes, '\0');
    f.read(data.data(), std::streamsize(maxBytes));
    // A file shorter than maxBytes sets eofbit and failbit but not badbit, so only bad() counts as
    // an error and gcount() gives the real length.
    if (f.bad()) return std::nullopt;
    data.resize(size_t(f.gcount()));
    return data;
}

std::optional<std::string> readAttribute(const std::string& dir, const char* name) {
    auto s = readFile((std::filesystem::path(dir) / name).string(), 4096);
    if (!s) return std::nullopt;
    while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
    return s;
}

std::u16string utf8ToUtf16(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String();
}

// Walks the descriptor item by item, since a plain search for the tag byte could hit the data of
// another item. For the bytes 85 01, masking off the size bits of 0x85 leaves 0x84, and size 1
// fits, so the result is true.
bool descriptorUsesReportIds(const uint8_t* data, size_t len) {
    size_t i = 0;
    while (data && i < len) {
        uint8_t prefix = data[i];
        if (prefix == 0xFE) {  // long item: size in the next byte, then tag
            if (i + 1 >= len) break;
            // Three header bytes plus the data: a size byte of 2 moves on by 5.
            i += 3 + size_t(data[i + 1]);
            continue;
        }
        size_t size = prefix & 0x03;
        // The two size bits encode 0, 1, 2 or 4 data bytes.
        if (size == 3) size = 4;
        // Global item, tag 8: Report ID.
        if ((prefix & 0xFC) == 0x84 && size > 0 && i + size < len) return true;
        i += 1 + size;
    }
    return false;
}

std::optional<HidrawIdentity> readHidrawIdentity(const std::string& hidrawSysPath) {
    HidrawIdentity id;
    std::map<std::string, std::string> uevent;
    std::string dir = hidrawSysPath;
    bool found = false;
    for (int level = 0; level < kMaxLevels && !dir.empty() && dir != "/"; ++level) {
        // Climbs before reading, so the hidraw node's own uevent is not consulted.
        dir = parent(dir);
        if (dir.empty()) break;
        auto text = readFile((std::filesystem::path(dir) / "uevent").string());
        if (!text) continue;
        auto fields = parseUevent(*text);
        auto it = fields.find("HID_ID");
        if (it == fields.end()) continue;
        // The nearest HID_ID decides: a malformed one ends the search rather than letting a higher
        // ancestor answer.
        if (!parseHidId(it->second, id.bus, id.info.vendorId, id.info.productId)) return std::nullopt;
        uevent = std::move(fields);
        id.hidDevicePath = dir;
        found = true;
        break;
    }
    if (!found) return std::nullopt;

    std::string hidName = uevent.count("HID_NAME") ? uevent["HID_NAME"] : std::string();
    std::string hidUniq = uevent.count("HID_UNIQ") ? uevent["HID_UNIQ"] : std::string();

    // A USB HID device sits on a USB interface, which sits on the USB device.
    bool usbFound = false;
    if (id.bus == kBusUsb) {
        std::string up = id.hidDevicePath;
        for (int level = 0; level < kMaxLevels && !up.empty() && up != "/"; ++level) {
            up = parent(up);
            if (up.empty()) break;
            uint32_t v = 0;
            // The interface lies below the USB device, so its number is met first. Once set, it is
            // not overwritten by ancestors further up.
            if (id.info.interfaceNumber < 0 && parseNumber(readAttribute(up, "bInterfaceNumber"), 16, v) &&
                v <= 0xFF) {
                id.info.interfaceNumber = int(v);
                continue;
            }
            uint32_t busnum = 0, devnum = 0;
            if (fileExists(up, "idVendor") && parseNumber(readAttribute(up, "busnum"), 10, busnum) &&
                parseNumber(readAttribute(up, "devnum"), 10, devnum)) {
                usbFound = true;
                // Bus 3, address 7 becomes 0x307. The limits keep the address in the low byte and
                // the bus in the upper 24 bits; outside them busNumber stays 0.
                if (busnum <= 0xFFFFFF && devnum <= 0xFF) id.info.busNumber = (busnum << 8) | devnum;
                if (parseNumber(readAttribute(up, "bcdDevice"), 16, v) && v <= 0xFFFF)
                    id.info.versionNumber = uint16_t(v);
                if (auto s = readAttribute(up, "product")) id.info.productName = utf8ToUtf16(*s);
                if (auto s = readAttribute(up, "manufacturer")) id.info.manufacturer = utf8ToUtf16(*s);
                if (auto s = readAttribute(up, "serial")) id.info.serialNumber = utf8ToUtf16(*s);
                break;
            }
        }
    }
    // Also taken when the bus is USB but no USB device was found among the ancestors.
    if (!usbFound) {
        // Bluetooth, I2C and the like: the kernel's name and unique id are
        // all there is.
        id.info.productName = utf8ToUtf16(hidName);
        id.info.serialNumber = utf8ToUtf16(hidUniq);
    }
    return id;
}

std::vector<uint8_t> readReportDescriptor(const std::string& hidDevicePath) {
    // The kernel caps report descriptors at 4096 bytes.
    auto data = readFile((std::filesystem::path(hidDevicePath) / "report_descriptor").string(), 4096);
    // A missing file and an empty one both give an empty vector, on which the Linux back end falls
    // back to asking the node by ioctl.
    if (!data) return {};
    return std::vector<uint8_t>(data->begin(), data->end());
}

}  // namespace vx::hid::sysfs
