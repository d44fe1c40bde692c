// veltraxctl's grammar, read from a command table: where options may stand,
// what "--" does, noun groups, the checks the table implies and the help it
// generates. The table here has a noun group the program does not have yet,
// so the group rules are tested before the first group command arrives.
#include "tools/veltraxctl/veltraxctl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vx::veltraxctl {
namespace {

// What a handler was called with.
struct Call {
    // The command's words joined by a space, so a group's verb is recorded as "macro list" and a
    // plain command as "show".
    std::string command;
    // The words left for the command once its own name, the options with their values and the "--"
    // separator are taken out.
    std::vector<std::string> args;
    CtlOptions options;
};

// Runs command lines in-process against a small table whose rows share one recording handler. A
// test then judges the exit code, the two streams and calls_. GoogleTest builds a new fixture for
// each test, so calls_ starts empty.
class Grammar : public ::testing::Test {
protected:
    Grammar() {
        using Need = CommandOption::Need;
        // The handler copies what it was given into calls_, so a test can look at it after the
        // call has returned. It succeeds whatever it gets, so any other exit code in these tests
        // comes from the grammar and not from a handler.
        auto record = [this](const Invocation& inv) {
            calls_.push_back(Call{inv.command->words(), inv.args, inv.options});
            return kExitOk;
        };
        // The rows differ in the shape of their arguments: none, one, two, optional in brackets,
        // and repeated with "...". The tests below expect these texts word for word in usage and
        // help output, so a changed row needs its expected lines changed too. Rows marked
        // TextOrJson accept --json, the Text rows refuse it.
        table_ = {
            {"", "show", "", "a record", {{"device"}}, Access::Files, Output::TextOrJson, record},
            {"", "pick", "N", "one number", {{"device"}, {"profile"}}, Access::Files, Output::Text, record},
            {"", "copy", "N FILE", "two words", {}, Access::Files, Output::Text, record},
            {"", "burn", "[FILE]", "a word or none", {{"device", Need::Required}}, Access::Files, Output::Text,
             record},
            {"macro", "list", "", "the group's listing", {}, Access::Files, Output::TextOrJson, record},
            {"macro", "set", "NAME VALUE...", "a name and values", {}, Access::Files, Output::Text, record},
        };
    }

