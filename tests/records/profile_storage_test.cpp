// The five profile slots and their files: loading with repair, saving,
// export and import, the slot-file protection, the ini file.
#include "devices/ini.h"
#include "devices/keyboard/keyboard_profile.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/profile_storage.h"
#include "tests/records/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace vx::devices;
using vx::test::Exists;
using vx::test::RawBytes;
using vx::test::ReadAll;
using vx::test::RefSum;
using vx::test::WriteAll;

namespace {

// Gives each test its own temporary directory with a configuration folder path inside it. SetUp
// does not create that folder, so a test either makes it first or relies on the storage to do so.
class ProfileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against an
        // unusable path.
        ASSERT_TRUE(tmp.isValid());
        // The trailing slash matters because file names are appended to the folder without a
        // separator.
        folder = tmp.path().toStdString() + "/config/";
    }
    std::string Path(const std::string& name) const { return folder + name; }

    // A valid file of `size` bytes: random contents, a name, the checksum.
    std::vector<uint8_t> CustomFile(size_t size, uint16_t seed, const std::u16string& name, unsigned rnd) {
        // A fixed generator seed makes the contents repeatable, so a failure shows up again with
        // the same bytes.
        std::mt19937 gen(rnd);
        std::vector<uint8_t> v(size);
        for (auto& b : v) b = uint8_t(gen());
        SetText16(v.data(), kProfileNameUnits, name);
        // The name has to be in place before this sum, which covers all bytes except the last two,
        // where it is stored.
        PutLe16(v.data() + size - 2, RefSum(seed, v.data(), size - 2));
        return v;
    }
    // Writes five files that load without repair, with slot s named "Mine" plus s + 1, so slot 1
    // is "Mine2". Calling it again puts back files that a test has damaged or removed.
    void WriteCustomMouseSlots() {
        QDir().mkpath(QString::fromStdString(folder));
        for (int s = 0; s < 5; ++s)
            ASSERT_TRUE(WriteAll(Path("Default" + std::to_string(s + 1) + ".R17"),
                                 CustomFile(43407, 0xC4B8, u"Mine" + std::u16string(1, char16_t('1' + s)), s)));
    }

    QTemporaryDir tmp;
    std::string folder;
};

TEST_F(ProfileStorageTest, SlotFileNamesAndDefaultsOfBothModels) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    KeyboardProfiles keyboard(KeyboardProfileFormat(), folder);
    // Slots count from 0 but file names from 1, so slot 2 is Default3. The extension belongs to
    // the model, which lets both models share one folder.
    EXPECT_EQ(mouse.storage().SlotFileName(2), folder + "Default3.R17");
    EXPECT_EQ(keyboard.storage().SlotFileName(4), folder + "Default5.D55");
    EXPECT_EQ(mouse.storage().IniFileName(), folder + "config_R17.ini");
    EXPECT_EQ(keyboard.storage().IniFileName(), folder + "config_D55.ini");

    // The storage's defaults are the model's, name and checksum included.
    mouse.storage().BuildDefaultProfile(-1);
    keyboard.storage().BuildDefaultProfile(-1);
    for (int s = 0; s < 5; ++s) {
        auto m = std::make_unique<MouseProfile>();
        BuildDefaultMouseProfile(*m, s);
        EXPECT_EQ(RawBytes(mouse[s]), RawBytes(*m)) << s;
        auto k = std::make_unique<KeyboardProfile>();
        BuildDefaultKeyboardProfile(*k, s);
        EXPECT_EQ(RawBytes(keyboard[s]), RawBytes(*k)) << s;
        EXPECT_EQ(mouse.storage().profileName(s), u"PROFILE" + std::u16string(1, char16_t('1' + s)));
        // Building the defaults also leaves the file checksum right, so a fresh record is valid
        // without a save.
        EXPECT_TRUE(mouse.storage().ChecksumValid(s));
        EXPECT_TRUE(keyboard.storage().ChecksumValid(s));
    }
}

TEST_F(ProfileStorageTest, MissingFilesAreCreatedWithDefaults) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    // The result is a bit mask of the repaired slots, bit s for slot s. With all five files
    // missing it is binary 11111, or 0x1F.
    EXPECT_EQ(mouse.storage().LoadProfiles(-1), 0x1Fu);
    for (int s = 0; s < 5; ++s) {
        auto m = std::make_unique<MouseProfile>();
        BuildDefaultMouseProfile(*m, s);
        EXPECT_EQ(ReadAll(mouse.storage().SlotFileName(s)), RawBytes(*m)) << s;
    }
    // Loaded again, nothing is repaired and nothing changes.
    EXPECT_EQ(mouse.storage().LoadProfiles(-1), 0u);
}

