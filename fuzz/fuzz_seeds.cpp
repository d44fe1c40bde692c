// fuzz_seeds: writes the seed corpora of the fuzz targets from what the
// build makes, so that no large binary lies in the repository:
//
//   fuzz_seeds OUTDIR
//
// writes OUTDIR/<target>/<seed> for: the carried firmware images as Intel
// HEX and their file names; the models' default profile records (43,407
// and 13,449 bytes) and an empty "macro.orb" (30,004) with a new ".macro"
// record; the emulated devices' report descriptors, their input reports
// and the keyboard's layout features. tests/fuzz-seeds/<target>/ holds the
// small hand-written seeds (texts, a tiny picture); the fuzz runs take both.
#include "devices/keyboard/keyboard_profile.h"
#include "devices/keyboard/keyboard_protocol.h"
#include "devices/mouse/mouse_profile.h"
#include "devices/mouse/mouse_r17.h"
#include "devices/sum.h"
#include "emulator/identities.h"
#include "emulator/session.h"
#include "firmware/data/fw_data.h"
#include "macros/macro_store.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

QString g_out;

bool put(const char* target, const char* name, const void* data, size_t size) {
    const QString dir = g_out + u'/' + QString::fromLatin1(target);
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QString::fromLatin1(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(static_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target, name);
        return false;
    }
    return true;
}

bool put(const char* target, const char* name, const std::vector<uint8_t>& bytes) {
    return put(target, name, bytes.data(), bytes.size());
}

bool put(const char* target, const char* name, const std::string& text) {
    return put(target, name, text.data(), text.size());
}

// A zeroed record with the model's defaults and its file checksum.
std::vector<uint8_t> defaultRecord(const vx::devices::ProfileFormat& format) {
    std::vector<uint8_t> record(format.recordSize, 0);
    format.fillDefaults(0, record);
    const uint16_t sum = vx::devices::sum16(format.seed, record.data(), record.size() - 2);
    record[record.size() - 2] = uint8_t(sum);
    record[record.size() - 1] = uint8_t(sum >> 8);
    return record;
}

// Length-prefixed reports for device_report_fuzz (see there): selector
// byte, then for each report a length byte and the bytes.
std::vector<uint8_t> reportStream(uint8_t selector, const std::vector<std::vector<uint8_t>>& reports) {
    std::vector<uint8_t> out{selector};
    for (const auto& r : reports) {
        out.push_back(uint8_t(r.size()));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 1;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    // Firmware files: the first byte of an intel_hex_fuzz input chooses
    // whether record sums are fixed (0: the text as it is).
    ok &= put("intel_hex_fuzz", "mouse", std::string(1, '\0') + vx::fwdata::kMouseHexText);
    ok &= put("intel_hex_fuzz", "keyboard", std::string(1, '\0') + vx::fwdata::kKeyboardHexText);
    ok &= put("firmware_name_fuzz", "mouse", std::string(vx::fwdata::kMouseHexFileName));
    ok &= put("firmware_name_fuzz", "keyboard", std::string(vx::fwdata::kKeyboardHexFileName));

    // Records of the files the configurator keeps.
    ok &= put("profile_file_fuzz", "mouse", defaultRecord(vx::devices::mouseProfileFormat()));
    ok &= put("profile_file_fuzz", "keyboard", defaultRecord(vx::devices::keyboardProfileFormat()));
    {
        QTemporaryDir dir;
        vx::macros::MacroStore store(dir.path().toStdString() + "/");
        store.loadStore(true);
        store.saveStore();
        QFile f(QString::fromStdString(store.storeFileName()));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            ok &= put("macro_file_fuzz", "store", b.constData(), size_t(b.size()));
        } else {
            ok = false;
        }
        vx::macros::MacroFile file{};
        file.record = vx::macros::newMacroRecord();
        uint16_t sum = 0x9999;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&file.record);
        for (size_t i = 0; i < sizeof file.record; ++i) sum = uint16_t(sum + bytes[i]);
        file.checksum.set(sum);
        ok &= put("macro_file_fuzz", "macro", &file, sizeof file);
    }

    // The emulated devices: descriptors, input reports, layout features.
    ok &= put("report_descriptor_fuzz", "mouse_vendor", vx::emu::mouseVendorDescriptor());
    ok &= put("report_descriptor_fuzz", "mouse_pointer", vx::emu::mousePointerDescriptor());
    ok &= put("report_descriptor_fuzz", "keyboard_vendor", vx::emu::keyboardVendorDescriptor());
    ok &= put("report_descriptor_fuzz", "keyboard_boot", vx::emu::keyboardBootDescriptor());
    ok &= put("sysfs_uevent_fuzz", "descriptor", vx::emu::mouseVendorDescriptor());
    {
        using vx::devices::MouseR17;
        std::vector<uint8_t> status(63, 0), memory(63, 0), button(63, 0);
        status[0] = MouseR17::kInStatus;
        status[1] = 1;
        status[2] = 2;
        memory[0] = MouseR17::kInMemory;
        memory[1] = 0xBE;
        button[0] = MouseR17::kInButton;
        button[1] = 0xC2;
        ok &= put("device_report_fuzz", "mouse", reportStream(0, {status, memory, button}));
        ok &= put("device_report_fuzz", "keyboard", reportStream(1, {status, button}));
    }
    {
        vx::emu::EmulatorOptions options;
        options.withMouse = false;
        options.timing = vx::emu::TimingModel::instant();
        vx::hid::HidController controller(vx::emu::createEmulatedSession(options));
        controller.rescan();
        vx::platform::waitUntil([] { return false; }, 20);
        vx::hid::HidDevice* kb = controller.checkOutByCallback(
            [](vx::hid::HidDevice& d) { return d.caps().usagePage == 0xFF19; });
        std::vector<uint8_t> layout;
        // Matrix description, key map, live colours, second map: each
        // feature without its report id, at the lengths the object reads.
        const std::pair<uint8_t, size_t> features[] = {
            {vx::emu::kbfeature::kMatrix, vx::devices::d55::kMatrixLength},
            {vx::emu::kbfeature::kKeyMap, vx::devices::d55::kKeyMapLength},
            {vx::emu::kbfeature::kLiveColours, vx::emu::kKbLiveColoursLength},
            {vx::emu::kbfeature::kSecondMap, size_t(vx::emu::kKbSecondRows) * vx::emu::kKbSecondCols},
        };
        for (const auto& [id, length] : features) {
            std::vector<uint8_t> buf(length + 1, 0);
            buf[0] = id;
            if (!kb || !kb->getFeature(buf.data(), buf.size())) {
                ok = false;
                break;
            }
            layout.insert(layout.end(), buf.begin() + 1, buf.end());
        }
        if (kb) controller.checkIn(kb);
        ok &= put("keyboard_layout_fuzz", "standard", layout);
    }
    return ok ? 0 : 1;
}
