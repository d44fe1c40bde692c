// The five profile slots and their files: loading with repair, saving,
// export and import, the slot-file protection, the ini file.
#include "devices/ini.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/profile_storage.h"
#include "tests/support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace vx::devices;
using vx::test::exists;
using vx::test::rawBytes;
using vx::test::readAll;
using vx::test::refSum;
using vx::test::writeAll;

namespace {

// Drives the profile storage of the mouse and keyboard models against real files in a temporary
// folder. The record in memory and the slot file on disk are separate copies: loading fills the
// first from the second, replacing a bad file with defaults, and saving or exporting goes the
// other way after renewing the checksum. The tests change one side and then compare raw bytes or
// decoded values. Mouse records are 43407 bytes summed from 0xC4B8, keyboard records 13449 bytes
// summed from 0xC4BB, with the sum in the last two bytes. Both models share the folder and differ
// by file extension.
class ProfileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // The config subfolder is named here, not created. Tests that put files there by hand call
        // mkpath first, while loadProfiles has to create it itself. The trailing slash matters
        // because file names are simply appended.
        folder_ = tmp_.path().toStdString() + "/config/";
    }
    std::string path(const std::string& name) const { return folder_ + name; }

    // A valid file of `size` bytes: random contents, a name, the checksum.
    std::vector<uint8_t> customFile(size_t size, uint16_t seed, const std::u16string& name, unsigned rnd) {
        std::mt19937 gen(rnd);
        std::vector<uint8_t> v(size);
        for (auto& b : v) b = uint8_t(gen());
        // The name sits at the very start of the record and is covered by the checksum, so it has
        // to be written before the sum is taken.
        setText16(v.data(), kProfileNameUnits, name);
        // The sum covers everything except its own two bytes: for 43407 bytes it runs over the
        // first 43405 and is stored low byte first at 43405.
        putLe16(v.data() + size - 2, refSum(seed, v.data(), size - 2));
        return v;
    }
    void writeCustomMouseSlots() {
        QDir().mkpath(QString::fromStdString(folder_));
        for (int s = 0; s < 5; ++s)
            ASSERT_TRUE(writeAll(path("Default" + std::to_string(s + 1) + ".R17"),
                                 customFile(43407, 0xC4B8, u"Mine" + std::u16string(1, char16_t('1' + s)), s)));
    }

    // googletest builds a new fixture object for each test, and QTemporaryDir removes its folder
    // with the files in it when that object goes.
    QTemporaryDir tmp_;
    std::string folder_;
};

TEST_F(ProfileStorageTest, SlotFileNamesAndDefaultsOfBothModels) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    KeyboardProfiles keyboard(keyboardProfileFormat(), folder_);
    EXPECT_EQ(mouse.storage().slotFileName(2), folder_ + "Default3.R17");
    EXPECT_EQ(keyboard.storage().slotFileName(4), folder_ + "Default5.D55");
    EXPECT_EQ(mouse.storage().iniFileName(), folder_ + "config_R17.ini");
    EXPECT_EQ(keyboard.storage().iniFileName(), folder_ + "config_D55.ini");

    // The storage's defaults are the model's, name and checksum included.
    mouse.storage().buildDefaultProfile(-1);
    keyboard.storage().buildDefaultProfile(-1);
    for (int s = 0; s < 5; ++s) {
        auto m = std::make_unique<MouseProfile>();
        buildDefaultMouseProfile(*m, s);
        EXPECT_EQ(rawBytes(mouse[s]), rawBytes(*m)) << s;
        auto k = std::make_unique<KeyboardProfile>();
        buildDefaultKeyboardProfile(*k, s);
        EXPECT_EQ(rawBytes(keyboard[s]), rawBytes(*k)) << s;
        EXPECT_EQ(mouse.storage().profileName(s), u"PROFILE" + std::u16string(1, char16_t('1' + s)));
        EXPECT_TRUE(mouse.storage().checksumValid(s));
        EXPECT_TRUE(keyboard.storage().checksumValid(s));
    }
}

