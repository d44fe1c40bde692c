// The configuration files when something is wrong: a read-only folder, an
// unreadable file, a folder in place of a file, a full disk, a damaged
// file. For each kind of failure a small table of files; each case runs in
// a child with the limits a user meets (root ignores permission bits, so
// the child drops that power; the full disk is a file-size limit). What the
// test checks every time: the failure is reported with the file and the
// reason, the save says it failed, and nothing that was good on disk is
// lost.
#include "devices/config_files.h"
#include "devices/ini.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/profile_storage.h"
#include "devices/record_file.h"
#include "devices/sum.h"
#include "macros/macro_store.h"
#include "tests/support/restricted_child.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

using namespace vx::devices;
using vx::macros::MacroStore;
using vx::testsupport::ChildLimits;
using vx::testsupport::runLimitedChild;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every regular file of the folder (not below), by name.
Files snapshot(const std::string& folder) {
    Files out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            if (::lstat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out[name] = readBytes(folder + name);
        }
        ::closedir(d);
    }
    return out;
}

// A valid mouse profile file: random contents, a name, the checksum.
std::vector<uint8_t> mouseFile(int slot) {
    std::mt19937 gen(unsigned(slot + 1));
    std::vector<uint8_t> v(sizeof(MouseProfile));
    for (auto& b : v) b = uint8_t(gen());
    std::string name = "Mine" + std::to_string(slot + 1);
    setText16(v.data(), kProfileNameUnits, std::u16string(name.begin(), name.end()));
    putLe16(v.data() + v.size() - 2, sum16(0xC4B8, v.data(), v.size() - 2));
    return v;
}

// A valid "macro.orb" holding one named macro.
std::vector<uint8_t> macroFile() {
    auto image = std::make_unique<vx::macros::MacroStoreImage>();
    std::memset(image.get(), 0, sizeof *image);
    image->count.set(1);
    image->macros[0] = vx::macros::newMacroRecord();
    image->macros[0].name.set(u"Stored");
    image->checksum.set(vx::macros::storeChecksum(*image));
    const uint8_t* p = bytesOf(*image);
    return {p, p + sizeof *image};
}

const std::string kIni = "[Setting]\nActiveProfile=2\n\n[Other]\nKeep=1\n";

std::string kindName(FileProblem::Kind k) {
    switch (k) {
    case FileProblem::Kind::NotWritten: return "NotWritten";
    case FileProblem::Kind::NotRead: return "NotRead";
    case FileProblem::Kind::MovedAside: return "MovedAside";
    case FileProblem::Kind::DamagedKept: return "DamagedKept";
    }
    return "?";
}

// What one run in the child did: the answers of the calls and the problems
// reported ("<kind> <file name>: <reason>", one a line).
struct Outcome {
    std::string answers;
    std::vector<std::string> problems;
    bool reported(const std::string& kind, const std::string& name, const std::string& reason = {}) const {
        for (const std::string& p : problems)
            if (p.rfind(kind + " " + name + ":", 0) == 0 && p.find(reason) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string s = "answers: " + answers + "\n";
        for (const auto& p : problems) s += "  " + p + "\n";
        return s;
    }
};

Outcome parse(const std::string& text) {
    Outcome o;
    std::istringstream in(text);
    std::getline(in, o.answers);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) o.problems.push_back(line);
    return o;
}

class ConfigFilesFailures : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ + "/cfg/";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
        for (int s = 0; s < kProfileSlots; ++s) writeBytes(slot(s), mouseFile(s));
        writeBytes(folder_ + "macro.orb", macroFile());
        writeBytes(folder_ + "config_R17.ini", std::vector<uint8_t>(kIni.begin(), kIni.end()));
    }
    void TearDown() override {
        ::chmod(folder_.c_str(), 0755);
        std::system(("chmod -R u+rwx '" + root_ + "' && rm -rf '" + root_ + "'").c_str());
    }
    std::string slot(int s) const { return folder_ + "Default" + std::to_string(s + 1) + ".R17"; }

    // In a child with `limits`: loads the five profiles, macro.orb and the
    // active profile (read-only when asked), then, unless read-only,
    // changes profiles 1 and 2 and the active profile and saves everything.
    Outcome loadAndSave(ChildLimits limits, bool readOnly = false) {
        const std::string folder = folder_;
        return parse(runLimitedChild(limits, [folder, readOnly] {
            std::string problems;
            auto sink = [&problems](const FileProblem& p) {
                problems += kindName(p.kind) + " " + baseName(p.file) + ": " + p.reason + "\n";
            };
            ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder);
            mouse.storage().files().readOnly = readOnly;
            mouse.storage().files().sink = sink;
            MacroStore macros(folder);
            macros.files().readOnly = readOnly;
            macros.files().sink = sink;
            std::string answers;
            answers += "loaded=" + std::to_string(mouse.storage().loadProfiles(-1));
            answers += " macros=" + std::to_string(macros.loadStore());
            answers += " active=" + std::to_string(mouse.storage().readActiveProfile());
            if (!readOnly) {
                mouse[0].name.set(u"Edited");
                mouse[1].name.set(u"Edited too");
                answers += " saved=" + std::to_string(mouse.storage().saveProfiles(-1));
                answers += " ini=" + std::to_string(mouse.storage().writeActiveProfile(4));
                answers += " store=" + std::to_string(macros.saveStore());
            }
            return answers + "\n" + problems;
        }));
    }

    std::string root_;
    std::string folder_;
};

