/*
 * Checks how device requests become typed text or started programs, and the helpers below that. A
 * request code picks an action and a slot, the dispatcher reads the slot's text from the device,
 * and the text goes to a TextTyper or to openLaunchPath(). The tests replace the typer and the URL
 * opener with recorders, while scripts are really run as child processes and report back through a
 * marker file. Posted requests and the waits for markers need a running event loop, which
 * QTest::qWaitFor supplies.
 */
#include "shell/services/run_action.h"
#include "shell/services/text_typer.h"
#include "tests/support/fake_device.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vx::shell::LaunchPlatform;
using vx::shell::RunActionDispatcher;
using Outcome = vx::shell::RunActionDispatcher::Outcome;

namespace {

// Stands in for the desktop typer: it keeps the texts in call order and reports success, which the
// dispatcher turns into Outcome::Typed.
class RecordingTyper : public vx::shell::TextTyper {
public:
    bool typeText(const QString& text) override {
        typed << text;
        return true;
    }
    QStringList typed;
};

// The buffer is cleared first, so nothing of a longer earlier text remains and the new one ends in
// zeros. The text must be shorter than kPathUnits for a closing zero to remain.
void setSlotText(std::array<char16_t, vx::devices::Device::kPathUnits>& buffer, const QString& text) {
    buffer.fill(0);
    for (int i = 0; i < text.size(); ++i) buffer[size_t(i)] = text[i].unicode();
}

// Returns an empty string if the file can't be opened, which callers test for. The file is closed
// before it is made executable, because Linux refuses to run a program that is still open for
// writing.
QString writeScript(const QString& path, const QString& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Keeps the default platform but swaps its URL opener for one that records and reports success.
// The lambda holds a pointer to this object, so the log must outlive the platform copies made from
// it.
struct UrlLog {
    QList<QUrl> urls;
    LaunchPlatform platform() {
        LaunchPlatform p = vx::shell::defaultLaunchPlatform();
        p.openUrl = [this](const QUrl& u) {
            urls << u;
            return true;
        };
        return p;
    }
};

}  // namespace

// The low digit of the code is the slot and the high part the action: 0xC3 types send[3] and 0x83
// opens launch[3]. Slot 2 has no text, so 0xC2 and 0x82 find nothing to do. Device 1 resolves to
// null and its request is ignored.
TEST(RunActionTest, RequestsAreCheckedAndRouted) {
    vx::devices::DeviceHost host;
    vx::test::FakeDevice device(host);
    setSlotText(device.send[3], QString::fromUtf16(u"hi \U0001F600"));
    setSlotText(device.launch[3], "https://example.org/x");
    RecordingTyper typer;
    UrlLog log;
    RunActionDispatcher dispatcher([&](int i) { return i == 0 ? static_cast<vx::devices::Device*>(&device) : nullptr; },
                                   [&](const vx::devices::Device& d) { return &d == &device ? 0 : -1; }, &typer,
                                   log.platform());
    struct Case {
        int device;
        uint8_t code;
        Outcome outcome;
    };
    const Case cases[] = {
        {0, 0xF1, Outcome::Ignored}, {0, 0xF0, Outcome::Ignored},     {0, 0x43, Outcome::Ignored},
        {1, 0xC3, Outcome::Ignored}, {0, 0xC2, Outcome::NothingToDo}, {0, 0xC3, Outcome::Typed},
        {0, 0x83, Outcome::Launched}, {0, 0x82, Outcome::NothingToDo},
    };
    for (const Case& c : cases) EXPECT_EQ(dispatcher.run(c.device, c.code), c.outcome) << std::hex << int(c.code);
    EXPECT_EQ(typer.typed, QStringList{QString::fromUtf16(u"hi \U0001F600")});
    ASSERT_EQ(log.urls.size(), 1);
    EXPECT_EQ(log.urls[0], QUrl("https://example.org/x"));
}

TEST(RunActionTest, PostedRequestsRunFromTheEventLoopForTheirOwnDevice) {
    vx::devices::DeviceHost host;
    vx::test::FakeDevice shown(host), other(host), stranger(host);
    setSlotText(shown.send[0], "shown");
    setSlotText(other.send[0], "other");
    setSlotText(stranger.send[0], "stranger");
    RecordingTyper typer;
    std::vector<Outcome> outcomes;
    // The two lookups must agree with each other: shown is 0, other is 1, and the stranger gets
    // -1, which marks it as unknown to the program.
    auto deviceAt = [&](int i) -> vx::devices::Device* { return i == 0 ? &shown : i == 1 ? &other : nullptr; };
    auto indexOf = [&](const vx::devices::Device& d) { return &d == &shown ? 0 : &d == &other ? 1 : -1; };
    RunActionDispatcher dispatcher(deviceAt, indexOf, &typer);
    QObject::connect(&dispatcher, &RunActionDispatcher::handled, [&](Outcome o) { outcomes.push_back(o); });
    // The request of the device that is not shown types that device's text;
    // a device object that is not the program's is not acted on.
    dispatcher.post(other, 0xC0);
    dispatcher.post(stranger, 0xC0);
    EXPECT_TRUE(outcomes.empty());   // queued, not run inside the caller
    // Waiting runs the event loop, and that is what delivers the queued request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::Typed});
    EXPECT_EQ(typer.typed, QStringList{"other"});
}

TEST(RunActionTest, LaunchPathRunsThatExactFileWithoutAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("my tools;touch injected");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = dir.filePath("marker");
    // The file name itself holds shell syntax, so passing it through a shell would leave an extra
    // file behind. The script writes to a temporary name and then renames it, so the marker
    // appears with its content complete and the wait can't catch a half-written file.
    const QString script = writeScript(folder + "/run me;touch injected2 $(touch injected3)",
                                       "pwd > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'");
    ASSERT_FALSE(script.isEmpty());
    UrlLog log;
    ASSERT_TRUE(vx::shell::openLaunchPath(script, log.platform()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
    EXPECT_EQ(readAll(marker), QDir(folder).absolutePath());  // started in its own folder
    // Both folders are searched, since a stray command could have run in the test's folder or in
    // the script's own.
    for (const char* name : {"injected", "injected2", "injected3"}) {
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name;
        EXPECT_FALSE(QFile::exists(folder + "/" + name)) << name;
    }
    EXPECT_TRUE(log.urls.isEmpty());
}

TEST(RunActionTest, DocumentsUrlsAndMissingPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This file is not executable, so it goes to the URL opener as a local file URL instead of
    // being started.
    const QString doc = dir.filePath("notes; rm x.txt");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    UrlLog log;
    EXPECT_TRUE(vx::shell::openLaunchPath(doc, log.platform()));
    EXPECT_TRUE(vx::shell::openLaunchPath("mailto:someone@example.org", log.platform()));
    EXPECT_FALSE(vx::shell::openLaunchPath(dir.filePath("missing"), log.platform()));
    EXPECT_FALSE(vx::shell::openLaunchPath("", log.platform()));
    // Two entries for four calls: the missing path and the empty one fail before the opener is
    // reached.
    ASSERT_EQ(log.urls.size(), 2);
    EXPECT_EQ(log.urls[0], QUrl::fromLocalFile(doc));
    EXPECT_EQ(log.urls[1].scheme(), "mailto");
    EXPECT_TRUE(vx::shell::looksLikeUrl("http://x"));
    // A drive letter with its colon resembles a scheme, but must still count as a path.
    EXPECT_FALSE(vx::shell::looksLikeUrl("C:\\Program Files\\x.exe"));
    EXPECT_FALSE(vx::shell::looksLikeUrl("/usr/bin/x"));
}

TEST(RunActionTest, ShellExecuteSplitsParametersWithoutAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath("args");
    const QString script = writeScript(dir.filePath("show args"), "printf '%s|' \"$@\" > '" + marker +
                                                                     ".tmp' && mv '" + marker + ".tmp' '" + marker + "'");
    UrlLog log;
    // Quotes keep "one two" together as a single argument. The rest is cut at blanks without
    // regard to shell syntax, so $(touch bad) falls into two arguments. The script prints a bar
    // after each argument, which makes the cuts visible.
    ASSERT_TRUE(vx::shell::shellExecuteFile("open", script, "\"one two\" three;$(touch bad)", {}, log.platform()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
    EXPECT_EQ(readAll(marker), "one two|three;$(touch|bad)|");  // split on blanks, never run
    EXPECT_FALSE(QFile::exists(dir.filePath("bad")));
    // The verb matters too: the same script that ran with "open" is refused with "runas".
    EXPECT_FALSE(vx::shell::shellExecuteFile("runas", script, {}, {}, log.platform()));
}

TEST(TextTyperTest, KeysymsAndCharacters) {
    struct Case {
        char32_t c;
        uint32_t keysym;
    };
    const Case cases[] = {{U'a', 0x61},     {U'~', 0x7E},         {U'\u00e9', 0xE9},  {U'\n', 0xFF0D},
                          {U'\t', 0xFF09},  {U'\u20ac', 0x10020AC}, {U'\U0001F600', 0x101F600},
                          {U'\x01', 0},     {U'\x7f', 0}};
    // Printable Latin-1 characters are their own X keysym, and characters beyond them get
    // 0x1000000 added: U+20AC becomes 0x10020AC. Newline and tab map to the Return and Tab keys,
    // while control characters without a key give 0.
    for (const Case& c : cases) EXPECT_EQ(vx::shell::keysymForCharacter(c.c), c.keysym) << uint32_t(c.c);
    // The surrogate pair must come out as one character, and the lone high surrogate at the end is
    // dropped.
    const QString text = QString::fromUtf16(u"a\U0001F600b") + QChar(0xD800);
    EXPECT_EQ(vx::shell::charactersOf(text), (std::vector<char32_t>{U'a', U'\U0001F600', U'b'}));
}

TEST(TextTyperTest, WithoutADisplayNothingIsTyped) {
    const QByteArray saved = qgetenv("DISPLAY");
    // The variable is removed before the typer is created, so neither creation nor typing can find
    // a display. A typer object is still returned, and the failure shows in typeText().
    qunsetenv("DISPLAY");
    auto typer = vx::shell::createDesktopTextTyper();
    ASSERT_NE(typer, nullptr);
    EXPECT_FALSE(typer->typeText("hello"));
    if (!saved.isEmpty()) qputenv("DISPLAY", saved);
}