TEST_F(ProfileStorageTest, MissingFilesAreCreatedWithDefaults) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    // The result has one bit for each slot that was replaced by defaults: 0x1F is bits 0 to 4,
    // since all five files are absent.
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 0x1Fu);
    for (int s = 0; s < 5; ++s) {
        auto m = std::make_unique<MouseProfile>();
        buildDefaultMouseProfile(*m, s);
        EXPECT_EQ(readAll(mouse.storage().slotFileName(s)), rawBytes(*m)) << s;
    }
    // Loaded again, nothing is repaired and nothing changes.
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 0u);
}

TEST_F(ProfileStorageTest, DamagedSlotFileIsReplacedByDefaultsAndOthersKept) {
    // Each row spoils the file of slot index 2; a null apply means the file is removed instead. An
    // extra zero byte leaves the sum at 43405 correct, so that row needs a check of the size. The
    // flipped byte leaves the size at 43407, so that row needs the checksum.
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"missing", nullptr},
        {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
        {"one byte short", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"one byte too long", [](std::vector<uint8_t>& v) { v.push_back(0); }},  // checksum still right
        {"checksum off by one", [](std::vector<uint8_t>& v) { v[43405]++; }},
        {"flipped byte", [](std::vector<uint8_t>& v) { v[20000] ^= 0x10; }},
        {"twice as long", [](std::vector<uint8_t>& v) { v.insert(v.end(), v.begin(), v.end()); }},
    };
    for (const Damage& d : damages) {
        // All five files are rewritten for every row, so the repair made in the previous row can
        // neither hide nor cause a result in this one.
        writeCustomMouseSlots();
        const std::string slot2 = path("Default3.R17");
        const std::vector<uint8_t> slot1Before = readAll(path("Default2.R17"));
        if (d.apply) {
            std::vector<uint8_t> v = readAll(slot2);
            d.apply(v);
            ASSERT_TRUE(writeAll(slot2, v));
        } else {
            QFile::remove(QString::fromStdString(slot2));
        }
        MouseProfiles mouse(mouseProfileFormat(), folder_);
        EXPECT_EQ(mouse.storage().loadProfiles(-1), 1u << 2) << d.what;
        auto def = std::make_unique<MouseProfile>();
        buildDefaultMouseProfile(*def, 2);
        EXPECT_EQ(rawBytes(mouse[2]), rawBytes(*def)) << d.what;
        EXPECT_EQ(readAll(slot2), rawBytes(*def)) << d.what;
        EXPECT_EQ(mouse.storage().profileName(1), u"Mine2") << d.what;
        EXPECT_EQ(readAll(path("Default2.R17")), slot1Before) << d.what;
    }
}

TEST_F(ProfileStorageTest, LoadingOneSlotLeavesTheOthersInMemory) {
    writeCustomMouseSlots();
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    mouse.storage().loadProfiles(-1);
    mouse[0].name.set(u"edited");
    mouse[3].name.set(u"edited too");
    // An argument of 3 reads index 3 alone, Default4.R17. The result is 0 because that file is
    // valid, yet the edit made to that record in memory is discarded.
    EXPECT_EQ(mouse.storage().loadProfiles(3), 0u);
    EXPECT_EQ(mouse.storage().profileName(3), u"Mine4");
    EXPECT_EQ(mouse.storage().profileName(0), u"edited");
}