// Files that were good before and must still be there, byte for byte.
void expectKept(const Files& before, const Files& after, const std::vector<std::string>& names,
                const std::string& what) {
    for (const std::string& n : names) {
        ASSERT_TRUE(before.count(n)) << n;
        ASSERT_TRUE(after.count(n)) << what << ": " << n << " is gone";
        EXPECT_TRUE(before.at(n) == after.at(n)) << what << ": " << n << " changed";
    }
}

TEST_F(ConfigFilesFailures, ReadOnlyFolder) {
    const Files before = snapshot(folder_);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    const Outcome o = loadAndSave({.honourPermissions = true});
    ::chmod(folder_.c_str(), 0755);
    // Everything read fine; every save failed, said so, and named the file.
    EXPECT_EQ(o.answers, "loaded=0 macros=1 active=2 saved=0 ini=0 store=0") << o.all();
    EXPECT_TRUE(o.reported("NotWritten", "Default1.R17", "Permission denied")) << o.all();
    EXPECT_TRUE(o.reported("NotWritten", "config_R17.ini", "Permission denied")) << o.all();
    EXPECT_TRUE(o.reported("NotWritten", "macro.orb", "Permission denied")) << o.all();
    const Files after = snapshot(folder_);
    EXPECT_EQ(after.size(), before.size()) << "no file was added";
    expectKept(before, after, {"Default1.R17", "Default2.R17", "Default5.R17", "macro.orb", "config_R17.ini"},
               "read-only folder");
}

// A profile whose file could not be used and that nobody edited has nothing
// to save: saving the others goes through.
TEST_F(ConfigFilesFailures, UneditedKeptProfileDoesNotFailTheOthers) {
    ASSERT_EQ(::chmod(slot(3).c_str(), 0200), 0);
    const std::string folder = folder_;
    const std::string answer = runLimitedChild({}, [folder] {
        ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder);
        mouse.storage().loadProfiles(-1);
        mouse[0].name.set(u"Edited");
        std::string a = std::to_string(mouse.storage().saveProfiles(-1));
        mouse[3].name.set(u"Edited");
        return a + std::to_string(mouse.storage().saveProfiles(-1));
    });
    ::chmod(slot(3).c_str(), 0644);
    EXPECT_EQ(answer, "10");
    EXPECT_EQ(readBytes(slot(3)), mouseFile(3));
}