TEST_F(ProfileStorageTest, DamagedSlotFileIsReplacedByDefaultsAndOthersKept) {
    // The damages cover both checks a file must pass, the exact size and the checksum. A null
    // function stands for deleting the file.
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
        // The slots are written anew in each round because the previous round left defaults in
        // slot 2.
        WriteCustomMouseSlots();
        const std::string slot2 = Path("Default3.R17");
        const std::vector<uint8_t> slot1Before = ReadAll(Path("Default2.R17"));
        if (d.apply) {
            std::vector<uint8_t> v = ReadAll(slot2);
            d.apply(v);
            ASSERT_TRUE(WriteAll(slot2, v));
        } else {
            QFile::remove(QString::fromStdString(slot2));
        }
        MouseProfiles mouse(MouseProfileFormat(), folder);
        // Only bit 2 may be set, so the repair of one slot is not reported for its neighbours.
        EXPECT_EQ(mouse.storage().LoadProfiles(-1), 1u << 2) << d.what;
        auto def = std::make_unique<MouseProfile>();
        BuildDefaultMouseProfile(*def, 2);
        EXPECT_EQ(RawBytes(mouse[2]), RawBytes(*def)) << d.what;
        // The repair reaches the disk as well as memory, so the next load would find a valid file.
        EXPECT_EQ(ReadAll(slot2), RawBytes(*def)) << d.what;
        EXPECT_EQ(mouse.storage().profileName(1), u"Mine2") << d.what;
        EXPECT_EQ(ReadAll(Path("Default2.R17")), slot1Before) << d.what;
    }
}

TEST_F(ProfileStorageTest, LoadingOneSlotLeavesTheOthersInMemory) {
    WriteCustomMouseSlots();
    MouseProfiles mouse(MouseProfileFormat(), folder);
    mouse.storage().LoadProfiles(-1);
    mouse[0].name.set(u"edited");
    mouse[3].name.set(u"edited too");
    // Loading a single slot drops its unsaved edit and takes the file's contents. The result is 0
    // because reloading a good file is not a repair.
    EXPECT_EQ(mouse.storage().LoadProfiles(3), 0u);
    EXPECT_EQ(mouse.storage().profileName(3), u"Mine4");
    EXPECT_EQ(mouse.storage().profileName(0), u"edited");
}

TEST_F(ProfileStorageTest, ReadingThenWritingGivesTheSameBytes) {
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<std::vector<uint8_t>> mouseFiles, keyboardFiles;
    for (int s = 0; s < 5; ++s) {
        // The contents are random, so the block checksums inside the mouse record are random too.
        // Loading accepts the files on size and file checksum, and saving must not recompute the
        // inner sums, or the bytes would differ.
        mouseFiles.push_back(CustomFile(43407, 0xC4B8, u"M", 100 + s));
        keyboardFiles.push_back(CustomFile(13449, 0xC4BB, u"K", 200 + s));
        ASSERT_TRUE(WriteAll(Path("Default" + std::to_string(s + 1) + ".R17"), mouseFiles.back()));
        ASSERT_TRUE(WriteAll(Path("Default" + std::to_string(s + 1) + ".D55"), keyboardFiles.back()));
    }
    MouseProfiles mouse(MouseProfileFormat(), folder);
    KeyboardProfiles keyboard(KeyboardProfileFormat(), folder);
    EXPECT_EQ(mouse.storage().LoadProfiles(-1), 0u);
    EXPECT_EQ(keyboard.storage().LoadProfiles(-1), 0u);
    // Removing one file of each model forces the save to create it again from memory, so comparing
    // the files cannot pass merely because nothing was written.
    QFile::remove(QString::fromStdString(Path("Default4.R17")));
    QFile::remove(QString::fromStdString(Path("Default2.D55")));
    EXPECT_TRUE(mouse.storage().SaveProfiles(-1));
    EXPECT_TRUE(keyboard.storage().SaveProfiles(-1));
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(ReadAll(mouse.storage().SlotFileName(s)), mouseFiles[size_t(s)]) << s;
        EXPECT_EQ(ReadAll(keyboard.storage().SlotFileName(s)), keyboardFiles[size_t(s)]) << s;
    }
    // Only the ten slot files: no temporary file is left behind.
    QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names.size(), 10) << names.join(' ').toStdString();
}

TEST_F(ProfileStorageTest, SaveRecomputesTheFileChecksum) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    mouse.storage().LoadProfiles(-1);
    mouse[1].program.set(u"/usr/bin/game");
    // Editing a record in memory does not touch its checksum, which stays stale until a save or an
    // export.
    EXPECT_FALSE(mouse.storage().ChecksumValid(1));
    mouse.storage().SaveProfiles(1);
    std::vector<uint8_t> v = ReadAll(mouse.storage().SlotFileName(1));
    ASSERT_EQ(v.size(), 43407u);
    EXPECT_EQ(GetLe16(v.data() + 43405), RefSum(0xC4B8, v.data(), 43405));
    // No explicit refresh is made here: the save has also brought the separate copy of the program
    // path up to date.
    EXPECT_EQ(mouse.storage().programPathText(1), u"/usr/bin/game");
}