TEST_F(ProfileStorageTest, ReadingThenWritingGivesTheSameBytes) {
    QDir().mkpath(QString::fromStdString(folder_));
    std::vector<std::vector<uint8_t>> mouseFiles, keyboardFiles;
    for (int s = 0; s < 5; ++s) {
        // The contents are random apart from the name and the checksum, so a load or save that
        // tidied up some field would very likely show as a byte difference.
        mouseFiles.push_back(customFile(43407, 0xC4B8, u"M", 100 + s));
        keyboardFiles.push_back(customFile(13449, 0xC4BB, u"K", 200 + s));
        ASSERT_TRUE(writeAll(path("Default" + std::to_string(s + 1) + ".R17"), mouseFiles.back()));
        ASSERT_TRUE(writeAll(path("Default" + std::to_string(s + 1) + ".D55"), keyboardFiles.back()));
    }
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    KeyboardProfiles keyboard(keyboardProfileFormat(), folder_);
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 0u);
    EXPECT_EQ(keyboard.storage().loadProfiles(-1), 0u);
    // With one file of each model gone, the save must create files as well as overwrite them, and
    // only the records in memory can supply the lost bytes.
    QFile::remove(QString::fromStdString(path("Default4.R17")));
    QFile::remove(QString::fromStdString(path("Default2.D55")));
    EXPECT_TRUE(mouse.storage().saveProfiles(-1));
    EXPECT_TRUE(keyboard.storage().saveProfiles(-1));
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(readAll(mouse.storage().slotFileName(s)), mouseFiles[size_t(s)]) << s;
        EXPECT_EQ(readAll(keyboard.storage().slotFileName(s)), keyboardFiles[size_t(s)]) << s;
    }
    // Only the ten slot files: no temporary file is left behind.
    QStringList names = QDir(QString::fromStdString(folder_)).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), 10) << names.join(' ').toStdString();
}

TEST_F(ProfileStorageTest, SaveRecomputesTheFileChecksum) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    mouse.storage().loadProfiles(-1);
    mouse[1].program.set(u"/usr/bin/game");
    // checksumValid looks at the record in memory, so a direct edit makes it false until the sum
    // is renewed.
    EXPECT_FALSE(mouse.storage().checksumValid(1));
    mouse.storage().saveProfiles(1);
    std::vector<uint8_t> v = readAll(mouse.storage().slotFileName(1));
    ASSERT_EQ(v.size(), 43407u);
    EXPECT_EQ(getLe16(v.data() + 43405), refSum(0xC4B8, v.data(), 43405));
    // The separate copy of the program path is up to date after the save, without a call to
    // refreshProgramPaths here.
    EXPECT_EQ(mouse.storage().programPathText(1), u"/usr/bin/game");
}

TEST_F(ProfileStorageTest, ExportAndImport) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    mouse.storage().loadProfiles(-1);
    mouse[1].name.set(u"Exported");
    mouse[1].program.set(u"/opt/app");
    const std::string out = tmp_.path().toStdString() + "/out.R17";
    ASSERT_TRUE(mouse.storage().exportProfileRecord(1, out));
    std::vector<uint8_t> exported = readAll(out);
    // The edits above left the sum stale. Equality with the record, together with the right sum
    // below, means that export renewed the checksum in memory and not just in the file.
    EXPECT_EQ(exported, rawBytes(mouse[1]));
    EXPECT_EQ(getLe16(exported.data() + 43405), refSum(0xC4B8, exported.data(), 43405));

    // Refused imports change nothing.
    const std::vector<uint8_t> slot3 = rawBytes(mouse[3]);
    // Each row starts from the good export and breaks it in one way. The keyboard row cuts it to
    // 13449 bytes, the length of a keyboard record, which no mouse slot may accept.
    struct Bad {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } bad[] = {
        {"checksum off by one", [](std::vector<uint8_t>& v) { v[43405]++; }},
        {"one byte short", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"one byte too long", [](std::vector<uint8_t>& v) { v.push_back(0); }},
        {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
        {"a keyboard file", [](std::vector<uint8_t>& v) { v.resize(13449); }},
    };
    const std::string badPath = tmp_.path().toStdString() + "/bad.R17";
    for (const Bad& b : bad) {
        std::vector<uint8_t> v = exported;
        b.apply(v);
        ASSERT_TRUE(writeAll(badPath, v));
        EXPECT_FALSE(mouse.storage().importProfileRecord(3, badPath)) << b.what;
        EXPECT_EQ(rawBytes(mouse[3]), slot3) << b.what;
    }
    EXPECT_FALSE(mouse.storage().importProfileRecord(3, tmp_.path().toStdString() + "/none.R17"));

    ASSERT_TRUE(mouse.storage().importProfileRecord(3, out));
    EXPECT_EQ(rawBytes(mouse[3]), exported);
    EXPECT_EQ(mouse.storage().programPathText(3), u"/opt/app");
    // The slot file itself is written at the next save only.
    EXPECT_NE(readAll(mouse.storage().slotFileName(3)), exported);
}

