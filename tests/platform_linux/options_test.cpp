/*
 * Checks how option values and the emulation switch are read from a raw argv, with an environment
 * variable as the switch's second source. Table rows are turned into a null-terminated argv by
 * Args and handed to the parsing functions together with its count. Rows that involve the
 * environment also hold an EnvGuard for one loop pass, so a row sees neither the caller's setting
 * nor that of the row before.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using vx::platform::hasOption;
using vx::platform::optionValue;
using vx::platform::wantsEmulation;

namespace {

// argv built from a list, program name first.
struct Args {
    // The program name goes in before any pointer is taken, because inserting shifts the strings
    // and may reallocate them. The pointers lead into this object's own strings, so a copy of an
    // Args would still point at the original.
    explicit Args(std::vector<std::string> a) : strings(std::move(a)) {
        strings.insert(strings.begin(), "prog");
        for (auto& s : strings) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    // Counts the strings, not the pointers, which leaves out the closing null: one option gives
    // argc 2 and three pointers.
    int argc() const { return int(strings.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> strings;
    std::vector<char*> ptrs;
};

// Sets or clears an environment variable for the life of the object.
struct EnvGuard {
    EnvGuard(const char* name, const char* value) : name(name) {
        // The old value is copied before setenv or unsetenv can invalidate getenv's pointer. An
        // unset variable leaves saved empty, which the destructor can tell from one set to "".
        if (const char* old = std::getenv(name)) saved = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        if (saved) ::setenv(name, saved->c_str(), 1);
        else ::unsetenv(name);
    }
    // Kept as a bare pointer, so the name must outlive the guard; a string literal does.
    const char* name;
    std::optional<std::string> saved;
};

}  // namespace

TEST(Options, OptionValue) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> value;
    } cases[] = {
        {{"--config-dir", "/tmp/a"}, "/tmp/a"},
        {{"--config-dir=/tmp/b"}, "/tmp/b"},
        {{"--config-dir="}, ""},
        {{"--config-dir=a=b"}, "a=b"},
        {{"--emulate", "--config-dir", "x y"}, "x y"},
        {{"--config-dir", "a", "--config-dir=b"}, "b"},        // the last one wins
        {{"--config-dir"}, std::nullopt},                      // no value
        {{"--config-dir", "--emulate"}, std::nullopt},         // next option is no value
        {{"--config-dir=--emulate"}, "--emulate"},
        {{"--config-dir", "-"}, "-"},
        {{"--config-directory=x"}, std::nullopt},              // another option
        {{"--config-dirx", "y"}, std::nullopt},
        {{"config-dir", "x"}, std::nullopt},
        {{"--", "--config-dir", "x"}, std::nullopt},           // after "--": no options
        {{"--config-dir", "--"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (auto& c : cases) {
        Args a(c.args);
        std::string shown;
        for (auto& s : c.args) shown += "[" + s + "]";
        // Comparing optionals keeps "--config-dir=" (an empty value) apart from a bare
        // "--config-dir" (no value).
        EXPECT_EQ(optionValue(a.argc(), a.argv(), "--config-dir"), c.value) << shown;
    }
    // The program name is never an option.
    Args self({});
    self.strings[0] = "--config-dir=x";
    // Assigning the string may have moved its characters, so the pointer is taken again.
    self.ptrs[0] = self.strings[0].data();
    EXPECT_EQ(optionValue(self.argc(), self.argv(), "--config-dir"), std::nullopt);
}

TEST(Options, WantsEmulation) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        bool want;
    } cases[] = {
        {{}, nullptr, false},
        {{"--emulate"}, nullptr, true},
        {{"--hid-trace", "t.txt", "--emulate"}, nullptr, true},
        {{"--emulated"}, nullptr, false},
        {{"--", "--emulate"}, nullptr, false},
        {{}, "1", true},
        {{}, "true", true},
        {{}, " YES ", true},
        {{}, "0", false},
        {{}, "", false},
        {{}, "no", false},
        {{"--emulate"}, "0", true},
    };
    for (auto& c : cases) {
        // A null env clears the variable, so a setting in the tester's shell can't turn a false
        // row true.
        EnvGuard env("VELTRAX_EMULATE", c.env);
        Args a(c.args);
        std::string shown = c.env ? std::string("env=") + c.env : "no env";
        for (auto& s : c.args) shown += " [" + s + "]";
        EXPECT_EQ(wantsEmulation(a.argc(), a.argv()), c.want) << shown;
    }
}

TEST(Options, HasOptionMatchesWholeWords) {
    Args a({"--emulate", "--hide=1"});
    EXPECT_TRUE(hasOption(a.argc(), a.argv(), "--emulate"));
    // "--hide=1" carries a value and "--emu" is only a prefix of "--emulate", so neither counts as
    // a match.
    EXPECT_FALSE(hasOption(a.argc(), a.argv(), "--hide"));
    EXPECT_FALSE(hasOption(a.argc(), a.argv(), "--emu"));
}
