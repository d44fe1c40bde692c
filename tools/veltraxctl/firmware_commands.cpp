// The firmware-file commands of veltraxctl:
//
//   hex FILE
//       reads an Intel HEX firmware file the way the configurator does and
//       prints the image's 16-bit sum, the information block entries and
//       whether the keyboard region's 32-bit sum holds; a malformed file
//       fails with its line number and the reason.
//   flash --device keyboard|mouse FILE
//       checks the file as the configurator does (name pattern, sum, image)
//       and updates the device with it, with a progress bar on a terminal
//       (plain progress lines into a pipe or a log). With --emulate the
//       emulated device starts with old firmware. A mouse left in boot mode
//       by an update that did not end is found and updated too.
#include "tools/veltraxctl/veltraxctl.h"

#include "tools/veltraxctl/ctl_root.h"

#include "devices/keyboard/d55_model.h"
#include "devices/mouse/r17_model.h"
#include "firmware/boot_loader.h"
#include "firmware/firmware_update.h"
#include "firmware/image_layout.h"
#include "firmware/intel_hex.h"
#include "mouseflash/configurator_update.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "shell/lang/language_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace vx::veltraxctl {

namespace {

using namespace vx::firmware;
using vx::hid::HidDevice;

std::string hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

int hexCommand(const Invocation& inv) {
    std::ostream& out = *inv.out;
    std::ostream& err = *inv.err;
    const std::string& file = inv.args[0];
    HexError e;
    if (loadHexFirmware(file, nullptr, &e)) {
        err << file << ": ";
        if (e.line >= 0) err << "line " << e.line + 1 << ": ";
        err << hexErrorText(e.kind) << "\n";
        return kExitFileRefused;
    }
    const ImageBytes& image = firmwareImage();
    out << "image sum (16-bit): " << hex(firmwareImageSum(), 4) << "\n";
    InfoBlock block = readInfoBlock(image);
    out << "information block: "
        << (block.variant == InfoBlockVariant::Keyboard      ? "keyboard"
            : block.variant == InfoBlockVariant::ElevenField ? "eleven-field"
                                                             : "none")
        << "\n";
    for (const auto& line : infoBlockLines(block)) out << "  " << line << "\n";
    out << "keyboard region sum (32-bit at 0x8000): " << (imageSumHolds(image) ? "holds" : "does not hold")
        << " (stored " << hex(storedImageSum(image), 8) << ", computed " << hex(computedImageSum(image), 8)
        << ")\n";
    return kExitOk;
}

int flashCommand(const Invocation& inv) {
    std::ostream& out = *inv.out;
    std::ostream& err = *inv.err;
    const std::string& device = inv.device();
    const std::string& file = inv.args[0];
    const bool keyboard = device == "keyboard";

    // The model's description supplies the rules of its firmware files and
    // the identity of its interface; the root supplies the HID controller.
    const vx::devices::DeviceModel& model = keyboard ? vx::devices::kD55Model : vx::devices::kR17Model;
    RootSettings settings;
    settings.common = inv.options.common;
    settings.role = HidRole::FirmwareUpdate;
    settings.models = {keyboard ? DeviceKind::Keyboard : DeviceKind::Mouse};
    std::unique_ptr<CtlRoot> root = buildRoot(settings);
    for (const std::string& p : root->problems()) err << "veltraxctl: " << p << "\n";

    FirmwareFileCheck check = checkFirmwareFile(firmwareRulesOf(model), file);
    if (check.result != 0) {
        err << file << ": " << painted(inv.terminal.errColour, Paint::Error, "refused") << ": " << check.reason
            << "\n";
        return kExitFileRefused;
    }
    out << file << ": " << painted(inv.terminal.outColour, Paint::Good, "accepted") << " (version " << hex(unsigned(check.version) & 0xFFFF, 4) << ", sum "
        << hex(unsigned(check.sum) & 0xFFFF, 4) << ")\n";

    vx::hid::HidController* controller = &root->controller();
    controller->rescan();
    auto bind = [&]() -> HidDevice* {
        return controller->checkOutByCallback([&](HidDevice& d) { return vx::devices::matchesVendorInterface(model, d); });
    };
    HidDevice* hid = bind();
    // A mouse left in boot mode (an update that did not end) is there only
    // as its boot device: the update takes it as it is.
    const auto devices = controller->devices();
    const bool mouseInBootMode =
        !keyboard && !hid && std::any_of(devices.begin(), devices.end(), [](HidDevice* d) {
            return d->pluggedIn() && !d->checkedOut() && vx::mouseflash::isMouseBootDevice(*d);
        });
    if (!hid && !mouseInBootMode) {
        err << "no " << device << " found\n";
        return kExitNoDevice;
    }
    if (mouseInBootMode) out << "the mouse is in boot mode (an earlier update did not end): updating it\n";

    const auto* english = vx::lang::tableByTag(vx::lang::kTagEnglish);
    auto showRow = [&](int row) {
        out << (english ? english->text(row).toStdString() : std::to_string(row)) << "\n" << std::flush;
    };
    // A bar on a terminal, plain lines into a pipe or a log.
    std::unique_ptr<BootProgress> progressShown = makeProgress(out, inv.terminal);
    BootProgress& progress = *progressShown;
    bool ok = false;
    if (keyboard) {
        BootLoader loader(*controller, BootFlavor::Configurator);
        loader.setProgress(&progress);
        KeyboardDownloadHooks hooks;
        hooks.showStateRow = showRow;
        ok = runKeyboardDownload(loader, hid, firmwareImage(), hooks) == DownloadOutcome::Success;
    } else {
        vx::mouseflash::ConfiguratorMouseUpdater updater(*controller, true);
        vx::mouseflash::MouseUpdateHooks hooks;
        hooks.showStateRow = showRow;
        hooks.progress = &progress;
        // Like the device object: the mouse is bound again when it comes back.
        hooks.mouseUsable = [&] {
            if (hid && hid->pluggedIn()) return true;
            if (hid) controller->checkIn(hid);
            hid = bind();
            return hid != nullptr;
        };
        using vx::mouseflash::MouseUpdateOutcome;
        const MouseUpdateOutcome outcome = updater.run(hid, firmwareImage(), hooks);
        ok = outcome == MouseUpdateOutcome::Success;
        if (outcome == MouseUpdateOutcome::WriteFailed || outcome == MouseUpdateOutcome::VerifyFailed)
            err << "veltraxctl: the mouse stays in boot mode; run \"veltraxctl flash --device mouse FILE\" again\n";
    }
    if (hid) controller->checkIn(hid);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

CommandTable firmwareCommands() {
    return {
        {"", "hex", "FILE", "image sum, information block and region sum of an Intel HEX firmware file", {},
         Access::Files, Output::Text, hexCommand},
        {"", "flash", "FILE", "check a firmware file and update the device with it",
         {{"device", CommandOption::Need::Required}}, Access::Device, Output::Text, flashCommand},
    };
}

}  // namespace vx::veltraxctl
