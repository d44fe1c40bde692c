// The dump tool reports what support needs to see: names, actions with
// their captions, settings, and checksums that do not match.
#include "devices/mouse/mouse_profile.h"
#include "macros/macro_store.h"
#include "tests/support/test_util.h"
#include "tools/vxdump/dump.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vx::tools;
using vx::test::rawBytes;

namespace {

// The text is returned even when dump() reports failure, so a test can look at the error message
// too. Callers that want only the text leave out ok.
std::string dumpText(FileKind k, const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
    std::ostringstream out;
    bool r = dump(k, bytes, out);
    if (ok) *ok = r;
    return out.str();
}

TEST(VxDump, MouseProfileShowsActionsSettingsAndBadChecksums) {
    auto p = std::make_unique<vx::devices::MouseProfile>();
    // The profile index counts from 0 and the name from 1, so index 1 shows up as "PROFILE2".
    vx::devices::buildDefaultMouseProfile(*p, 1);
    std::vector<uint8_t> bytes = rawBytes(*p);
    // The name "x" has no extension to go by, which leaves the byte count to identify the kind.
    EXPECT_EQ(guessKind("x", bytes.size()), FileKind::MouseProfile);
    bool ok = false;
    std::string text = dumpText(FileKind::MouseProfile, bytes, &ok);
    EXPECT_TRUE(ok);
    for (const char* want : {"mouse profile \"PROFILE2\"", "menu entry: MouseBtnLeft", "caption: language row 13",
                             "code 18 = 800 DPI", "double click 550 ms", "file checksum: "})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find("BAD"), std::string::npos);

    // Flipping one bit with XOR changes the byte whatever its value was.
    bytes[43324 + 3] ^= 1;  // brightness changed, no checksum updated
    text = dumpText(FileKind::MouseProfile, bytes);
    EXPECT_NE(text.find("file checksum: "), std::string::npos);
    size_t bad = 0;
    for (size_t at = text.find("BAD"); at != std::string::npos; at = text.find("BAD", at + 1)) ++bad;
    EXPECT_EQ(bad, 2u) << text;  // the settings block and the file

    // A single byte too many is enough for dump() to return false, and the text must then give the
    // reason.
    bytes.push_back(0);
    text = dumpText(FileKind::MouseProfile, bytes, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("wrong size"), std::string::npos);
}

TEST(VxDump, MacroEventsAreNamed) {
    vx::macros::MacroFile f;
    f.record = vx::macros::newMacroRecord();
    f.record.name.set(u"Jump");
    f.record.descriptor.count = 4;
    // The items hold a kind and a value together: 0xC032 is a delay whose low part 0x32 is 50,
    // printed as "delay 50 ms". The other three are presses of a key, a mouse button and a media
    // key.
    f.record.descriptor.setItem(0, 0x002C);
    f.record.descriptor.setItem(1, 0xC032);
    f.record.descriptor.setItem(2, 0x2001);
    f.record.descriptor.setItem(3, 0x10E9);
    // The checksum is computed from the record, so it has to be set after the name and the items.
    f.checksum.set(vx::macros::exportChecksum(f.record));
    // Here the extension is the clue. The guessed kind goes straight into the dump, so a wrong
    // guess makes the expected lines go missing.
    std::string text = dumpText(guessKind("a.macro", sizeof f), rawBytes(f));
    for (const char* want : {"name \"Jump\"", "press Spacebar", "delay 50 ms", "press mouse Left", "press Volume+",
                             "checksum: "})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace
