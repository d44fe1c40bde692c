// veltraxctl flash as a user runs it, on the emulated updater devices whose
// mouse keeps its program flash in the state folder ("R17-flash.bin"): a
// file that is not a whole image of the device is refused before anything
// is erased, and a mouse left in boot mode by an update that did not end is
// found and brought back.
#include "emulator/boot/mouse_boot.h"
#include "firmware/data/fw_data.h"
#include "firmware/intel_hex.h"
#include "platform/file_lock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Result {
    int exitCode = -1;
    std::string out, err;
};

class FlashCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString state() const { return dir_.filePath(QStringLiteral("state")); }
    QString flashFile() const { return dir_.filePath(QStringLiteral("state/R17-flash.bin")); }

    Result flash(const QString& device, const QString& file) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(VELTRAXCTL_PATH),
                {"--emulate", "--emulator-latency", "0", "--emulator-state", state(), "--config-dir",
                 dir_.filePath("config"), "flash", "--device", device, file});
        EXPECT_TRUE(p.waitForFinished(120000));
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }

    void writeFlash(const std::vector<uint8_t>& flash) {
        QDir().mkpath(state());
        QFile f(flashFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(flash.data()), qint64(flash.size())), qint64(flash.size()));
    }
    std::vector<uint8_t> readFlash() const {
        QFile f(flashFile());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return {b.begin(), b.end()};
    }

    QString writeFile(const char* name, const std::string& text) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return path;
    }

    // The carried mouse image, as the file the configurator expects.
    QString mouseFile() { return writeFile(vx::fwdata::kMouseHexFileName, vx::fwdata::kMouseHexText); }

    QTemporaryDir dir_;
};

std::string firstLines(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return text.substr(0, at == std::string::npos ? text.size() : at);
}

// Refused files: exit 5, and the mouse's flash is what it was.
TEST_F(FlashCli, FilesThatAreNotWholeImagesEraseNothing) {
    const std::vector<uint8_t> before = vx::emu::MouseBootSide::makeApplication(0x0005);
    writeFlash(before);
    const std::string mouse = vx::fwdata::kMouseHexText;
    const std::string name = vx::fwdata::kMouseHexFileName;
    std::string huge(vx::firmware::kMaxHexFileSize + 1, '\n');
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated", firstLines(mouse, 200)},
        {"truncated, end record added", firstLines(mouse, 200) + ":00000001FF\n"},
        {"end record only", ":00000001FF\n"},
        {"the keyboard's image", vx::fwdata::kKeyboardHexText},
        {"oversized", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Named as the mouse's file, so only the contents can refuse it.
        const QString path = writeFile(name.c_str(), c.text);
        const Result r = flash("mouse", path);
        EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
        EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
        EXPECT_EQ(readFlash(), before);
    }
    // The mouse's file for the keyboard.
    const Result r = flash("keyboard", mouseFile());
    EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
}

// A mouse left in boot mode (its flash erased, or written half) is listed
// only as its boot device: flash finds it and finishes the update.
TEST_F(FlashCli, MouseLeftInBootModeIsRecovered) {
    vx::firmware::HexError error;
    const QString file = mouseFile();
    ASSERT_FALSE(vx::firmware::loadHexFirmware(file.toStdString(), nullptr, &error));
    const vx::firmware::ImageBytes image = vx::firmware::firmwareImage();

    std::vector<uint8_t> half(0x10000, 0xFF);
    std::memcpy(half.data() + 0xC000, image.data() + 0xC000, 0x1C00);
    for (const auto& left : {std::vector<uint8_t>(0x10000, 0xFF), half}) {
        writeFlash(left);
        const Result r = flash("mouse", file);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("boot mode"), std::string::npos) << r.out;
        const std::vector<uint8_t> after = readFlash();
        ASSERT_EQ(after.size(), 0x10000u);
        EXPECT_EQ(std::memcmp(after.data() + 0xC000, image.data() + 0xC000, 0x3800), 0);
    }
    // Now current: an ordinary update of the application works as well.
    const Result again = flash("mouse", file);
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(again.out.find("boot mode"), std::string::npos) << again.out;
}

// Another program drives the same emulated devices: flash refuses (exit 6)
// and the flash stays as it was.
TEST_F(FlashCli, RefusedWhileAnotherProgramHoldsTheDevices) {
    const std::vector<uint8_t> before = vx::emu::MouseBootSide::makeApplication(0x0005);
    writeFlash(before);
    vx::platform::FileLock lock;
    ASSERT_EQ(lock.acquire(QDir(state()).filePath("devices.lock")), vx::platform::FileLock::Result::Taken);
    const Result r = flash("mouse", mouseFile());
    EXPECT_EQ(r.exitCode, 6) << r.out << r.err;
    EXPECT_NE(r.err.find("another program drives the devices"), std::string::npos) << r.err;
    EXPECT_EQ(readFlash(), before);
    lock.release();
    EXPECT_EQ(flash("mouse", mouseFile()).exitCode, 0);
}

}  // namespace