TEST_F(ProfileStorageTest, ExportAndImport) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    mouse.storage().LoadProfiles(-1);
    mouse[1].name.set(u"Exported");
    mouse[1].program.set(u"/opt/app");
    const std::string out = tmp.path().toStdString() + "/out.R17";
    ASSERT_TRUE(mouse.storage().ExportProfileRecord(1, out));
    std::vector<uint8_t> exported = ReadAll(out);
    // The slot was edited after loading, so its checksum was stale. Equality with memory, together
    // with the valid sum checked next, shows that the export updates the record in memory as well
    // as the file.
    EXPECT_EQ(exported, RawBytes(mouse[1]));
    EXPECT_EQ(GetLe16(exported.data() + 43405), RefSum(0xC4B8, exported.data(), 43405));

    // Refused imports change nothing.
    const std::vector<uint8_t> slot3 = RawBytes(mouse[3]);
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
    const std::string badPath = tmp.path().toStdString() + "/bad.R17";
    for (const Bad& b : bad) {
        // Each case damages a fresh copy of the good export, so the faults do not add up.
        std::vector<uint8_t> v = exported;
        b.apply(v);
        ASSERT_TRUE(WriteAll(badPath, v));
        EXPECT_FALSE(mouse.storage().ImportProfileRecord(3, badPath)) << b.what;
        // The file is checked before the slot is replaced, so a refused import leaves the record
        // byte for byte as it was.
        EXPECT_EQ(RawBytes(mouse[3]), slot3) << b.what;
    }
    EXPECT_FALSE(mouse.storage().ImportProfileRecord(3, tmp.path().toStdString() + "/none.R17"));

    ASSERT_TRUE(mouse.storage().ImportProfileRecord(3, out));
    EXPECT_EQ(RawBytes(mouse[3]), exported);
    // The program path copy follows the import without a separate refresh.
    EXPECT_EQ(mouse.storage().programPathText(3), u"/opt/app");
    // The slot file itself is written at the next save only.
    EXPECT_NE(ReadAll(mouse.storage().SlotFileName(3)), exported);
}

TEST_F(ProfileStorageTest, SlotFilesAreNotFreeHoweverSpelled) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    KeyboardProfiles keyboard(KeyboardProfileFormat(), folder);
    // Loading creates the slot files first, so that the links made below have existing targets.
    mouse.storage().LoadProfiles(-1);
    keyboard.storage().LoadProfiles(-1);
    namespace fs = std::filesystem;
    const std::string root = tmp.path().toStdString();
    fs::create_symlink(folder + "Default3.R17", root + "/link.R17");
    fs::create_symlink(folder, root + "/linkdir");
    // A hard link is a second name for the same file with nothing to resolve, so cleaning up the
    // path is not enough: the files themselves have to be compared.
    fs::create_hard_link(folder + "Default2.R17", root + "/hard.R17");
    ASSERT_TRUE(WriteAll(root + "/other.R17", {1, 2, 3}));

    // "Free" means not one of this model's own slot files, whether or not the file exists:
    // other.R17 exists and is free. Default3.D55 is free for the mouse but not for the keyboard,
    // and Default6.R17 is free because there are only five slots.
    struct Case {
        std::string path;
        bool freeForMouse;
        bool freeForKeyboard;
    } cases[] = {
        {folder + "Default3.R17", false, true},
        {folder + "./Default3.R17", false, true},
        {folder + "/Default3.R17", false, true},
        {root + "/config/../config/Default3.R17", false, true},
        {root + "/link.R17", false, true},
        {root + "/linkdir/Default5.R17", false, true},
        {root + "/hard.R17", false, true},
        {folder + "Default3.D55", true, false},
        {folder + "Default6.R17", true, true},
        {folder + "Default3.R17.bak", true, true},
        {root + "/other.R17", true, true},
        {root + "/new.R17", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mouse.storage().IsFreeProfileFileName(c.path), c.freeForMouse) << c.path;
        EXPECT_EQ(keyboard.storage().IsFreeProfileFileName(c.path), c.freeForKeyboard) << c.path;
    }

    // A relative spelling from inside the folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder)));
    EXPECT_FALSE(mouse.storage().IsFreeProfileFileName("Default1.R17"));
    EXPECT_FALSE(mouse.storage().IsFreeProfileFileName("./Default1.R17"));
    EXPECT_TRUE(mouse.storage().IsFreeProfileFileName("Default1.R17x"));
    QDir::setCurrent(cwd);
}