TEST_F(ProfileStorageTest, SlotFilesAreNotFreeHoweverSpelled) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    KeyboardProfiles keyboard(keyboardProfileFormat(), folder_);
    mouse.storage().loadProfiles(-1);
    keyboard.storage().loadProfiles(-1);
    namespace fs = std::filesystem;
    const std::string root = tmp_.path().toStdString();
    fs::create_symlink(folder_ + "Default3.R17", root + "/link.R17");
    fs::create_symlink(folder_, root + "/linkdir");
    // A hard link is a second name for the same file and has no target path to resolve. Cleaning
    // up the path cannot reveal it; the files themselves have to be compared, as by device and
    // inode.
    fs::create_hard_link(folder_ + "Default2.R17", root + "/hard.R17");
    ASSERT_TRUE(writeAll(root + "/other.R17", {1, 2, 3}));

    // Each storage guards its own five slot files: Default3.D55 is free for the mouse but not for
    // the keyboard, and Default6.R17 is free for both because the slot numbers end at 5. A name
    // that does not exist yet, such as new.R17, is free too.
    struct Case {
        std::string path;
        bool freeForMouse;
        bool freeForKeyboard;
    } cases[] = {
        {folder_ + "Default3.R17", false, true},
        {folder_ + "./Default3.R17", false, true},
        {folder_ + "/Default3.R17", false, true},
        {root + "/config/../config/Default3.R17", false, true},
        {root + "/link.R17", false, true},
        {root + "/linkdir/Default5.R17", false, true},
        {root + "/hard.R17", false, true},
        {folder_ + "Default3.D55", true, false},
        {folder_ + "Default6.R17", true, true},
        {folder_ + "Default3.R17.bak", true, true},
        {root + "/other.R17", true, true},
        {root + "/new.R17", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mouse.storage().isFreeProfileFileName(c.path), c.freeForMouse) << c.path;
        EXPECT_EQ(keyboard.storage().isFreeProfileFileName(c.path), c.freeForKeyboard) << c.path;
    }

    // A relative spelling from inside the folder.
    const QString cwd = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back below. The EXPECT
    // checks in between do not leave the test on failure, so that step is still reached.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder_)));
    EXPECT_FALSE(mouse.storage().isFreeProfileFileName("Default1.R17"));
    EXPECT_FALSE(mouse.storage().isFreeProfileFileName("./Default1.R17"));
    EXPECT_TRUE(mouse.storage().isFreeProfileFileName("Default1.R17x"));
    QDir::setCurrent(cwd);
}

TEST_F(ProfileStorageTest, ActiveProfileInTheIni) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    QDir().mkpath(QString::fromStdString(folder_));
    const std::string ini = mouse.storage().iniFileName();
    // A missing ini file is not created by reading.
    EXPECT_EQ(mouse.storage().readActiveProfile(), 0);
    EXPECT_FALSE(exists(ini));

    // Section and key are matched without regard to case, and spaces around the equals sign are
    // allowed. Text that is not a number reads as 0, and so do numbers outside the slot indices,
    // such as 7 and -1; 4 is the last slot and is accepted.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"[Setting]\nActiveProfile=3\n", 3},
        {"[setting]\nactiveprofile = 4\n", 4},
        {"[Setting]\nActiveProfile=abc\n", 0},
        {"[Setting]\nActiveProfile=7\n", 0},
        {"[Setting]\nActiveProfile=-1\n", 0},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        ASSERT_TRUE(writeAll(ini, std::vector<uint8_t>(t.begin(), t.end())));
        EXPECT_EQ(mouse.storage().readActiveProfile(), c.expected) << c.text;
    }
    // Without the key, the first read adds it with 0.
    std::string other = "[Other]\nX=1\n";
    ASSERT_TRUE(writeAll(ini, std::vector<uint8_t>(other.begin(), other.end())));
    EXPECT_EQ(mouse.storage().readActiveProfile(), 0);
    bool found = false;
    EXPECT_EQ(readIniText(ini, "Setting", "ActiveProfile", &found), "0");
    EXPECT_TRUE(found);

    mouse.storage().writeActiveProfile(2);
    EXPECT_EQ(mouse.storage().readActiveProfile(), 2);
    EXPECT_EQ(readIniText(ini, "Other", "X"), "1");
}

