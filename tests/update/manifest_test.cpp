// The manifest parser: a valid manifest reads back as written; every fault
// refuses the whole manifest with a reason that names it.
#include "tests/update/update_test_support.h"
#include "update/manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace vx::update {
namespace {

using test::keyboardFirmwareName;
using test::mouseFirmwareName;

// 64 lower-case hex digits, the form the parser demands; decoded they are 32 bytes of 0xAA.
const QString kSha(64, u'a');

// Both languages are needed: a manifest whose notes lack "de" is refused.
QJsonObject notes() {
    return QJsonObject{{"en", "Faster polling."}, {"de", "Schnellere Abfrage."}};
}

// The base that the edited fault cases start from. It has to be fully valid, otherwise a case
// could be refused for a reason other than its own edit. Some fields depend on each other: a
// package's file name repeats its name, version and architecture, and a firmware's file name
// repeats its version. Changing one side alone is a fault in itself.
QJsonObject validManifest() {
    QJsonObject package{{"package", "veltrax"},       {"version", "1.2.0"}, {"architecture", "amd64"},
                        {"file", "veltrax_1.2.0_amd64.deb"}, {"size", 123456}, {"sha256", kSha},
                        {"notes", notes()}};
    // The keyboard is firmware[0] and the mouse firmware[1]; the fault table addresses them by
    // these indexes. The version is text in hexadecimal, so "0230" belongs to the file name made
    // from 0x0230.
    QJsonObject keyboard{{"device", "D55"}, {"version", "0230"}, {"file", keyboardFirmwareName(0x0230)},
                         {"size", 190000}, {"sha256", kSha},   {"notes", notes()}};
    QJsonObject mouse{{"device", "R17"}, {"version", "0009"}, {"file", mouseFirmwareName(0x0009)},
                      {"size", 40000},   {"sha256", kSha},   {"notes", notes()}};
    return QJsonObject{{"format", 1},
                       {"channel", "stable"},
                       {"packages", QJsonArray{package}},
                       {"firmware", QJsonArray{keyboard, mouse}}};
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson();
}

// Edits entry `index` of list `list`.
void editEntry(QJsonObject& root, const char* list, int index, const std::function<void(QJsonObject&)>& edit) {
    // Qt's JSON types are values, so the array and the entry taken here are copies. The edited
    // entry must go back into the array and the array back into the root, or the edit would be
    // lost.
    QJsonArray a = root.value(QLatin1String(list)).toArray();
    QJsonObject e = a[index].toObject();
    edit(e);
    a[index] = e;
    root[QLatin1String(list)] = a;
}

class ManifestTest : public ::testing::Test {
protected:
    // Supplies the device models handed to the parser, which knows D55 and R17 from them.
    test::TestDevices devices_;
};

TEST_F(ManifestTest, ValidManifestReadsBackAsWritten) {
    const ManifestParse first = parseManifest(json(validManifest()), devices_.models(), Channel::Stable);
    // Asserted before the dereference below; on failure the parser's reason is printed.
    ASSERT_TRUE(first.manifest) << first.reason.toStdString();
    const Manifest& m = *first.manifest;
    ASSERT_EQ(m.packages.size(), 1u);
    EXPECT_EQ(m.packages[0].version, QStringLiteral("1.2.0"));
    ASSERT_EQ(m.firmware.size(), 2u);
    EXPECT_EQ(m.firmware[0].model, QStringLiteral("D55"));
    // The text "0230" is read as hexadecimal, giving 0x0230, which is 560 in decimal and not 230.
    EXPECT_EQ(m.firmware[0].version, 0x0230);
    EXPECT_EQ(m.firmware[1].file.size, 40000);
    EXPECT_EQ(m.firmware[1].file.sha256, QByteArray(32, char(0xAA)));
    EXPECT_EQ(m.firmware[1].file.notesIn(QStringLiteral("de")), QStringLiteral("Schnellere Abfrage."));
    // The notes have no Japanese text, so the lookup falls back to the English one.
    EXPECT_EQ(m.firmware[1].file.notesIn(QStringLiteral("ja")), QStringLiteral("Faster polling."));

    // Writes the parsed manifest out and parses it again. Comparing whole objects catches a field
    // that the writer drops or changes, without listing the fields here.
    const ManifestParse again = parseManifest(manifestToJson(m), devices_.models(), Channel::Stable);
    ASSERT_TRUE(again.manifest) << again.reason.toStdString();
    EXPECT_EQ(*again.manifest, m);
}

TEST_F(ManifestTest, FieldsItDoesNotKnowAreIgnored) {
    QJsonObject o = validManifest();
    // Extra fields are tried at the top level and inside an entry, since both must let a manifest
    // gain fields without being refused. A changed format number, by contrast, is refused in the
    // fault table.
    o["published"] = "2024-05-01";
    editEntry(o, "firmware", 0, [](QJsonObject& e) { e["minimumBootLoader"] = 3; });
    EXPECT_TRUE(parseManifest(json(o), devices_.models(), Channel::Stable).manifest);
}

// One broken manifest and the text its refusal must contain. The document is a function, so its
// JSON is built when the case runs and not when the table is set up. The name becomes part of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct FaultCase {
    const char* name;
    std::function<QByteArray()> document;
    const char* reason;  // part of the expected reason
};

