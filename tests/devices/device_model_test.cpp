// Properties every model description must have, checked across all of them
// (a further model joins by one line in kModels): the carried firmware image
// passes the model's own file rules, identities and file names do not clash,
// ranges and counts are consistent.
#include "devices/device.h"
#include "devices/device_model.h"
#include "devices/keyboard/d55_model.h"
#include "devices/mouse/r17_model.h"
#include "firmware/data/fw_data.h"
#include "firmware/firmware_update.h"
#include "firmware/intel_hex.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vx::devices;

namespace {

// A description and the firmware image tools/fwimage makes for that model.
struct ModelCase {
    const char* name;
    const DeviceModel* model;
    const char* carriedHexName;
    const char* carriedHexText;
    uint16_t carriedVersion;
};

// gtest prints a case by its name.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }  // NOLINT(readability-identifier-naming)

const ModelCase kModels[] = {
    {"R17", &kR17Model, vx::fwdata::kMouseHexFileName, vx::fwdata::kMouseHexText, vx::fwdata::kMouseImageVersion},
    {"D55", &kD55Model, vx::fwdata::kKeyboardHexFileName, vx::fwdata::kKeyboardHexText,
     vx::fwdata::kKeyboardImageVersion},
};

class ModelDescription : public testing::TestWithParam<ModelCase> {
protected:
    const DeviceModel& model() const { return *GetParam().model; }
};

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

TEST_P(ModelDescription, FilePatternMatchesTheCarriedImageName) {
    // The dialog filter is the pattern with the extension of HEX files.
    const QString pattern = text(model().firmware.filePattern) + QStringLiteral(".hex");
    const QRegularExpression glob = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    ASSERT_TRUE(glob.isValid()) << pattern.toStdString();
    EXPECT_TRUE(glob.match(QString::fromUtf8(GetParam().carriedHexName)).hasMatch())
        << pattern.toStdString() << " vs " << GetParam().carriedHexName;
}

TEST_P(ModelDescription, CarriedImagePassesTheModelsFirmwareRules) {
    // The whole check the update runs: HEX reading, the name against the
    // model's format with the image's sum in it, then the update method's
    // own checks (the boot loader's name and the version for a download).
    const std::string hex = GetParam().carriedHexText;
    const std::vector<std::string> lines = vx::firmware::splitHexLines(hex.data(), hex.size());
    const auto check =
        vx::firmware::checkFirmwareFile(vx::firmware::firmwareRulesOf(model()), GetParam().carriedHexName, &lines);
    EXPECT_EQ(check.result, 0) << check.reason;
    EXPECT_EQ(check.version, GetParam().carriedVersion);
}

TEST_P(ModelDescription, CarriedVersionIsSupported) {
    const FirmwareDescription& fw = model().firmware;
    EXPECT_LE(fw.minVersion, fw.maxVersion);
    EXPECT_TRUE(fw.supports(GetParam().carriedVersion));
    EXPECT_FALSE(fw.supports(uint16_t(fw.minVersion - 1)));
    EXPECT_FALSE(fw.supports(uint16_t(fw.maxVersion + 1)));
}

TEST_P(ModelDescription, FirmwareUpdateIsDescribedWhole) {
    const FirmwareDescription& fw = model().firmware;
    ASSERT_TRUE(model().supportsFirmwareUpdate());
    EXPECT_FALSE(fw.fileCaption.empty());
    // A boot loader name exactly when the boot loader takes the download.
    // (The name itself is checked against the carried image above.)
    EXPECT_EQ(!fw.bootLoaderName.empty(), fw.updateMethod == FirmwareUpdateMethod::BootLoaderDownload);
}

TEST_P(ModelDescription, ReportsAndFilesAreWellFormed) {
    const DeviceModel& m = model();
    EXPECT_TRUE(m.hasHardware());
    EXPECT_NE(m.reportId, 0);
    EXPECT_NE(m.stampReportId, m.reportId);
    // A command report carries code, parameter, length and at least one byte.
    EXPECT_GE(m.reportLength, 6);
    EXPECT_EQ(m.inputDataSize() + 1, m.reportLength);
    EXPECT_FALSE(m.productName.empty());
    ASSERT_GE(m.profileFileExtension.size(), 2u);
    EXPECT_EQ(m.profileFileExtension.front(), '.');
    EXPECT_TRUE(m.configIni.ends_with(".ini"));
    EXPECT_TRUE(m.imageFile.ends_with(".bmp"));
    EXPECT_EQ(profileFileName(m, 2), "Default3" + std::string(m.profileFileExtension));
}

TEST_P(ModelDescription, CountsAndTablesAgree) {
    const DeviceModel& m = model();
    EXPECT_GT(m.counts.buttons, 0);
    // Every button takes an action on each layer.
    EXPECT_GE(m.counts.actions, m.counts.buttons);
    EXPECT_EQ(m.counts.actions % m.counts.buttons, 0);
    EXPECT_FALSE(m.pages.empty());
    EXPECT_LE(m.pages.size(), size_t(Device::kMaxPages));
    // A sensor with stages has a DPI table whose codes name one DPI each.
    EXPECT_EQ(m.counts.dpiStages > 0, !m.dpi.empty());
    for (size_t i = 1; i < m.dpi.codes.size(); ++i) EXPECT_LT(m.dpi.codes[i - 1], m.dpi.codes[i]) << i;
    if (!m.dpi.empty()) {
        EXPECT_GT(m.dpi.step, 0);
        EXPECT_GT(m.dpi.max(), m.dpi.min);
    }
    // The DPI and report-rate menu groups show only beside the mouse-button ones.
    if (m.buttonMenu.dpiActions || m.buttonMenu.reportRateActions) {
        EXPECT_TRUE(m.buttonMenu.mouseButtonActions);
    }
}

TEST_P(ModelDescription, TheDeviceObjectReadsItsDescription) {
    DeviceHost host;
    host.configFolder = "/config/";
    Device d(host, model());
    EXPECT_FALSE(d.isVirtual());
    EXPECT_EQ(d.profileFilePath(0), "/config/Default1" + std::string(model().profileFileExtension));
    ASSERT_EQ(d.pageTable().size(), model().pages.size());
    for (size_t i = 0; i < model().pages.size(); ++i) EXPECT_EQ(d.pageTabText(int(i)), model().pages[i].tabText);
}

INSTANTIATE_TEST_SUITE_P(AllModels, ModelDescription, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

TEST(ModelDescriptions, IdentitiesAndFilesDoNotClash) {
    std::set<std::pair<uint16_t, uint16_t>> ids;
    std::set<DeviceKind> kinds;
    std::set<std::u16string_view> names;
    std::set<std::string_view> extensions, inis, patterns, images;
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.name);
        const DeviceModel& m = *c.model;
        EXPECT_TRUE(ids.insert({m.vendorId, m.productId}).second);
        EXPECT_TRUE(kinds.insert(m.kind).second);
        EXPECT_TRUE(names.insert(m.productName).second);
        EXPECT_TRUE(extensions.insert(m.profileFileExtension).second);
        EXPECT_TRUE(inis.insert(m.configIni).second);
        EXPECT_TRUE(patterns.insert(m.firmware.filePattern).second);
        EXPECT_TRUE(images.insert(m.imageFile).second);
    }
}

TEST(ModelDescriptions, NoModelReadsAnotherModelsFirmware) {
    for (const ModelCase& own : kModels) {
        for (const ModelCase& other : kModels) {
            if (&own == &other) continue;
            SCOPED_TRACE(std::string(own.name) + " reading " + other.name + "'s image name");
            int version = -1, sum = -1;
            EXPECT_FALSE(parseFirmwareFileName(*own.model, other.carriedHexName, version, sum));
            const QRegularExpression glob = QRegularExpression::fromWildcard(
                text(own.model->firmware.filePattern) + QStringLiteral(".hex"), Qt::CaseInsensitive);
            EXPECT_FALSE(glob.match(QString::fromUtf8(other.carriedHexName)).hasMatch());
        }
    }
}

TEST(ModelDescriptions, KindsAreSingleBitsOfTheMask) {
    // The lighting record stores the kinds that take part as a mask.
    for (const ModelCase& c : kModels) {
        const uint32_t bit = DeviceKinds(c.model->kind).toInt();
        EXPECT_NE(bit, 0u) << c.name;
        EXPECT_EQ(bit & (bit - 1), 0u) << c.name;
    }
}

}  // namespace