TEST_F(ProfileStorageTest, DeleteConfigFilesRemovesOnlyThisModelsFiles) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    KeyboardProfiles keyboard(keyboardProfileFormat(), folder_);
    mouse.storage().loadProfiles(-1);
    keyboard.storage().loadProfiles(-1);
    // Loading creates the slot files but no ini file, so both ini files are written here to give
    // the deletion something to remove or spare.
    mouse.storage().writeActiveProfile(1);
    keyboard.storage().writeActiveProfile(1);
    mouse.storage().deleteConfigFiles();
    for (int s = 0; s < 5; ++s) {
        EXPECT_FALSE(exists(mouse.storage().slotFileName(s)));
        EXPECT_TRUE(exists(keyboard.storage().slotFileName(s)));
    }
    EXPECT_FALSE(exists(mouse.storage().iniFileName()));
    EXPECT_TRUE(exists(keyboard.storage().iniFileName()));
    mouse.storage().deleteConfigFiles();  // nothing left: no failure
}

TEST_F(ProfileStorageTest, ProgramPathsFollowTheRecordsWithTheHookSuspended) {
    MouseProfiles mouse(mouseProfileFormat(), folder_);
    std::vector<std::string> hookCalls;
    bool hookEnabled = true;
    // The hook returns its earlier state, which the storage must hand back to resumeShellHook. A
    // hook that was already off then stays off instead of being switched on by the refresh.
    mouse.storage().suspendShellHook = [&] {
        hookCalls.push_back("suspend");
        bool was = hookEnabled;
        hookEnabled = false;
        return was;
    };
    mouse.storage().resumeShellHook = [&](bool was) {
        hookCalls.push_back(was ? "resume on" : "resume off");
        hookEnabled = was;
    };
    mouse[4].program.set(u"/usr/games/x");
    // A record whose path fills all 521 units: the copy still ends in NUL.
    for (size_t i = 0; i < 521; ++i) mouse[2].program.setUnit(i, u'a');
    mouse.storage().refreshProgramPaths();
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"suspend", "resume on"}));
    EXPECT_TRUE(hookEnabled);
    EXPECT_EQ(mouse.storage().programPathText(4), u"/usr/games/x");
    // Unit 520 is the last of 521, so the copy gives up the final character for the terminator and
    // the text is 520 units long.
    EXPECT_EQ(mouse.storage().programPath(2)[520], 0);
    EXPECT_EQ(mouse.storage().programPathText(2).size(), 520u);
    mouse[4].program.clear();
    mouse.storage().refreshProgramPaths();
    EXPECT_EQ(mouse.storage().programPathText(4), u"");
}

TEST_F(ProfileStorageTest, UnwritableFolderFailsQuietly) {
    // The configuration "folder" is a file: nothing can be written.
    const std::string bogus = tmp_.path().toStdString() + "/file";
    ASSERT_TRUE(writeAll(bogus, {0}));
    MouseProfiles mouse(mouseProfileFormat(), bogus + "/");
    // All five bits are still reported, and the defaults are in memory even though none of them
    // could be written to disk.
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 0x1Fu);
    EXPECT_EQ(mouse.storage().profileName(0), u"PROFILE1");
    mouse[0].name.set(u"kept");
    EXPECT_FALSE(mouse.storage().saveProfiles(-1));
    // A failed save must not reload or reset the records, so an edit survives for another attempt.
    EXPECT_EQ(mouse.storage().profileName(0), u"kept");
    EXPECT_FALSE(mouse.storage().exportProfileRecord(0, bogus + "/x.R17"));
}

}  // namespace
