// The shell completion files offer every command and option veltraxctl has:
// a command added to the table without its completion fails here.
#include "tools/veltraxctl/veltraxctl.h"

#include <gtest/gtest.h>

#include <QFile>

#include <regex>
#include <string>
#include <vector>

namespace {

std::string readSource(const char* path) {
    QFile f(QStringLiteral(VX_SOURCE_DIR "/") + QLatin1String(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return f.readAll().toStdString();
}

}  // namespace

TEST(Completion, BashAndZshOfferEveryCommandAndOption) {
    const struct {
        const char* file;
        std::string (*commandWord)(const std::string&);
    } shells[] = {
        {"dist/completion/veltraxctl.bash", [](const std::string& w) { return " " + w + " "; }},
        {"dist/completion/_veltraxctl", [](const std::string& w) { return "'" + w + ":"; }},
    };
    // The common options as the help lists them ("  --emulate  ...").
    std::vector<std::string> commonNames;
    const std::string help = vx::veltraxctl::commonOptionsHelp();
    const std::regex optionName("--([a-z][a-z-]*)");
    for (std::sregex_iterator it(help.begin(), help.end(), optionName), end; it != end; ++it)
        commonNames.push_back((*it)[1]);
    ASSERT_GE(commonNames.size(), 10u) << help;
    for (const auto& shell : shells) {
        SCOPED_TRACE(shell.file);
        std::string text = readSource(shell.file);
        // The bash list is one quoted line of words: pad its ends.
        for (char& ch : text)
            if (ch == '"') ch = ' ';
        for (const auto& c : vx::veltraxctl::commandTable()) {
            const std::string word = c.group.empty() ? std::string(c.name) : std::string(c.group);
            EXPECT_NE(text.find(shell.commandWord(word)), std::string::npos) << "command " << word;
        }
        for (const auto& o : vx::veltraxctl::ownOptionTable())
            EXPECT_NE(text.find("--" + std::string(o.name)), std::string::npos) << "option " << o.name;
        for (const std::string& name : commonNames)
            EXPECT_NE(text.find("--" + name), std::string::npos) << "option " << name;
    }
}