TEST_F(ConfigFilesFailures, UnreadableFiles) {
    struct Case {
        const char* file;
        const char* answers;  // of the child
    } cases[] = {
        {"Default2.R17", "loaded=2 macros=1 active=2 saved=0 ini=1 store=1"},
        {"macro.orb", "loaded=0 macros=0 active=2 saved=1 ini=1 store=0"},
        {"config_R17.ini", "loaded=0 macros=1 active=0 saved=1 ini=0 store=1"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string path = folder_ + c.file;
        const Files before = snapshot(folder_);
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
        const Outcome o = loadAndSave({.honourPermissions = true});
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(o.answers, c.answers) << c.file << "\n" << o.all();
        // Reported as unreadable once, and its save refused.
        EXPECT_TRUE(o.reported("NotRead", c.file, "Permission denied")) << c.file << "\n" << o.all();
        EXPECT_TRUE(o.reported("NotWritten", c.file, "not written over")) << c.file << "\n" << o.all();
        // The unreadable file is as it was (an ini file keeps its other keys).
        expectKept(before, snapshot(folder_), {c.file}, c.file);
    }
}

TEST_F(ConfigFilesFailures, FolderInPlaceOfAFile) {
    for (const char* name : {"Default1.R17", "macro.orb", "config_R17.ini"}) {
        TearDown();
        SetUp();
        const std::string path = folder_ + name;
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        writeBytes(path + "/inside", {1, 2, 3});
        const Files before = snapshot(folder_);
        const Outcome o = loadAndSave({.honourPermissions = true});
        EXPECT_TRUE(o.reported("NotRead", name, "Is a directory")) << name << "\n" << o.all();
        EXPECT_TRUE(o.reported("NotWritten", name)) << name << "\n" << o.all();
        EXPECT_EQ(o.answers.find("saved=1 ini=1 store=1"), std::string::npos) << name << "\n" << o.all();
        struct stat st {};
        EXPECT_TRUE(::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << name;
        EXPECT_EQ(readBytes(path + "/inside"), (std::vector<uint8_t>{1, 2, 3})) << name;
        // The other files: those the child did not change are as they were.
        std::vector<std::string> others;
        for (const auto& [n, bytes] : before)
            if (n != "Default1.R17" && n != "Default2.R17" && n != "config_R17.ini") others.push_back(n);
        expectKept(before, snapshot(folder_), others, name);
    }
}

TEST_F(ConfigFilesFailures, FullDisk) {
    const Files before = snapshot(folder_);
    // Room for the ini file, none for a profile or the macro library.
    const Outcome o = loadAndSave({.honourPermissions = true, .fileSizeLimit = 4096});
    EXPECT_EQ(o.answers, "loaded=0 macros=1 active=2 saved=0 ini=1 store=0") << o.all();
    EXPECT_TRUE(o.reported("NotWritten", "Default1.R17", "File too large")) << o.all();
    EXPECT_TRUE(o.reported("NotWritten", "macro.orb", "File too large")) << o.all();
    const Files after = snapshot(folder_);
    // No temporary file left behind, and the profiles as they were.
    EXPECT_EQ(after.size(), before.size());
    expectKept(before, after, {"Default1.R17", "Default2.R17", "Default3.R17", "Default4.R17", "Default5.R17",
                               "macro.orb"},
               "full disk");
    EXPECT_EQ(readIniText(folder_ + "config_R17.ini", "Setting", "ActiveProfile"), "4");
    EXPECT_EQ(readIniText(folder_ + "config_R17.ini", "Other", "Keep"), "1");
}

TEST_F(ConfigFilesFailures, DamagedFilesAreMovedAsideAndReportedOnce) {
    struct Case {
        const char* file;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"Default3.R17", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"Default3.R17", [](std::vector<uint8_t>& v) { v.push_back(0); }},
        {"Default3.R17", [](std::vector<uint8_t>& v) { v[1000] ^= 1; }},
        {"macro.orb", [](std::vector<uint8_t>& v) { v.pop_back(); }},  // 30003 bytes
        {"macro.orb", [](std::vector<uint8_t>& v) { v[0] = 101; }},    // 101 macros, checksum wrong
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string path = folder_ + c.file;
        std::vector<uint8_t> damaged = readBytes(path);
        c.damage(damaged);
        writeBytes(path, damaged);
        const Files before = snapshot(folder_);

        // A command that only looks reports it and leaves it alone.
        const Outcome look = loadAndSave({}, true);
        EXPECT_TRUE(look.reported("DamagedKept", c.file)) << c.file << "\n" << look.all();
        EXPECT_TRUE(snapshot(folder_) == before) << c.file << ": a read-only load changed the folder";

        // One that writes moves it aside first, and says so once.
        const Outcome o = loadAndSave({});
        EXPECT_TRUE(o.reported("MovedAside", c.file)) << c.file << "\n" << o.all();
        Files after = snapshot(folder_);
        std::string copy;
        for (const auto& [name, bytes] : after)
            if (name.rfind(std::string(c.file) + ".damaged-", 0) == 0) copy = name;
        ASSERT_FALSE(copy.empty()) << c.file;
        EXPECT_TRUE(after[copy] == damaged) << c.file << ": the copy is not the damaged file";
        EXPECT_NE(after[c.file], damaged) << c.file << ": not replaced";
        std::vector<std::string> others;
        for (const auto& [n, bytes] : before)
            if (n != c.file && n != "Default1.R17" && n != "Default2.R17" && n != "config_R17.ini")
                others.push_back(n);
        expectKept(before, after, others, c.file);

        const Outcome again = loadAndSave({});
        EXPECT_FALSE(again.reported("MovedAside", c.file)) << c.file << "\n" << again.all();
    }
}

TEST_F(ConfigFilesFailures, OnlyTheNewestDamagedCopiesAreKept) {
    std::vector<std::vector<uint8_t>> damaged;
    for (int round = 0; round < kDamagedCopiesKept + 2; ++round) {
        std::vector<uint8_t> v = mouseFile(2);
        v[500] = uint8_t(round + 1);  // checksum now wrong, each round different
        writeBytes(slot(2), v);
        damaged.push_back(v);
        ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder_);
        EXPECT_EQ(mouse.storage().loadProfiles(2), 1u << 2);
    }
    std::vector<std::vector<uint8_t>> copies;
    for (const auto& [name, bytes] : snapshot(folder_))
        if (name.rfind("Default3.R17.damaged-", 0) == 0) copies.push_back(bytes);
    ASSERT_EQ(copies.size(), size_t(kDamagedCopiesKept));
    // The newest ones, oldest first (their names sort by time).
    for (int i = 0; i < kDamagedCopiesKept; ++i)
        EXPECT_TRUE(copies[size_t(i)] == damaged[damaged.size() - kDamagedCopiesKept + size_t(i)]) << i;
}