// Lets GoogleTest print a case by its name; without it, a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.name; }

// Starts from a new valid manifest on each call, so no case sees another's edit.
QByteArray edited(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject o = validManifest();
    edit(o);
    return json(o);
}

// Capturing by reference is fine here because edited() runs the lambda before it returns.
QByteArray editedEntry(const char* list, int index, const std::function<void(QJsonObject&)>& edit) {
    return edited([&](QJsonObject& o) { editEntry(o, list, index, edit); });
}

class ManifestFault : public ::testing::TestWithParam<FaultCase> {
protected:
    test::TestDevices devices_;
};

TEST_P(ManifestFault, IsRefusedWithItsReason) {
    const FaultCase& c = GetParam();
    const ManifestParse r = parseManifest(c.document(), devices_.models(), Channel::Stable);
    // Both halves matter: no manifest may come back, not even a partial one, and the reason must
    // be the expected one. Without the second check a case would also pass when a different rule
    // refused it first.
    EXPECT_FALSE(r.manifest);
    // A substring match, so the wording around the expected part may change freely.
    EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reason))) << "reason: " << r.reason.toStdString();
}

// Cases go from the document as a whole to single fields, then to duplicates and package names.
// Most change one field, so the reason can be traced to it. The number 560 as a version equals
// 0x0230, the right value, and is still refused because a version must be text. A size of 1e15 is
// whole and positive and so reaches the upper limit of 1073741824 bytes. A new rule in the parser
// needs a row here.
const FaultCase kFaults[] = {
    {"not_json", [] { return QByteArray("{\"format\": 1,"); }, "not JSON"},
    {"not_an_object", [] { return QByteArray("[1, 2]"); }, "not a JSON object"},
    {"too_large", [] { return QByteArray(kMaxManifestSize + 1, ' '); }, "larger than"},
    {"format_missing", [] { return edited([](QJsonObject& o) { o.remove("format"); }); }, "\"format\" is missing"},
    {"format_text", [] { return edited([](QJsonObject& o) { o["format"] = "1"; }); }, "\"format\" is not a number"},
    {"format_newer", [] { return edited([](QJsonObject& o) { o["format"] = 2; }); }, "format 2 is not supported"},
    {"channel_missing", [] { return edited([](QJsonObject& o) { o.remove("channel"); }); }, "\"channel\" is missing"},
    {"channel_unknown", [] { return edited([](QJsonObject& o) { o["channel"] = "nightly"; }); }, "neither"},
    {"channel_other", [] { return edited([](QJsonObject& o) { o["channel"] = "beta"; }); },
     "for the beta channel, not for stable"},
    {"packages_missing", [] { return edited([](QJsonObject& o) { o.remove("packages"); }); },
     "\"packages\" is missing"},
    {"firmware_not_list", [] { return edited([](QJsonObject& o) { o["firmware"] = QJsonObject(); }); },
     "\"firmware\" is not a list"},
    {"too_many_entries",
     [] {
         return edited([](QJsonObject& o) {
             QJsonArray a;
             // The <= adds one entry more than the limit: 65 where 64 are allowed. All are copies
             // of the D55 entry, which would also break the rule of one firmware per device, so
             // the expected reason shows that the count is checked first.
             for (int i = 0; i <= kMaxEntries; ++i) a.append(o["firmware"].toArray()[0]);
             o["firmware"] = a;
         });
     },
     "more than 64 entries"},
    {"entry_not_object", [] { return edited([](QJsonObject& o) { o["firmware"] = QJsonArray{5}; }); },
     "firmware[0]: not an object"},
    {"device_missing", [] { return editedEntry("firmware", 1, [](QJsonObject& e) { e.remove("device"); }); },
     "firmware[1]: \"device\" is missing"},
    {"device_unknown", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["device"] = "X99"; }); },
     "unknown device \"X99\""},
    {"version_number", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["version"] = 560; }); },
     "\"version\" is not a string"},
    {"version_not_hex", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["version"] = "2.30"; }); },
     "not four hexadecimal digits"},
    {"version_differs_from_name",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["version"] = "0231"; }); },
     "differs from the file name's 0230"},
    {"file_missing", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e.remove("file"); }); },
     "\"file\" is missing"},
    {"file_with_folder",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["file"] = "fw/" + keyboardFirmwareName(0x0230); }); },
     "not a plain file name"},
    {"file_climbing",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["file"] = "../" + keyboardFirmwareName(0x0230); }); },
     "not a plain file name"},
    {"file_with_backslash",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["file"] = "a\\" + keyboardFirmwareName(0x0230); }); },
     "not a plain file name"},
    {"file_dot_dot", [] { return editedEntry("firmware", 1, [](QJsonObject& e) { e["file"] = "x..hex"; }); },
     "not a plain file name"},
    {"file_url", [] { return editedEntry("firmware", 1, [](QJsonObject& e) { e["file"] = "http://e.com/a.hex"; }); },
     "not a plain file name"},
    {"file_not_the_pattern", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["file"] = "update.hex"; }); },
     "is not a firmware file name of the D55"},
    {"file_of_the_other_device",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["file"] = mouseFirmwareName(0x0230); }); },
     "is not a firmware file name of the D55"},
    {"size_missing", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e.remove("size"); }); },
     "\"size\" is missing"},
    {"size_text", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["size"] = "190000"; }); },
     "\"size\" is not a number"},
    {"size_zero", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["size"] = 0; }); },
     "not a positive whole number"},
    {"size_negative", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["size"] = -5; }); },
     "not a positive whole number"},
    {"size_fraction", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["size"] = 1.5; }); },
     "not a positive whole number"},
    {"size_huge", [] { return editedEntry("packages", 0, [](QJsonObject& e) { e["size"] = 1e15; }); },
     "larger than 1073741824 bytes"},
    {"sha_missing", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e.remove("sha256"); }); },
     "\"sha256\" is missing"},
    {"sha_short", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["sha256"] = QString(63, u'a'); }); },
     "64 lower-case hexadecimal"},
    {"sha_not_hex", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["sha256"] = QString(64, u'g'); }); },
     "64 lower-case hexadecimal"},
    {"notes_missing", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e.remove("notes"); }); },
     "\"notes\" is missing"},
    {"notes_not_object", [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["notes"] = "text"; }); },
     "\"notes\" is not an object"},
    {"notes_without_german",
     [] { return editedEntry("firmware", 0, [](QJsonObject& e) { e["notes"] = QJsonObject{{"en", "x"}}; }); },
     "notes \"de\" are missing"},
    {"notes_not_text",
     [] {
         // "de" stays valid, so the refusal can only concern "en", which is a number here.
         return editedEntry("firmware", 0, [](QJsonObject& e) { e["notes"] = QJsonObject{{"en", 1}, {"de", "x"}}; });
     },
     "notes \"en\" is not a string"},
    {"notes_bad_language",
     [] {
         return editedEntry("firmware", 0, [](QJsonObject& e) {
             // Both required languages are present, which leaves the third key as the only fault.
             // Language keys are checked even though no lookup asks for this one.
             e["notes"] = QJsonObject{{"en", "x"}, {"de", "x"}, {"../etc", "x"}};
         });
     },
     "not a language code"},
    {"firmware_twice_for_a_device",
     [] {
         return edited([](QJsonObject& o) {
             QJsonArray a = o["firmware"].toArray();
             QJsonObject second = a[0].toObject();
             // Version and file name change together, so the second entry is valid by itself and
             // only the repeated device is wrong. Being newer than the first does not excuse it.
             second["version"] = "0231";
             second["file"] = keyboardFirmwareName(0x0231);
             a.append(second);
             o["firmware"] = a;
         });
     },
     "a second firmware for D55"},
    {"package_twice",
     [] {
         return edited([](QJsonObject& o) {
             QJsonArray a = o["packages"].toArray();
             QJsonObject second = a[0].toObject();
             // Again valid by itself. Packages are told apart by name and architecture, so a
             // second version of veltrax for amd64 counts as a duplicate.
             second["version"] = "1.3.0";
             second["file"] = "veltrax_1.3.0_amd64.deb";
             a.append(second);
             o["packages"] = a;
         });
     },
     "veltrax for amd64 is listed twice"},
    {"package_name_differs_from_file",
     [] { return editedEntry("packages", 0, [](QJsonObject& e) { e["version"] = "1.2.1"; }); },
     "differ from the file name"},
    {"package_not_a_deb",
     [] { return editedEntry("packages", 0, [](QJsonObject& e) { e["file"] = "veltrax_1.2.0_amd64.rpm"; }); },
     "not a package file name"},
    {"package_version_not_numeric",
     [] {
         return editedEntry("packages", 0, [](QJsonObject& e) {
             // The version and the file name agree, so the mismatch rule cannot be what refuses
             // this entry; the letters in the version are.
             e["version"] = "1.2.0beta";
             e["file"] = "veltrax_1.2.0beta_amd64.deb";
         });
     },
     "not a package file name"},
};

