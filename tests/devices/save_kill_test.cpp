// A save killed at any moment leaves every file whole: a child saves the
// five profiles and the active-profile setting in a loop, switching between
// two versions, and is killed with SIGKILL at random moments; afterwards
// each file is the old or the new version, complete.
#include "devices/ini.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/profile_storage.h"
#include "devices/record_file.h"
#include "devices/sum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vx::devices;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Version `v` (0 or 1) of slot `s`: distinct random contents, checksum set.
std::vector<uint8_t> version(int s, int v) {
    std::mt19937 gen(unsigned(100 * v + s));
    std::vector<uint8_t> bytes(sizeof(MouseProfile));
    for (auto& b : bytes) b = uint8_t(gen());
    putLe16(bytes.data() + bytes.size() - 2, sum16(0xC4B8, bytes.data(), bytes.size() - 2));
    return bytes;
}

TEST(SaveKill, EveryFileIsTheOldOrTheNewVersion) {
    char pattern[] = "/tmp/vx-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    std::vector<uint8_t> versions[kProfileSlots][2];
    for (int s = 0; s < kProfileSlots; ++s)
        for (int v = 0; v < 2; ++v) versions[s][v] = version(s, v);
    {
        ProfileSet<MouseProfile> start(mouseProfileFormat(), folder);
        for (int s = 0; s < kProfileSlots; ++s) std::memcpy(start.storage().record(s).data(), versions[s][0].data(),
                                                           versions[s][0].size());
        ASSERT_TRUE(start.storage().saveProfiles(-1));
        ASSERT_TRUE(writeIniText(folder + "config_R17.ini", "Other", "Keep", "yes"));
        ASSERT_TRUE(start.storage().writeActiveProfile(1));
    }

    std::mt19937 random(12345);
    const auto began = std::chrono::steady_clock::now();
    int kills = 0;
    int midSave = 0;
    for (; kills < 300 && std::chrono::steady_clock::now() - began < std::chrono::seconds(18); ++kills) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ProfileSet<MouseProfile> saver(mouseProfileFormat(), folder);
            ::write(ready[1], "x", 1);
            // Starts with the version the first file does not hold yet.
            const int first = readBytes(folder + "Default1.R17") == versions[0][1] ? 0 : 1;
            for (int round = first;; ++round) {
                const int v = round % 2;
                for (int s = 0; s < kProfileSlots; ++s)
                    std::memcpy(saver.storage().record(s).data(), versions[s][v].data(), versions[s][v].size());
                saver.storage().saveProfiles(-1);
                saver.storage().writeActiveProfile(v == 0 ? 1 : 3);
            }
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // A random moment within the first few saves.
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 15000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        int newer = 0;
        for (int s = 0; s < kProfileSlots; ++s) {
            const std::vector<uint8_t> now = readBytes(folder + "Default" + std::to_string(s + 1) + ".R17");
            const bool old = now == versions[s][0];
            const bool fresh = now == versions[s][1];
            ASSERT_TRUE(old || fresh) << "slot " << s + 1 << " after kill " << kills << ": " << now.size() << " bytes";
            newer += fresh;
        }
        if (newer != 0 && newer != kProfileSlots) ++midSave;
        const std::string active = readIniText(folder + "config_R17.ini", "Setting", "ActiveProfile");
        ASSERT_TRUE(active == "1" || active == "3") << "after kill " << kills << ": \"" << active << "\"";
        ASSERT_EQ(readIniText(folder + "config_R17.ini", "Other", "Keep"), "yes") << "after kill " << kills;
    }
    std::printf("%d kills, %d between the files of one save\n", kills, midSave);
    // A few hundred on an idle machine; the time limit counts on a busy one.
    EXPECT_GE(kills, 50);
    // The kills did land between the files of one save now and then.
    EXPECT_GT(midSave, 0);
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
