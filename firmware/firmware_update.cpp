/*
 * Decides whether a firmware file fits a device and carries out the keyboard download. The check
 * loads the file into the program-wide image and tests that image against the file name and the
 * device's rules. The download works on an image passed in by the caller and drives a BootLoader
 * from acquire to restart, reporting each stage through the hooks.
 */
#include "firmware/firmware_update.h"

#include "devices/hid_util.h"
#include "firmware/image_layout.h"
#include "platform/hid_device.h"
#include "platform/signal_hold.h"

#include <memory>

namespace vx::firmware {

// Both separators count, so "a/b\c.hex" gives "c.hex"; a path ending in a separator gives an empty
// name.
std::string bareFileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FirmwareFileRules firmwareRulesOf(const vx::devices::DeviceModel& model) {
    FirmwareFileRules rules;
    rules.method = model.firmware.updateMethod;
    rules.bootLoaderName = std::string(model.firmware.bootLoaderName);
    // The lambda holds a reference, so the model must outlive the returned rules.
    rules.parseFileName = [&model](const std::string& name, int& first, int& second) {
        return vx::devices::parseFirmwareFileName(model, name, first, second);
    };
    return rules;
}

// The load comes first because the later tests read the image it filled. Each failure returns
// early with a reason, and result becomes 0 only after every test has passed.
FirmwareFileCheck checkFirmwareFile(const FirmwareFileRules& rules, const std::string& fileName,
                                    const std::vector<std::string>* lines) {
    FirmwareFileCheck check;
    if (loadHexFirmware(fileName, lines, &check.hexError)) {
        check.reason = check.hexError.line >= 0
            ? "line " + std::to_string(check.hexError.line + 1) + ": " + hexErrorText(check.hexError.kind)
            : hexErrorText(check.hexError.kind);
        return check;
    }
    int first = -1, second = -1;
    if (!rules.parseFileName || !rules.parseFileName(bareFileName(fileName), first, second)) {
        check.reason = "file name does not fit the device's pattern";
        return check;
    }
    // Stored before the sum is compared, so a caller sees both numbers even when the check fails.
    check.version = first;
    check.sum = second;
    if (second != int(firmwareImageSum())) {
        check.reason = "file name sum differs from the image sum";
        return check;
    }
    using vx::devices::FirmwareUpdateMethod;
    switch (rules.method) {
    case FirmwareUpdateMethod::BootLoaderDownload:
        // A negative version is turned away before the cast, which would make 65535 out of -1.
        if (first < 0 || !keyboardImageMatches(firmwareImage(), rules.bootLoaderName, uint16_t(first))) {
            check.reason = "image does not match the boot loader, the version or its sum";
            return check;
        }
        break;
    case FirmwareUpdateMethod::MouseBootDevice:
        if (MouseImageFault fault = checkMouseImage(firmwareImage()); fault != MouseImageFault::None) {
            check.reason = mouseImageFaultText(fault);
            return check;
        }
        break;
    case FirmwareUpdateMethod::None:
        check.reason = "device has no firmware update method";
        return check;
    }
    check.result = 0;
    return check;
}

DownloadOutcome runKeyboardDownload(BootLoader& loader, const vx::hid::HidDevice* keyboard,
                                    const ImageBytes& image, const KeyboardDownloadHooks& hooks) {
    auto show = [&](int row) { if (hooks.showStateRow) hooks.showStateRow(row); };
    auto terminating = [&] { return hooks.terminating && hooks.terminating(); };

    loader.release();
    if (!vx::devices::isHidPluggedIn(keyboard)) {
        show(kRowDeviceInitialFailed);
        return DownloadOutcome::NoBootLoader;
    }
    const uint16_t vid = keyboard->vendorId(), pid = keyboard->productId();
    const uint32_t bus = keyboard->info().busNumber;
    // The bus number ties the boot-loader interface to this very keyboard when two of the same
    // model are connected.
    loader.acquire([&](vx::hid::HidDevice& d) {
        return d.vendorId() == vid && d.productId() == pid && d.info().busNumber == bus;
    });
    if (!loader.device()) {
        show(kRowDeviceInitialFailed);
        return DownloadOutcome::NoBootLoader;
    }

    // The image to send, kept apart from the program-wide image.
    auto send = std::make_unique<ImageBytes>(image);
    bool initialised = false;
    bool done = false;
    DownloadOutcome failure = DownloadOutcome::InitFailed;
    // The five attempts are shared by all stages. Init is not repeated once it has worked, while a
    // failed write or verification starts again from the erase. If Init fails twice and then
    // succeeds, three tries remain for writing, counting the one in the same pass.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!initialised) {
            show(kRowDeviceInitial);
            if (loader.bootInit(true) != 0) {
                show(kRowDeviceInitialFailed);
                failure = DownloadOutcome::InitFailed;
            } else {
                initialised = true;
            }
        }
        if (initialised) {
            show(kRowDataWritten);
            bool written = false;
            {
                // Nothing ends the program while the flash is half written.
                vx::platform::SignalHold hold;
                // A failed erase skips the write, and both report the same failure.
                written = loader.bootErase(kKeyboardRegion) && loader.bootWrite(kKeyboardRegion, *send);
            }
            if (!written) {
                show(kRowDataWriteFailed);
                failure = DownloadOutcome::WriteFailed;
            } else {
                show(kRowDataVerification);
                if (!loader.bootVerify(kKeyboardRegion, *send)) {
                    show(kRowDataValidationFailed);
                    failure = DownloadOutcome::VerifyFailed;
                } else {
                    done = true;
                }
            }
        }
        // When the loop ends without success, failure holds the outcome of the last attempt.
        if (done || terminating() || !vx::devices::isHidPluggedIn(loader.device())) break;
    }
    if (!done) return failure;

    show(kRowDeviceReboot);
    if (loader.bootRestart()) {
        show(kRowUpdateSuccessful);
        return DownloadOutcome::Success;
    }
    // The flash has already been verified at this point; what failed is the restart or its
    // confirmation.
    show(kRowRestartFailed);
    return DownloadOutcome::RestartFailed;
}

}  // namespace vx::firmware