// Turns a row's name into the end of the test name, as in
// Update/ManifestFault.IsRefusedWithItsReason/size_zero, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Update, ManifestFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestNames, FileNameRule) {
    // Shows that dots, dashes, underscores, plus and tilde are allowed inside a name.
    for (const char* good : {"veltrax_1.2.0_amd64.deb", "Brisca-Halvard-Fennic-D55FW0-V2.30-0230-1234.hex", "a+b~c"})
        EXPECT_TRUE(isSafeFileName(QString::fromUtf8(good))) << good;
    // Covers the empty name, a leading dot or dash, both path separators, two dots in a row, a
    // space, a colon, a percent sign and a letter outside ASCII. "a%2fb" is refused as it stands,
    // without being decoded to a slash first.
    for (const char* bad : {"", ".hidden", "-rf", "a/b", "a\\b", "a..b", "a b", "a:b", "a%2fb", "ä.hex"})
        EXPECT_FALSE(isSafeFileName(QString::fromUtf8(bad))) << bad;
    // The letters are all allowed, so the length of 201 is what fails.
    EXPECT_FALSE(isSafeFileName(QString(201, u'a')));
}

TEST(ManifestNames, VersionsCompareAsNumbers) {
    // As text, "1.10.0" would sort before "1.9.0"; compared part by part, 10 is greater than 9.
    EXPECT_EQ(compareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.0")), 1);
    // A missing part counts as zero, so the two are equal.
    EXPECT_EQ(compareVersions(QStringLiteral("1.0"), QStringLiteral("1.0.0")), 0);
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.0-2"), QStringLiteral("1.0.0-1")), 1);
    // A version without a revision ranks below the same version with "-1".
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.0"), QStringLiteral("1.0.0-1")), -1);
    EXPECT_FALSE(compareVersions(QStringLiteral("1.0.x"), QStringLiteral("1.0.0")));
    // The high byte comes before the dot and the low byte after it, both in hexadecimal digits.
    // The high byte loses its leading zero and the low byte keeps two digits: 0x0220 gives "2.20",
    // 0x0007 gives "0.07".
    EXPECT_EQ(firmwareVersionText(0x0220), QStringLiteral("2.20"));
    EXPECT_EQ(firmwareVersionText(0x0007), QStringLiteral("0.07"));
    EXPECT_EQ(firmwareVersionText(0x1234), QStringLiteral("12.34"));
}

}  // namespace
}  // namespace vx::update