TEST_F(ProfileStorageTest, ActiveProfileInTheIni) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    QDir().mkpath(QString::fromStdString(folder));
    const std::string ini = mouse.storage().IniFileName();
    // A missing ini file is not created by reading.
    EXPECT_EQ(mouse.storage().ReadActiveProfile(), 0);
    EXPECT_FALSE(Exists(ini));

    // Section and key are matched without regard to case, and spaces around the equals sign are
    // allowed. Text that is not a number, or a number that is not a slot index such as 7 or -1,
    // reads as 0.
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
        ASSERT_TRUE(WriteAll(ini, std::vector<uint8_t>(t.begin(), t.end())));
        EXPECT_EQ(mouse.storage().ReadActiveProfile(), c.expected) << c.text;
    }
    // Without the key, the first read adds it with 0.
    std::string other = "[Other]\nX=1\n";
    ASSERT_TRUE(WriteAll(ini, std::vector<uint8_t>(other.begin(), other.end())));
    // Reading has a side effect here: when the file exists but lacks the key, the default is
    // written into it.
    EXPECT_EQ(mouse.storage().ReadActiveProfile(), 0);
    bool found = false;
    EXPECT_EQ(ReadIniText(ini, "Setting", "ActiveProfile", &found), "0");
    EXPECT_TRUE(found);

    mouse.storage().WriteActiveProfile(2);
    EXPECT_EQ(mouse.storage().ReadActiveProfile(), 2);
    // Writing the active profile must keep the sections that belong to others.
    EXPECT_EQ(ReadIniText(ini, "Other", "X"), "1");
}

TEST_F(ProfileStorageTest, DeleteConfigFilesRemovesOnlyThisModelsFiles) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    KeyboardProfiles keyboard(KeyboardProfileFormat(), folder);
    mouse.storage().LoadProfiles(-1);
    keyboard.storage().LoadProfiles(-1);
    // Loading the slots leaves no ini file behind, so both are created here to give the deletion
    // something to remove and something to spare.
    mouse.storage().WriteActiveProfile(1);
    keyboard.storage().WriteActiveProfile(1);
    mouse.storage().DeleteConfigFiles();
    for (int s = 0; s < 5; ++s) {
        EXPECT_FALSE(Exists(mouse.storage().SlotFileName(s)));
        EXPECT_TRUE(Exists(keyboard.storage().SlotFileName(s)));
    }
    EXPECT_FALSE(Exists(mouse.storage().IniFileName()));
    EXPECT_TRUE(Exists(keyboard.storage().IniFileName()));
    mouse.storage().DeleteConfigFiles();  // nothing left: no failure
}

TEST_F(ProfileStorageTest, ProgramPathsFollowTheRecordsWithTheHookSuspended) {
    MouseProfiles mouse(MouseProfileFormat(), folder);
    std::vector<std::string> hookCalls;
    bool hookEnabled = true;
    // Suspending returns the previous state and resuming gets it back, so a hook that was already
    // off would stay off after the refresh.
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
    mouse.storage().RefreshProgramPaths();
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"suspend", "resume on"}));
    EXPECT_TRUE(hookEnabled);
    EXPECT_EQ(mouse.storage().programPathText(4), u"/usr/games/x");
    // The copy holds 521 units, and the last one is kept for the terminator, so a path filling the
    // whole field is cut to 520 characters.
    EXPECT_EQ(mouse.storage().programPath(2)[520], 0);
    EXPECT_EQ(mouse.storage().programPathText(2).size(), 520u);
    mouse[4].program.clear();
    mouse.storage().RefreshProgramPaths();
    // A cleared path has to replace the old copy, otherwise the slot would still offer the
    // previous program.
    EXPECT_EQ(mouse.storage().programPathText(4), u"");
}

TEST_F(ProfileStorageTest, UnwritableFolderFailsQuietly) {
    // The configuration "folder" is a file: nothing can be written.
    const std::string bogus = tmp.path().toStdString() + "/file";
    ASSERT_TRUE(WriteAll(bogus, {0}));
    MouseProfiles mouse(MouseProfileFormat(), bogus + "/");
    // All five slots count as repaired although none could be written: the defaults are in memory
    // and usable, as the name check shows.
    EXPECT_EQ(mouse.storage().LoadProfiles(-1), 0x1Fu);
    EXPECT_EQ(mouse.storage().profileName(0), u"PROFILE1");
    mouse[0].name.set(u"kept");
    EXPECT_FALSE(mouse.storage().SaveProfiles(-1));
    // A failed save must not roll back or reset the record, so the user's edit survives in memory.
    EXPECT_EQ(mouse.storage().profileName(0), u"kept");
    EXPECT_FALSE(mouse.storage().ExportProfileRecord(0, bogus + "/x.R17"));
}

}  // namespace