// A pipe in a file's place is refused at once (a read would wait for a
// writer forever) and left there.
TEST_F(ConfigFilesFailures, PipeInPlaceOfAFile) {
    ASSERT_EQ(::unlink(slot(0).c_str()), 0);
    ASSERT_EQ(::mkfifo(slot(0).c_str(), 0644), 0);
    ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder_);
    std::vector<FileProblem> problems;
    mouse.storage().files().sink = [&](const FileProblem& p) { problems.push_back(p); };
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, FileProblem::Kind::NotRead);
    EXPECT_EQ(problems[0].reason, "not a regular file");
    struct stat st {};
    EXPECT_TRUE(::lstat(slot(0).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// An ini file that cannot be read is never rewritten with the one key.
TEST_F(ConfigFilesFailures, UnreadableIniIsNotRewritten) {
    const std::string ini = folder_ + "config_R17.ini";
    ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
    const std::string answer = runLimitedChild({}, [ini] {
        std::string reason;
        const bool written = writeIniText(ini, "Setting", "ActiveProfile", "3", &reason);
        const int read = readIniInt(ini, "Other", "Missing", 7, false);  // would add the key
        return std::to_string(written) + " " + std::to_string(read) + " " + reason;
    });
    ::chmod(ini.c_str(), 0644);
    EXPECT_EQ(answer, "0 7 Permission denied");
    EXPECT_EQ(readBytes(ini), std::vector<uint8_t>(kIni.begin(), kIni.end()));
}

// File names are bytes: one that is not UTF-8 reaches that very file.
TEST_F(ConfigFilesFailures, FileNamesPassAsBytes) {
    const std::string folder = root_ + "/caf\xE9-\xFF/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder);
    EXPECT_EQ(mouse.storage().loadProfiles(-1), 0x1Fu);
    mouse[1].name.set(u"Bytes");
    EXPECT_TRUE(mouse.storage().saveProfiles(1));
    EXPECT_TRUE(mouse.storage().writeActiveProfile(1));
    const std::string exported = root_ + "/\xC0\xC1.R17";
    EXPECT_TRUE(mouse.storage().exportProfileRecord(1, exported));
    EXPECT_EQ(readBytes(exported), readBytes(folder + "Default2.R17"));
    ProfileSet<MouseProfile> again(mouseProfileFormat(), folder);
    EXPECT_EQ(again.storage().loadProfiles(-1), 0u);
    EXPECT_EQ(again.storage().profileName(1), u"Bytes");
    EXPECT_EQ(again.storage().readActiveProfile(), 1);
    EXPECT_TRUE(again.storage().importProfileRecord(3, exported));
    EXPECT_EQ(again.storage().profileName(3), u"Bytes");
}

// Every file the program keeps is refused as an export or import target.
TEST_F(ConfigFilesFailures, OwnFilesAreNotFreeTargets) {
    ProfileSet<MouseProfile> mouse(mouseProfileFormat(), folder_);
    for (const char* name : {"Default1.R17", "config_R17.ini", "config_main.ini", "macro.orb", "lightSyncData.bin"})
        EXPECT_FALSE(mouse.storage().isFreeProfileFileName(folder_ + name)) << name;
    ASSERT_EQ(::symlink((folder_ + "macro.orb").c_str(), (root_ + "/link.R17").c_str()), 0);
    EXPECT_FALSE(mouse.storage().isFreeProfileFileName(root_ + "/link.R17"));
    EXPECT_FALSE(mouse.storage().isFreeProfileFileName(root_ + "/cfg/../cfg/config_R17.ini"));
    EXPECT_TRUE(mouse.storage().isFreeProfileFileName(root_ + "/mine.R17"));
}

}  // namespace
