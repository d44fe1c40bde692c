// The udev rule gives the logged-in user the suite's own products, each by
// vendor and product id, and nothing else of the two vendors (one of them is
// the mouse chip's maker, whose other products are none of ours).
#include "devices/keyboard/d55_model.h"
#include "devices/mouse/r17_model.h"
#include "firmware/boot_constants.h"
#include "mouseflash/boot_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace {

using Id = std::pair<unsigned, unsigned>;

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

TEST(UdevRules, EveryRuleNamesOneOfTheSuitesProducts) {
    std::set<Id> expected{
        {vx::devices::kR17Model.vendorId, vx::devices::kR17Model.productId},
        {vx::devices::kD55Model.vendorId, vx::devices::kD55Model.productId},
        {vx::mouseflash::kBootVendorId, vx::mouseflash::kBootProductId},
        {0x14A5, 0xB011},  // the mouse with the firmware mouseflash replaces
    };
    for (const auto& k : vx::firmware::kSupportedKeyboards) expected.insert({k.vendorId, k.productId});

    std::ifstream in(VX_UDEV_RULES);
    ASSERT_TRUE(in) << VX_UDEV_RULES;
    const std::regex vendor(R"(idVendor\}==\"([0-9a-f]{4})\")");
    const std::regex product(R"(idProduct\}==\"([0-9a-f]{4})\")");
    std::set<Id> hidraw, usb;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch v, p;
        ASSERT_TRUE(std::regex_search(line, v, vendor)) << line;
        ASSERT_TRUE(std::regex_search(line, p, product)) << "a rule without a product id: " << line;
        const Id id{unsigned(std::stoul(v[1], nullptr, 16)), unsigned(std::stoul(p[1], nullptr, 16))};
        EXPECT_TRUE(expected.count(id)) << "not one of the suite's products: " << line;
        (line.find("hidraw") != std::string::npos ? hidraw : usb).insert(id);
    }
    // Each product both as its HID interfaces and as its USB device node.
    for (const Id& id : expected) {
        EXPECT_TRUE(hidraw.count(id)) << hex4(id.first) << ":" << hex4(id.second) << " has no hidraw rule";
        EXPECT_TRUE(usb.count(id)) << hex4(id.first) << ":" << hex4(id.second) << " has no usb rule";
    }
}

}  // namespace
