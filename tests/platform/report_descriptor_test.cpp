/*
 * Runs parseReportDescriptor over whole descriptors and checks the capabilities it returns. The
 * well-formed ones pin down the top-level usage, the report lengths and the split of fields into
 * buttons and values. The others are cut short, unbalanced or extreme, and must end in an invalid
 * result or a bounded length. Report lengths include one byte for the report id, even when the
 * descriptor declares no ids.
 */
#include "platform/report_descriptor.h"

#include <gtest/gtest.h>

using namespace vx::hid;

namespace {

// Standard boot keyboard (HID 1.11 appendix B.1).
const uint8_t kBootKeyboard[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00,
    0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01,
    0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01,
    0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07,
    0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// Three-button wheel mouse.
const uint8_t kMouse[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
    0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81,
    0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};

// Vendor collection (page 0xFF32, usage 0xFF32) with report id 4: 63-byte
// input and output reports, plus a 4-byte feature report 63.
const uint8_t kVendor[] = {
    0x06, 0x32, 0xFF, 0x0A, 0x32, 0xFF, 0xA1, 0x01,
    0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02,
    0x09, 0x02, 0x95, 0x3F, 0x91, 0x02,
    0x85, 0x3F, 0x09, 0x03, 0x95, 0x04, 0xB1, 0x02,
    0xC0};

}  // namespace

TEST(ReportDescriptor, BootKeyboard) {
    DeviceCaps c = parseReportDescriptor(kBootKeyboard, sizeof kBootKeyboard);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.usagePage, 0x01);
    EXPECT_EQ(c.usage, 0x06);
    // 8 modifier bits, 8 padding bits and 6 keys of 8 bits make 64 bits, which is 8 bytes.
    EXPECT_EQ(c.inputReportLength, 9);   // 8 bytes + report id byte
    EXPECT_EQ(c.outputReportLength, 2);  // LED byte + report id byte
    // A report type without any field has length 0, not 1 for a lone id byte.
    EXPECT_EQ(c.featureReportLength, 0);
    // Modifiers and LEDs are 1-bit variables, the key array is an array:
    // all buttons, no values.
    EXPECT_TRUE(c.valueCaps.empty());
    // Modifiers, LEDs and the key array. The two constant items are padding: they add to the
    // report lengths but give no capability.
    EXPECT_EQ(c.buttonCaps.size(), 3u);
}

TEST(ReportDescriptor, MouseAxesAreValues) {
    DeviceCaps c = parseReportDescriptor(kMouse, sizeof kMouse);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.usagePage, 0x01);
    // The outer collection's usage; the nested collection with usage 0x01 does not replace it.
    EXPECT_EQ(c.usage, 0x02);
    // 3 button bits, 5 padding bits and 3 axes of 8 bits make 4 bytes, plus the id byte.
    EXPECT_EQ(c.inputReportLength, 5);
    ASSERT_EQ(c.valueCaps.size(), 1u);
    // The three axes come from one input item, so they form one entry that carries the first
    // usage, 0x30, and a count of 3.
    EXPECT_EQ(c.valueCaps[0].usage, 0x30);
    EXPECT_EQ(c.valueCaps[0].reportCount, 3);
    ASSERT_EQ(c.buttonCaps.size(), 1u);
    EXPECT_EQ(c.buttonCaps[0].usageMin, 1);
    EXPECT_EQ(c.buttonCaps[0].usageMax, 3);
}

TEST(ReportDescriptor, VendorCollectionWithReportIds) {
    DeviceCaps c = parseReportDescriptor(kVendor, sizeof kVendor);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.usagePage, 0xFF32);
    EXPECT_EQ(c.usage, 0xFF32);
    EXPECT_EQ(c.inputReportLength, 64);
    EXPECT_EQ(c.outputReportLength, 64);
    // 4 data bytes plus the id byte. The 8-bit report size is set once, before the input item, and
    // stays in force for the output and feature items.
    EXPECT_EQ(c.featureReportLength, 5);
    ASSERT_EQ(c.valueCaps.size(), 3u);
    EXPECT_EQ(c.valueCaps[0].type, ReportType::Input);
    EXPECT_EQ(c.valueCaps[0].reportId, 4);
    EXPECT_EQ(c.valueCaps[1].type, ReportType::Output);
    EXPECT_EQ(c.valueCaps[1].reportId, 4);
    EXPECT_EQ(c.valueCaps[2].type, ReportType::Feature);
    // The feature item follows a second report id item, so it gets 63, while the two items before
    // it keep 4.
    EXPECT_EQ(c.valueCaps[2].reportId, 0x3F);
}

// Each case breaks one rule: 05 lacks its data byte, the long item declares 16 data bytes but has
// one, C0 closes a collection that was never opened, and B4 pops an empty stack. The empty
// descriptor is refused as well, and its data pointer may be null.
TEST(ReportDescriptor, BrokenInputGivesNoCapabilities) {
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"truncated item", {0x05}},
        {"truncated long item", {0xFE, 0x10, 0x00, 0x01}},
        {"end without collection", {0xC0}},
        {"pop without push", {0xB4}},
    };
    for (const auto& k : cases) {
        DeviceCaps c = parseReportDescriptor(k.bytes.data(), k.bytes.size());
        EXPECT_FALSE(c.valid) << k.name;
        EXPECT_TRUE(c.valueCaps.empty()) << k.name;
    }
}

TEST(ReportDescriptor, DeepNestingAndHugeSizesAreBounded) {
    std::vector<uint8_t> deep = {0x05, 0x01, 0x09, 0x02};
    // Each pair opens another collection inside the last one, 1000 levels deep.
    for (int i = 0; i < 1000; ++i) { deep.push_back(0xA1); deep.push_back(0x00); }
    DeviceCaps c = parseReportDescriptor(deep.data(), deep.size());
    EXPECT_FALSE(c.valid);

    // Report size 0xFFFFFFFF times count 0xFFFFFFFF must not overflow.
    const uint8_t huge[] = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x77, 0xFF, 0xFF, 0xFF,
                            0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0xC0};
    c = parseReportDescriptor(huge, sizeof huge);
    // Huge sizes alone do not make the descriptor invalid; the length is limited instead.
    EXPECT_TRUE(c.valid);
    // More than the id byte alone, so the oversized field still counts.
    EXPECT_GT(c.inputReportLength, 1);
    // 8192 data bytes plus the id byte.
    EXPECT_LE(c.inputReportLength, 8193);

    // Too many pushes.
    std::vector<uint8_t> pushes = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01};
    for (int i = 0; i < 100; ++i) pushes.push_back(0xA4);
    // Closes the collection, so that the unmatched pushes are what remains to be refused.
    pushes.push_back(0xC0);
    c = parseReportDescriptor(pushes.data(), pushes.size());
    EXPECT_FALSE(c.valid);
}