    struct Result {
        // Overwritten by run(); -1 is none of the codes the tests expect.
        int code = -1;
        std::string out, err;
    };
    // Has the same name as the function under test and hides it inside the class, hence the fully
    // qualified call. String streams keep stdout and stderr apart, so a test can require that one
    // of them stayed empty.
    Result run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        Result r;
        r.code = vx::veltraxctl::run(table_, args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    CommandTable table_;
    // One entry for each time a handler ran: a size of 1 shows that the line was dispatched
    // exactly once, an empty list that it was stopped before dispatch.
    std::vector<Call> calls_;
};

// ---- lines that run ----------------------------------------------------------------------

struct RunCase {
    // Becomes part of the GoogleTest name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> args;
    std::string command;
    std::vector<std::string> commandArgs;
    // Empty when the line does not give the option.
    std::string device;   // --device as the handler sees it
    // Kept as text: the grammar hands over "-5" as it stands and does not judge it as a number.
    std::string profile;  // --profile
    bool json;
    // The common options read with them.
    bool emulate = false;
    std::string configDir = "";
    // The value the handler sees when the line has no --emulator-latency, with or without
    // --emulate. The row that passes 0 shows that zero is not taken for "not given".
    int64_t latency = 1000;
};

// Grammar already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GrammarRuns : public Grammar, public ::testing::WithParamInterface<RunCase> {};

TEST_P(GrammarRuns, TheHandlerGetsTheWordsAndOptions) {
    const RunCase& c = GetParam();
    const Result r = run(c.args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    // Must be fatal, because the checks below index calls_[0].
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].command, c.command);
    EXPECT_EQ(calls_[0].args, c.commandArgs);
    EXPECT_EQ(calls_[0].options.device, c.device);
    EXPECT_EQ(calls_[0].options.profile, c.profile);
    EXPECT_EQ(calls_[0].options.json, c.json);
    EXPECT_EQ(calls_[0].options.common.emulate, c.emulate);
    EXPECT_EQ(calls_[0].options.common.configDir.toStdString(), c.configDir);
    EXPECT_EQ(calls_[0].options.common.emulator.timing.outMicros, c.latency);
}

// Traced: in "pick --profile 2 3 --device mouse" the 2 goes to --profile, so 3 alone remains as N.
// An option that needs a value takes the next word even if it starts with a dash. After "--" the
// words are no longer options, but the first may still be the command: "-- copy 1 --x" runs copy
// with "1" and "--x".
INSTANTIATE_TEST_SUITE_P(
    Lines, GrammarRuns,
    ::testing::Values(
        RunCase{"options_before", {"--device", "mouse", "--json", "show"}, "show", {}, "mouse", "", true},
        RunCase{"options_after", {"show", "--json", "--device=keyboard"}, "show", {}, "keyboard", "", true},
        RunCase{"options_between_arguments", {"pick", "--profile", "2", "3", "--device", "mouse"}, "pick", {"3"},
                "mouse", "2", false},
        RunCase{"last_of_a_repeated_option", {"pick", "1", "--device", "keyboard", "--device", "mouse"}, "pick",
                {"1"}, "mouse", "", false},
        RunCase{"dash_dash_makes_a_value", {"pick", "--", "-5"}, "pick", {"-5"}, "", "", false},
        RunCase{"dash_dash_before_the_command", {"--", "copy", "1", "--x"}, "copy", {"1", "--x"}, "", "", false},
        RunCase{"option_value_that_starts_with_a_dash", {"pick", "--profile", "-5", "1"}, "pick", {"1"}, "", "-5",
                false},
        RunCase{"common_options_anywhere",
                {"--emulate", "copy", "1", "f", "--config-dir", "/tmp/c", "--emulator-latency=0"}, "copy",
                {"1", "f"}, "", "", false, true, "/tmp/c", 0},
        RunCase{"common_options_after_dash_dash_are_words", {"copy", "--", "1", "--emulate"}, "copy",
                {"1", "--emulate"}, "", "", false, false},
        RunCase{"optional_argument_left_out", {"burn", "--device", "mouse"}, "burn", {}, "mouse", "", false},
        RunCase{"group_and_verb", {"macro", "list", "--json"}, "macro list", {}, "", "", true},
        RunCase{"group_with_repeated_arguments", {"macro", "set", "a", "1", "2", "3"}, "macro set",
                {"a", "1", "2", "3"}, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lines that are refused ----------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // Matched as a substring, so some rows leave out the "veltraxctl: " prefix.
    const char* message;  // in stderr
    const char* usage;    // the usage line that follows it
};

class GrammarRefuses : public Grammar, public ::testing::WithParamInterface<UsageCase> {};

// A refused line has no effect beyond its message on stderr: the handler is not called and stdout
// stays empty.
TEST_P(GrammarRefuses, ExitOneWithTheReasonAndAUsageLine) {
    const UsageCase& c = GetParam();
    const Result r = run(c.args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_TRUE(calls_.empty()) << "the handler ran";
    EXPECT_EQ(r.out, "") << "nothing on stdout";
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
}

// Expected where no command could be settled on, and also for an unknown option or a missing or
// surplus option value, even after a valid command. Once the command is known and the line breaks
// its row, the command's own usage line is expected instead.
constexpr const char* kGeneral = "usage: veltraxctl [options] COMMAND [SUBCOMMAND] [ARGS]";

// "pick -5" is refused as an unknown option, which is why a negative number needs "--".
// "--device=" does carry a value, the empty one, so it fails the check for mouse or keyboard and
// not the one for a missing value. In "macro set a" the a fills NAME, and VALUE... still wants at
// least one word.
INSTANTIATE_TEST_SUITE_P(
    Lines, GrammarRefuses,
    ::testing::Values(
        UsageCase{"no_command", {}, "no command given", kGeneral},
        UsageCase{"unknown_command", {"frobnicate"}, "veltraxctl: unknown command \"frobnicate\"", kGeneral},
        UsageCase{"unknown_option", {"show", "--frob"}, "veltraxctl: unknown option --frob", kGeneral},
        UsageCase{"negative_number_without_dash_dash", {"pick", "-5"}, "veltraxctl: unknown option -5", kGeneral},
        UsageCase{"option_without_its_value", {"pick", "1", "--profile"}, "veltraxctl: missing value after '--profile'",
                  kGeneral},
        UsageCase{"value_for_a_flag", {"show", "--json=yes"}, "veltraxctl: unexpected value after '--json'", kGeneral},
        UsageCase{"missing_argument", {"copy", "1"}, "veltraxctl: copy: missing argument (N FILE)",
                  "usage: veltraxctl [options] copy N FILE"},
        UsageCase{"missing_every_argument", {"--device", "mouse", "pick"}, "pick: missing argument (N)",
                  "usage: veltraxctl [options] pick [--device mouse|keyboard] [--profile N] N"},
        UsageCase{"one_argument_too_many", {"copy", "1", "f", "g"}, "copy: unexpected argument \"g\"",
                  "usage: veltraxctl [options] copy N FILE"},
        UsageCase{"arguments_to_a_command_without", {"show", "3"}, "veltraxctl: show takes no arguments",
                  "usage: veltraxctl [options] show [--device mouse|keyboard] [--json]"},
        UsageCase{"option_the_command_does_not_take", {"copy", "1", "f", "--device", "mouse"},
                  "veltraxctl: copy does not take --device", "usage: veltraxctl [options] copy N FILE"},
        UsageCase{"json_on_a_command_that_prints_no_record", {"pick", "1", "--json"},
                  "veltraxctl: pick does not take --json", "usage: veltraxctl [options] pick"},
        UsageCase{"required_option_missing", {"burn", "f"}, "veltraxctl: burn needs --device mouse|keyboard",
                  "usage: veltraxctl [options] burn --device mouse|keyboard [FILE]"},
        UsageCase{"device_that_does_not_exist", {"show", "--device", "pen"},
                  "--device takes mouse or keyboard, not \"pen\"", "usage: veltraxctl [options] show"},
        UsageCase{"empty_device", {"show", "--device="}, "--device takes mouse or keyboard, not \"\"",
                  "usage: veltraxctl [options] show"},
        UsageCase{"group_without_its_verb", {"macro"}, "veltraxctl: macro needs a command: list, set", kGeneral},
        UsageCase{"group_with_an_unknown_verb", {"macro", "frob"},
                  "unknown command \"macro frob\"; macro has list, set", kGeneral},
        UsageCase{"verb_of_a_group_alone", {"set", "a", "1"}, "unknown command \"set\"", kGeneral},
        UsageCase{"group_arguments_missing", {"macro", "set", "a"}, "macro set: missing argument (NAME VALUE...)",
                  "usage: veltraxctl [options] macro set NAME VALUE..."},
        UsageCase{"bad_emulator_option", {"show", "--emulator-memory", "frob"},
                  "veltraxctl: --emulator-memory: unknown kind: frob",
                  "usage: veltraxctl [options] show"},
        UsageCase{"help_for_an_unknown_command", {"help", "frob"}, "unknown command \"frob\"", kGeneral}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- help -------------------------------------------------------------------------------------

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<const char*> lines;  // each in stdout
};

class GrammarHelp : public Grammar, public ::testing::WithParamInterface<HelpCase> {};

// Help counts as success and goes to stdout. It is answered before the arguments are checked:
// "macro set --help" succeeds although NAME and VALUE are absent.
TEST_P(GrammarHelp, PrintedOnStdoutFromTheTable) {
    const HelpCase& c = GetParam();
    const Result r = run(c.args);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(calls_.empty()) << "help runs no command";
    for (const char* line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The two leading spaces tie a match to an indented list entry, since a usage line has only one
// space before the command. The whole listing leaves out an optional --device ("pick [--profile N]
// N") but keeps a required one, as for burn; the help of a single command shows both.
INSTANTIATE_TEST_SUITE_P(
    Lines, GrammarHelp,
    ::testing::Values(
        HelpCase{"whole",
                 {"--help"},
                 {kGeneral, "  copy N FILE", "  pick [--profile N] N", "  show [--json]",
                  "  burn --device mouse|keyboard [FILE]", "  macro set NAME VALUE...", "  --device mouse|keyboard",
                  "  --config-dir <DIR>", "  9   the configurator's desktop service", "  6   a configurator"}},
        HelpCase{"help_word", {"help"}, {kGeneral, "  macro list"}},
        HelpCase{"of_a_command",
                 {"help", "pick"},
                 {"usage: veltraxctl [options] pick [--device mouse|keyboard] [--profile N] N", "one number",
                  "  --profile N"}},
        HelpCase{"option_after_a_command", {"show", "-h"}, {"usage: veltraxctl [options] show", "  --json"}},
        HelpCase{"of_a_group", {"help", "macro"}, {"usage: veltraxctl [options] macro COMMAND", "  macro set"}},
        HelpCase{"of_a_group_command", {"macro", "set", "--help"}, {"macro set NAME VALUE...", "a name and values"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own table: every command's words are unique, so the
// dispatcher can reach each of them.
TEST(CommandTable, EveryCommandIsReachable) {
    const CommandTable& table = commandTable();
    // With an empty table the loop below would pass without checking anything.
    ASSERT_FALSE(table.empty());
    for (const Command& c : table) {
        SCOPED_TRACE(c.words());
        int same = 0;
        // Each row also meets itself, so unique words give 1 and two rows with the same words give
        // 2.
        for (const Command& d : table) same += d.words() == c.words();
        EXPECT_EQ(same, 1);
        // A verb standing alone may not be named like a group: the group
        // would hide it.
        if (c.group.empty()) {
            // The loop includes c itself, whose group is empty, so this also demands that the
            // command has a name.
            for (const Command& d : table) EXPECT_NE(d.group, c.name);
        }
        // An option is named in a row by text alone, so a misspelt name would compile; here it
        // must be found among the program's own options.
        for (const CommandOption& o : c.options) EXPECT_NE(findOwnOption(o.name), nullptr) << o.name;
    }
}

}  // namespace
}  // namespace vx::veltraxctl
