/*
 * Checks how the shell starts: which words of the command line become switches, which folder holds
 * the configuration, where the skins are found, and how the registry builds its devices. Arguments
 * and environment are passed in as plain values, so the real environment plays no part in the
 * choice of folder. The folder functions do look at the disk, so directories are made under a
 * temporary directory, and the order of making them and asking matters. In the registry tests the
 * host is declared before the registry, so that it outlives the devices built on it, and repeated
 * builds on one registry show that each result replaces the former one.
 */
#include "shell/core/registry.h"
#include "shell/core/startup.h"

#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace vx::shell;

namespace {

struct SwitchCase {
    std::vector<std::string> args;
    StartupSwitches expected;
};

// Compares switch by switch. A switch added to StartupSwitches has to be added here too, or the
// table would not notice a wrong value in it.
bool same(const StartupSwitches& a, const StartupSwitches& b) {
    return a.destroy == b.destroy && a.destroyDelete == b.destroyDelete && a.hide == b.hide && a.demo == b.demo &&
           a.beta == b.beta;
}

TEST(Switches, Table) {
    // Five bools in a row are easily swapped: S(false, false, true, false, true) means hide and
    // beta.
    auto S = [](bool destroy, bool destroyDelete, bool hide, bool demo, bool beta) {
        return StartupSwitches{destroy, destroyDelete, hide, demo, beta};
    };
    // "--config-dir" and "--hid-trace" take the next argument as their value, so a switch name
    // there does not count: after "--hid-trace" "Hide" is used up and only "Demo" is left.
    // "--emulate" takes no following argument, so "Beta" behind it still counts.
    const SwitchCase cases[] = {
        {{}, S(false, false, false, false, false)},
        {{"Destroy"}, S(true, false, false, false, false)},
        {{"DestroyDelete"}, S(false, false, false, false, false)},  // only with Destroy
        {{"DestroyDelete", "Destroy"}, S(true, true, false, false, false)},
        {{"Hide", "Demo", "Beta"}, S(false, false, true, true, true)},
        {{"destroy", "HIDE", "demo"}, S(false, false, false, false, false)},  // case matters
        {{"-Demo", "Demo2", "/Hide", " Hide"}, S(false, false, false, false, false)},  // whole argument
        {{"--emulate", "Beta", "x", "Hide"}, S(false, false, true, false, true)},
        {{"--config-dir", "Demo"}, S(false, false, false, false, false)},  // an option's value
        {{"--hid-trace", "Hide", "Demo"}, S(false, false, false, true, false)},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The brackets show where an argument begins and ends, so " Hide" is printed as "[ Hide]".
        for (const auto& a : c.args) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        EXPECT_TRUE(same(parseStartupSwitches(c.args), c.expected));
    }
}

TEST(Switches, FromArgvSkipsTheProgramName) {
    // The program name is itself a valid switch word here, so demo would become true if parsing
    // began at index 0.
    const char* argv[] = {"Demo", "Hide", nullptr};
    StartupSwitches s = parseStartupSwitches(2, const_cast<char**>(argv));
    EXPECT_FALSE(s.demo);
    EXPECT_TRUE(s.hide);
}

TEST(Folders, ConfigFolderPrecedence) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    // The two programs differ only in the "config" directory beside them; that alone makes the
    // first one a portable install.
    const std::string portableProgram = root + "/portable/";
    const std::string plainProgram = root + "/plain/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(portableProgram + "config")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(plainProgram)));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string program;
        std::string expected;
    };
    const std::map<std::string, std::string> homeOnly{{"HOME", "/home/ann"}};
    // The ranking is option, VELTRAX_CONFIG_DIR, "config" beside the program, XDG_CONFIG_HOME,
    // HOME. Several cases also set a lower-ranked source that must lose: "option" has both the
    // variable and a portable program, and still gives "/opt/cfg/". Results end in exactly one
    // slash, whether the input had one or not.
    const Case cases[] = {
        {"option", {"--config-dir", "/opt/cfg"}, {{"VELTRAX_CONFIG_DIR", "/env/cfg"}}, portableProgram, "/opt/cfg/"},
        {"option with =", {"--config-dir=/opt/cfg2/"}, {}, portableProgram, "/opt/cfg2/"},
        {"last option wins", {"--config-dir", "/a", "--config-dir", "/b"}, {}, plainProgram, "/b/"},
        {"option without value", {"--config-dir"}, homeOnly, plainProgram, "/home/ann/.config/veltrax/"},
        {"environment", {}, {{"VELTRAX_CONFIG_DIR", "/env/cfg"}}, portableProgram, "/env/cfg/"},
        {"empty environment ignored", {}, {{"VELTRAX_CONFIG_DIR", ""}, {"HOME", "/h"}}, plainProgram,
         "/h/.config/veltrax/"},
        {"portable install", {}, homeOnly, portableProgram, portableProgram + "config/"},
        {"xdg", {}, {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/h"}}, plainProgram, "/x/conf/veltrax/"},
        {"relative xdg ignored", {}, {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/h"}}, plainProgram,
         "/h/.config/veltrax/"},
        {"home", {}, homeOnly, plainProgram, "/home/ann/.config/veltrax/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for getenv: null for a name that is not set, an empty string for one set to
        // nothing. The pointer refers into c.env, which lives as long as the table.
        auto env = [&c](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(configFolder(c.args, c.program, env), c.expected);
    }
}

TEST(Folders, RelativeConfigDirBecomesAbsolute) {
    // A relative option value is resolved against the current directory, so the expected path is
    // computed at run time and does not depend on where the test is started.
    std::string got = configFolder({"--config-dir", "some/dir"}, "", [](const char*) { return nullptr; });
    EXPECT_EQ(got, QDir::current().absoluteFilePath("some/dir").toStdString() + "/");
}

TEST(Folders, SkinsFolderBesideProgramElseInstalled) {
    QTemporaryDir tmp;
    std::string program = tmp.path().toStdString() + "/bin/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program)));
    // Asked before "skins" exists beside the program, so the installed folder is the answer; the
    // same call gives the other folder once the directory is made.
    EXPECT_EQ(skinsFolder(program, "/usr/share/veltrax"), "/usr/share/veltrax/skins/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program + "skins")));
    EXPECT_EQ(skinsFolder(program, "/usr/share/veltrax"), program + "skins/");
}

// An installed program finds share/veltrax/skins of its own prefix, whatever
// prefix the build was configured for; skins beside it still come first.
TEST(Folders, SkinsFolderOfTheInstalledPrefix) {
    QTemporaryDir tmp;
    const std::string prefix = tmp.path().toStdString();
    const std::string program = prefix + "/bin/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program)));
    // The relative second argument is resolved from the program folder: "bin/../share/veltrax" is
    // "share/veltrax" of the prefix. It holds no "skins" yet, so the third argument is used.
    EXPECT_EQ(skinsFolder(program, "../share/veltrax", "/elsewhere"), "/elsewhere/skins/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(prefix + "/share/veltrax/skins")));
    EXPECT_EQ(skinsFolder(program, "../share/veltrax", "/elsewhere"), prefix + "/share/veltrax/skins/");
    // The program folder may also come without its final slash; simply joining the strings would
    // give "bin../share".
    EXPECT_EQ(skinsFolder(prefix + "/bin", "../share/veltrax", "/elsewhere"), prefix + "/share/veltrax/skins/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program + "skins")));
    EXPECT_EQ(skinsFolder(program, "../share/veltrax", "/elsewhere"), program + "skins/");
}

// ---- Registry -------------------------------------------------------------------------------

TEST(Registry, KeyboardFirstThenMouse) {
    vx::devices::DeviceHost host;
    DeviceRegistry reg;
    // Starts non-empty to show that a successful build clears the message.
    std::string message = "x";
    ASSERT_TRUE(reg.build(host, false, &message));
    EXPECT_TRUE(message.empty());
    ASSERT_EQ(reg.count(), 2);
    // The casts check the concrete class, and so the order, which decides what currentDevice 0
    // stands for.
    EXPECT_NE(dynamic_cast<vx::devices::KeyboardD55*>(reg.deviceAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<vx::devices::MouseR17*>(reg.deviceAt(1)), nullptr);
    // An index outside the list gives null at both ends, so callers can test the result instead of
    // the range.
    EXPECT_EQ(reg.deviceAt(2), nullptr);
    EXPECT_EQ(reg.deviceAt(-1), nullptr);
    EXPECT_EQ(reg.currentDevice, 0);
    EXPECT_FALSE(reg.deviceAt(0)->isVirtual());

    // Building again replaces the objects; demo mode marks them virtual.
    ASSERT_TRUE(reg.build(host, true));
    ASSERT_EQ(reg.count(), 2);
    EXPECT_TRUE(reg.deviceAt(0)->isVirtual());
    EXPECT_TRUE(reg.deviceAt(1)->isVirtual());

    reg.clear();
    EXPECT_EQ(reg.count(), 0);
}

TEST(Registry, FailedBuilds) {
    vx::devices::DeviceHost host;
    // Holds the host by reference, so this factory may be called only while the host exists.
    auto mouse = [&host] { return std::make_unique<vx::devices::MouseR17>(host); };
    auto nothing = [] { return std::unique_ptr<vx::devices::Device>(); };
    DeviceRegistry reg;
    std::string message;

    EXPECT_FALSE(reg.build(std::vector<DeviceRegistry::Factory>{}, false, &message));
    EXPECT_EQ(message, "deviceMaxCount <= 0");
    EXPECT_EQ(reg.count(), 0);

    // One entry above the limit. The first factory could make a real mouse, so the count of 0
    // shows that a refused list leaves no device behind.
    std::vector<DeviceRegistry::Factory> many(DEVICE_MAX_COUNT + 1, nothing);
    many[0] = mouse;
    EXPECT_FALSE(reg.build(many, false, &message));
    EXPECT_EQ(message, "deviceMaxCount > DEVICE_MAX_COUNT!!");
    EXPECT_EQ(reg.count(), 0);

    // A creation that yields nothing still counts, and fails without a message.
    EXPECT_FALSE(reg.build({mouse, nothing}, false, &message));
    EXPECT_TRUE(message.empty());
    // The empty slot is counted, so an index below count() can still give null and has to be
    // checked.
    EXPECT_EQ(reg.count(), 2);
    EXPECT_EQ(reg.deviceAt(1), nullptr);

    // The limit is inclusive, and a build can succeed on a registry whose last build failed.
    std::vector<DeviceRegistry::Factory> full(DEVICE_MAX_COUNT, mouse);
    EXPECT_TRUE(reg.build(full, false, &message));
    EXPECT_EQ(reg.count(), DEVICE_MAX_COUNT);
}

}  // namespace
