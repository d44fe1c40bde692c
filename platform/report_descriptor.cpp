/*
 * Turns the item stream of a HID report descriptor into DeviceCaps in one forward pass. Global
 * items stay in force until changed and can be saved and restored on a stack, while local items
 * gather until the next main item uses and clears them. Input, output and feature items add to bit
 * totals per report and may add a capability; the totals become byte lengths at the end. A
 * malformed item ends the walk: what was gathered so far is returned with valid false.
 */
#include "platform/report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>

namespace vx::hid {
namespace {

constexpr int kMaxPushDepth = 16;
constexpr int kMaxCollectionDepth = 64;
// Limit on value and button capabilities together. Past it, items still count towards the report
// lengths.
constexpr size_t kMaxCaps = 4096;
constexpr size_t kMaxUsagesPerItem = 256;
// A report of more than 8 KiB is not something a HID device sends; larger
// claims are capped so the lengths stay meaningful and cannot overflow.
constexpr uint64_t kMaxReportBits = 8192ull * 8;

// The state that a push item saves and a pop item restores, copied as a whole. A new global field
// added here is covered by both.
struct Globals {
    uint32_t usagePage = 0;
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportId = 0;
    uint32_t reportCount = 0;
};

uint32_t readUnsigned(const uint8_t* p, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Sign-extends from the item's own width: the single byte 0xFF gives -1, while the two bytes FF 00
// give 255. An item without data gives 0.
int64_t readSigned(const uint8_t* p, int size) {
    uint32_t v = readUnsigned(p, size);
    switch (size) {
    case 1: return int8_t(v);
    case 2: return int16_t(v);
    case 4: return int32_t(v);
    default: return 0;
    }
}

}  // namespace

DeviceCaps parseReportDescriptor(const uint8_t* data, size_t len) {
    DeviceCaps caps;
    if (!data || len == 0) return caps;

    Globals g;
    std::array<Globals, kMaxPushDepth> stack{};
    int stackDepth = 0;
    int collectionDepth = 0;
    bool haveTop = false;

    // Local items, reset after every main item.
    std::vector<uint32_t> usages;
    uint32_t usageMin = 0, usageMax = 0;
    bool haveMin = false, haveMax = false;

    // Bits per (type, report id).
    std::map<std::pair<int, uint32_t>, uint64_t> bits;
    bool ok = true;

    // Must run after each main item, or the usages of one field would leak into the next.
    auto resetLocals = [&] {
        usages.clear();
        haveMin = haveMax = false;
        usageMin = usageMax = 0;
    };
    auto fullUsage = [&](uint32_t u, int size) -> uint32_t {
        // A 4-byte usage carries its own page in the high 16 bits.
        return size == 4 ? u : ((g.usagePage & 0xFFFF) << 16) | (u & 0xFFFF);
    };

    size_t i = 0;
    while (i < len) {
        uint8_t prefix = data[i];
        if (prefix == 0xFE) {  // long item: skip it
            // A long item is the prefix, a size byte, a tag byte and then the data, so both header
            // bytes must be present. With a size byte of 4 the walk moves on 7 bytes.
            if (i + 2 >= len) { ok = false; break; }
            size_t dataSize = data[i + 1];
            if (i + 3 + dataSize > len) { ok = false; break; }
            i += 3 + dataSize;
            continue;
        }
        // A short item's prefix packs size (2 bits), type (2 bits) and tag (4 bits). For example
        // 0x75 is size 1, type 1, tag 7: a global report size held in one byte. Size code 3 means
        // four data bytes.
        int size = prefix & 3;
        if (size == 3) size = 4;
        int type = (prefix >> 2) & 3;
        int tag = prefix >> 4;
        // Checked before the data is read, so a truncated last item is never read past the end of
        // the buffer.
        if (i + 1 + size > len) { ok = false; break; }
        const uint8_t* p = data + i + 1;
        uint32_t u = readUnsigned(p, size);
        i += 1 + size;

        if (type == 1) {  // global
            switch (tag) {
            case 0: g.usagePage = u; break;
            case 1: g.logicalMin = readSigned(p, size); break;
            case 2: g.logicalMax = readSigned(p, size); break;
            case 7: g.reportSize = u; break;
            case 8: g.reportId = u; break;
            case 9: g.reportCount = u; break;
            case 10:
                // This break leaves only the switch; the test of ok after the switch ends the
                // walk.
                if (stackDepth >= kMaxPushDepth) { ok = false; break; }
                stack[stackDepth++] = g;
                break;
            case 11:
                if (stackDepth == 0) { ok = false; break; }
                g = stack[--stackDepth];
                break;
            default: break;
            }
            if (!ok) break;
        } else if (type == 2) {  // local
            switch (tag) {
            case 0:
                if (usages.size() < kMaxUsagesPerItem) usages.push_back(fullUsage(u, size));
                break;
            case 1: usageMin = fullUsage(u, size); haveMin = true; break;
            case 2: usageMax = fullUsage(u, size); haveMax = true; break;
            default: break;
            }
        } else if (type == 0) {  // main
            switch (tag) {
            case 10: {  // collection
                if (collectionDepth >= kMaxCollectionDepth) { ok = false; break; }
                // Only the first collection opened at depth 0 names the device. Its usage is the
                // first one listed, else the usage minimum, else 0.
                if (collectionDepth == 0 && !haveTop) {
                    uint32_t usage = !usages.empty() ? usages.front() : (haveMin ? usageMin : 0);
                    caps.usagePage = uint16_t(usage >> 16);
                    caps.usage = uint16_t(usage & 0xFFFF);
                    haveTop = true;
                }
                ++collectionDepth;
                resetLocals();
                break;
            }
            case 12:  // end collection
                if (collectionDepth == 0) { ok = false; break; }
                --collectionDepth;
                resetLocals();
                break;
            case 8: case 9: case 11: {  // input, output, feature
                ReportType rt = tag == 8 ? ReportType::Input
                              : tag == 9 ? ReportType::Output : ReportType::Feature;
                // Report ids are one byte; a larger one would be cut to a different id by the
                // uint8_t casts below.
                if (g.reportId > 255) { ok = false; break; }
                // Widened first, because the product of two 32-bit values can exceed 32 bits but
                // always fits in 64. The item is then capped before it is added, so the sum cannot
                // wrap either.
                uint64_t itemBits = uint64_t(g.reportSize) * uint64_t(g.reportCount);
                auto& b = bits[{int(rt), g.reportId}];
                b = std::min<uint64_t>(b + std::min<uint64_t>(itemBits, kMaxReportBits), kMaxReportBits);

                // Bit 0 marks constant data, usually padding: it has been counted in the length
                // above but gives no capability. Bit 1 marks a variable field, as opposed to an
                // array.
                bool constant = u & 1;
                bool variable = u & 2;
                if (!constant && g.reportCount > 0 && g.reportSize > 0 &&
                    caps.valueCaps.size() + caps.buttonCaps.size() < kMaxCaps) {
                    uint32_t first = !usages.empty() ? usages.front() : (haveMin ? usageMin : 0);
                    // Arrays and one-bit fields become buttons; wider variable fields become
                    // values. Eight one-bit fields with usages 1 to 8 give one ButtonCap with that
                    // range, not eight.
                    if (!variable || g.reportSize == 1) {
                        ButtonCap bc;
                        bc.type = rt;
                        bc.reportId = uint8_t(g.reportId);
                        bc.usagePage = uint16_t(first >> 16);
                        bc.usageMin = uint16_t(first & 0xFFFF);
                        uint32_t last = haveMax ? usageMax : (!usages.empty() ? usages.back() : first);
                        bc.usageMax = uint16_t(last & 0xFFFF);
                        caps.buttonCaps.push_back(bc);
                    } else {
                        ValueCap vc;
                        vc.type = rt;
                        vc.reportId = uint8_t(g.reportId);
                        vc.usagePage = uint16_t(first >> 16);
                        vc.usage = uint16_t(first & 0xFFFF);
                        // Capped rather than just cast: 0x10000 would otherwise turn into 0.
                        vc.bitSize = uint16_t(std::min<uint32_t>(g.reportSize, 0xFFFF));
                        vc.reportCount = uint16_t(std::min<uint32_t>(g.reportCount, 0xFFFF));
                        caps.valueCaps.push_back(vc);
                    }
                }
                resetLocals();
                break;
            }
            default:
                resetLocals();
                break;
            }
            if (!ok) break;
        }
    }

    // The longest report of the type, rounded up to bytes, plus one byte for the report id, which
    // is counted even when the descriptor declares none. 12 bits give 2 + 1 = 3 bytes. A type
    // without data bits gives 0. The cap on bits keeps the result at 8193 or less, so it fits
    // uint16_t.
    auto lengthOf = [&](ReportType rt) -> uint16_t {
        uint64_t maxBits = 0;
        for (const auto& [key, b] : bits)
            if (key.first == int(rt)) maxBits = std::max(maxBits, b);
        if (maxBits == 0) return 0;
        return uint16_t((maxBits + 7) / 8 + 1);
    };
    caps.inputReportLength = lengthOf(ReportType::Input);
    caps.outputReportLength = lengthOf(ReportType::Output);
    caps.featureReportLength = lengthOf(ReportType::Feature);
    caps.valid = ok && haveTop;
    return caps;
}

}  // namespace vx::hid
