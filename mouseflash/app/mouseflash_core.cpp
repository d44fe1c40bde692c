/*
 * Keeps track of the mouse as it appears as different HID devices and rewrites its flash from an
 * Intel HEX image. Each device change reaches onDeviceChange, which compares the list with the
 * last one, gives back what went away and checks out what it can use. A checked-out old mouse, or
 * a boot device on its own, arms autoTimer_, and its timeout runs the update: switch to boot,
 * wait, burn, verify, restart. The waits end when device changes fill boot_ or bridge_, so those
 * changes must still be delivered while a wait runs. Device changes before start() are ignored.
 */
#include "mouseflash/app/mouseflash_core.h"

#include "devices/mouse/r17_model.h"
#include "firmware/firmware_update.h"
#include "firmware/image_layout.h"
#include "mouseflash/mouse_hex.h"
#include "platform/hid_controller.h"
#include "platform/hid_device.h"
#include "platform/signal_hold.h"
#include "platform/wait.h"
#include "shell/lang/languages.h"

#include <QFile>

#include <algorithm>

namespace vx::mouseflash {

using vx::hid::HidDevice;

namespace {

using vx::devices::kR17Model;

constexpr uint16_t kVeltraxVendor = kR17Model.vendorId;
// A second product id the updater also takes (always updated, whatever its
// version).
constexpr uint16_t kOldProduct = 0xB011;
constexpr uint16_t kProduct = kR17Model.productId;

QString digits(uint16_t v) { return QString::fromStdString(hex4(v)); }

}  // namespace

// Same ids as isMouse, so the usage tells the two apart: page 1, usage 2 is the standard HID
// mouse.
bool MouseFlashCore::isBridge(const HidDevice& d) {
    return d.vendorId() == kVeltraxVendor && (d.productId() == kOldProduct || d.productId() == kProduct) &&
           d.caps().usagePage == 0x0001 && d.caps().usage == 0x0002;
}

// The vendor usage value serves as both page and usage here. Both report lengths must match too,
// so a vendor interface of another size is not taken for the command interface.
bool MouseFlashCore::isMouse(const HidDevice& d) {
    return d.vendorId() == kVeltraxVendor && (d.productId() == kOldProduct || d.productId() == kProduct) &&
           d.caps().usagePage == kR17Model.vendorUsage && d.caps().usage == kR17Model.vendorUsage &&
           d.caps().inputReportLength == kR17Model.reportLength && d.caps().outputReportLength == kR17Model.reportLength;
}

// With kProduct, version 7 is up to date and version 6 is not. With kOldProduct the answer is
// false even for version 7, because the id is tested as well.
bool MouseFlashCore::isUpToDate(uint16_t productId, uint16_t version) {
    return productId == kProduct && version > 6;
}

// Parses nothing and scans nothing yet; both happen in start(). The controller and the view are
// held by reference and must outlive this object, since the destructor still checks devices in.
MouseFlashCore::MouseFlashCore(vx::hid::HidController& controller, MouseFlashView& view,
                               std::string builtInHex, QObject* parent)
    : QObject(parent), controller_(controller), view_(view), builtInHex_(std::move(builtInHex)),
      image_(std::make_unique<vx::firmware::ImageBytes>()),
      bootIo_(controller, BootDeviceFlavor::MouseFlash, true) {
    image_->fill(0xFF);
    // One timeout for each start, so a single connection leads to at most one automatic run.
    autoTimer_.setSingleShot(true);
    autoTimer_.setInterval(2000);
    connect(&autoTimer_, &QTimer::timeout, this, &MouseFlashCore::onAutoUpdateTimer);
    connect(&controller_, &vx::hid::HidController::deviceChange, this, &MouseFlashCore::onDeviceChange);
}

MouseFlashCore::~MouseFlashCore() {
    // FormClose: the checked-out devices go back.
    bootIo_.setDevice(nullptr);
    // bootIo_ has already dropped its device above, the same order as in freeDevice, so it never
    // holds one that was given back.
    for (HidDevice** d : {&boot_, &mouse_, &bridge_})
        if (*d) controller_.checkIn(*d);
}

// The order matters: the labels are set to kUnknown first, and loadBuiltInImage then replaces the
// hex label and enables the buttons if the image passes. Loading after those resets is what lets
// its result stand.
void MouseFlashCore::start() {
    setCaptionTail(text::kNotConnected);
    view_.clearLog();
    setStatus(text::kConnectMouse, LogColour::Black);
    view_.setProgressRange(0, 100);
    view_.setProgress(0);
    view_.setFileName(QString());
    setHexLabel(text::kUnknown);
    setDeviceLabel(text::kUnknown);
    view_.setUpdateEnabled(false);
    view_.showBridgePicture(false);
    loadBuiltInImage();
    // Set only once the image has been tried, because onDeviceChange returns early until then. The
    // call below picks up devices that were plugged in before the program started.
    started_ = true;
    onDeviceChange();
}

// --- small helpers -------------------------------------------------------------

void MouseFlashCore::log(const QString& line, LogColour colour) { view_.appendLog(line, colour); }

void MouseFlashCore::setCaptionTail(const QString& tail) { view_.setCaption(text::kCaptionPrefix + tail); }

// The text is also kept in status_, because unplugDevice compares it to decide whether it may be
// replaced.
void MouseFlashCore::setStatus(const QString& t, LogColour colour) {
    status_ = t;
    view_.setStatus(t, colour);
}

// hexLabel_ is more than display: onAutoUpdateTimer takes kUnknown to mean that no accepted image
// is ready and starts nothing.
void MouseFlashCore::setHexLabel(const QString& t) {
    hexLabel_ = t;
    view_.setHexChecksumText(t);
}

void MouseFlashCore::setDeviceLabel(const QString& t) {
    deviceLabel_ = t;
    view_.setDeviceChecksumText(t);
}

// --- images ----------------------------------------------------------------------

bool MouseFlashCore::loadImageText(const std::string& t, QString* error) {
    // Parsed into a work image first: a refused file leaves the image that
    // was loaded before untouched.
    auto candidate = std::make_unique<vx::firmware::ImageBytes>();
    auto result = parseMouseHex(*candidate, t);
    if (!result.ok) {
        *error = QString::fromStdString(result.error);
        return false;
    }
    // Only an R17 application is ever written to the mouse.
    using vx::firmware::MouseImageFault;
    if (MouseImageFault fault = vx::firmware::checkMouseImage(*candidate); fault != MouseImageFault::None) {
        *error = vx::lang::text(vx::firmware::kRowNotMouseFirmware)
                     .arg(QString::fromLatin1(vx::firmware::mouseImageFaultText(fault)));
        return false;
    }
    // Reached only when both the parse and the image check passed, so image_ and imageSum_ change
    // together and describe the same file.
    image_ = std::move(candidate);
    imageSum_ = result.checksum;
    return true;
}

// On failure the hex label stays kUnknown and the buttons stay disabled, so an image that was
// refused cannot start an automatic update.
void MouseFlashCore::loadBuiltInImage() {
    QString error;
    if (!loadImageText(builtInHex_, &error)) {
        log(error, LogColour::Red);
        log(QStringLiteral("Open hex file failure !!!"), LogColour::Red);
        return;
    }
    log(QStringLiteral("Brisca-GamingMouse-Ostrel-0007-VU02.hex file checksum = 0x") + digits(imageSum_),
        LogColour::Black);
    setHexLabel(QStringLiteral("0x") + digits(imageSum_));
    log(QStringLiteral("Load FW successful."), LogColour::Green);
    view_.setUpdateEnabled(true);
}

// Resets the label and the buttons before asking, and sets them again only at the end, when the
// file was accepted. Until then the kUnknown label also holds back the automatic update.
void MouseFlashCore::openHexFileButtonClick() {
    setHexLabel(text::kUnknown);
    view_.setUpdateEnabled(false);
    QString name = view_.askHexFile();
    if (name.isEmpty()) return;
    if (!vx::firmware::hasHexExtension(name.toStdString())) {
        log(QStringLiteral("Open hex file failure !!!"), LogColour::Red);
        view_.showFileError(QStringLiteral("The extension file name was invalid."));
        return;
    }
    // The size is checked before anything is read: a huge file or a device
    // node is refused, not read whole.
    std::string bytes;
    using vx::firmware::HexErrorKind;
    // encodeName turns the Qt string into the byte form the file system uses, so names with
    // non-ASCII letters still open.
    const HexErrorKind readError = vx::firmware::readBoundedFile(std::string(QFile::encodeName(name).constData()),
                                                                 vx::firmware::kMaxHexFileSize, bytes);
    // A failed read gets its own fixed message and no log line. Other refusals, such as a file
    // over kMaxHexFileSize, are logged and shown with their reason.
    if (readError == HexErrorKind::FileRead) {
        view_.showFileError(
            QStringLiteral("Can't perform one of the following file operations: Open, Seek, Read, Close."));
        return;
    }
    if (readError != HexErrorKind::None) {
        const QString reason = QString::fromLatin1(vx::firmware::hexErrorText(readError));
        log(reason, LogColour::Red);
        log(QStringLiteral("Open hex file failure !!!"), LogColour::Red);
        view_.showFileError(vx::lang::text(vx::firmware::kRowFirmwareFileRefused).arg(reason));
        return;
    }
    QString error;
    if (!loadImageText(bytes, &error)) {
        log(error, LogColour::Red);
        log(QStringLiteral("Open hex file failure !!!"), LogColour::Red);
        view_.showFileError(vx::lang::text(vx::firmware::kRowFirmwareFileRefused).arg(error));
        return;
    }
    log(QStringLiteral("Hex file checksum = 0x") + digits(imageSum_), LogColour::Black);
    setHexLabel(QStringLiteral("0x") + digits(imageSum_));
    view_.setFileName(name);
    log(QStringLiteral("Open hex file successful."), LogColour::Green);
    view_.setUpdateEnabled(true);
}

// --- discovery ---------------------------------------------------------------------

void MouseFlashCore::onDeviceChange() {
    if (!started_) return;
    auto now = controller_.devices();
    // Devices that went away, with what they were.
    std::vector<Seen> gone;
    for (const auto& s : seen_) {
        // Pointer and path must both match. An address alone could be reused by a new device
        // object, and that must count as one device gone and another arrived.
        bool present = std::any_of(now.begin(), now.end(), [&](HidDevice* d) {
            return d == s.device && d->info().path == s.path;
        });
        if (!present) gone.push_back(s);
    }
    seen_.clear();
    for (HidDevice* d : now) {
        const auto& c = d->caps();
        // The ids, usages and lengths are copied, so unplugDevice can tell what a lost device was
        // without reading from the device object.
        seen_.push_back({d, d->info().path, d->vendorId(), d->productId(), c.usagePage, c.usage,
                         c.inputReportLength, c.outputReportLength, isMouseBootDevice(*d)});
    }
    // Departures come first: enumerateDevice fills a slot only when it is empty, so a device
    // replaced within one change can be taken in the same pass.
    for (const auto& s : gone) unplugDevice(s);
    // Offers each plugged-in device again, not just new ones. The empty-slot tests keep a held one
    // from being taken twice, and a check-out that failed earlier gets another try.
    for (HidDevice* d : now)
        if (d->pluggedIn()) enumerateDevice(*d);
}

// Takes the member itself by reference, so the last line clears boot_, bridge_ or mouse_ for its
// caller. Callers pass a non-null device.
void MouseFlashCore::freeDevice(HidDevice*& dev) {
    if (dev == boot_) bootIo_.setDevice(nullptr);
    controller_.checkIn(dev);
    dev = nullptr;
}

void MouseFlashCore::enumerateDevice(HidDevice& dev) {
    // checkOut stands last in the condition, so a device is claimed only when its kind fits and
    // the slot is free. The same holds for the bridge and the mouse below.
    if (isMouseBootDevice(dev) && !boot_ && controller_.checkOut(&dev)) {
        boot_ = &dev;
        bootIo_.setDevice(boot_);
        log(QStringLiteral("Boot device found. (Version: ") + digits(dev.versionNumber()) + ")", LogColour::Green);
        setCaptionTail(QStringLiteral("Connected BootLoader"));
        // A mouse left in boot mode (unplugged or crashed in the middle of
        // an update) shows up as the boot device alone; it is updated like
        // an old mouse, without a switch.
        if (!updating_ && !bridge_ && !mouse_) autoTimer_.start();
    }
    if (isBridge(dev) && !bridge_ && controller_.checkOut(&dev)) {
        bridge_ = &dev;
        log(QStringLiteral("Bridge device found."), LogColour::Green);
        setCaptionTail(QStringLiteral("Connected"));
        // Remembered for unplugDevice, which matches a lost bridge by this id.
        bridgeProductId_ = dev.productId();
        if (isUpToDate(dev.productId(), dev.versionNumber())) setStatus(text::kAlreadyNew, LogColour::Green);
        else setStatus(text::kOldVersion, LogColour::Navy);
        view_.showBridgePicture(true);
    }
    if (isMouse(dev)) {
        // A mouse that is up to date is logged but not checked out, so mouse_ stays null and the
        // timer is not armed for it.
        if (isUpToDate(dev.productId(), dev.versionNumber())) {
            log(QStringLiteral("R17 Mouse found. (Last Version:") + digits(dev.versionNumber()) + ")",
                LogColour::Green);
        } else if (!mouse_ && controller_.checkOut(&dev)) {
            mouse_ = &dev;
            // A boot device may have armed the timer already; the delay now counts from the mouse.
            // During an update no start follows, so a pending timeout is simply dropped.
            autoTimer_.stop();
            log(QStringLiteral("R17 Mouse found. (Version:") + digits(dev.versionNumber()) + ")", LogColour::Blue);
            setCaptionTail(QStringLiteral("Connected"));
            // Without the updating_ test, a mouse that returns while reboot() is waiting would arm
            // another run.
            if (!updating_) autoTimer_.start();
        }
    }
}

// Judges by the copied values in s; the pointer is compared with the held one to see whether there
// is something to give back. The else branches handle devices that were listed but not held here.
void MouseFlashCore::unplugDevice(const Seen& s) {
    if (s.boot) {
        if (boot_ && boot_ == s.device) {
            freeDevice(boot_);
            log(QStringLiteral("Boot device unplug."), LogColour::Green);
        } else {
            log(QStringLiteral("Missing boot device !!!"), LogColour::Red);
        }
        setCaptionTail(text::kNotConnected);
    }
    if (s.vendorId == kVeltraxVendor && s.productId == bridgeProductId_ && s.usagePage == 0x0001 &&
        s.usage == 0x0002) {
        if (bridge_ && bridge_ == s.device) {
            freeDevice(bridge_);
            log(QStringLiteral("Bridge device unplug."), LogColour::Green);
            setCaptionTail(text::kNotConnected);
            // Only the two texts set when a bridge is found are replaced. During an update the
            // bridge vanishes as the mouse enters boot mode, and the update's own status must stay
            // on the screen.
            if (status_ == text::kAlreadyNew || status_ == text::kOldVersion) {
                setStatus(text::kConnectMouse, LogColour::Black);
                view_.showBridgePicture(false);
            }
        } else {
            log(QStringLiteral("Missing bridege device !!!"), LogColour::Red);
            setCaptionTail(text::kNotConnected);
        }
    }
    if (s.vendorId == kVeltraxVendor && s.usagePage == kR17Model.vendorUsage && s.inLength == kR17Model.reportLength &&
        s.outLength == kR17Model.reportLength) {
        if (mouse_ && mouse_ == s.device) {
            freeDevice(mouse_);
            log(QStringLiteral("R17 Mouse unplug."), LogColour::Blue);
        } else {
            log(QStringLiteral("Missing R17 Mouse device !!!"), LogColour::Red);
        }
        setCaptionTail(text::kNotConnected);
    }
}

// --- the update ------------------------------------------------------------------------

void MouseFlashCore::onAutoUpdateTimer() {
    autoTimer_.stop();
    if (updating_) return;
    // Either an old mouse is held, or a boot device stands alone. The label test demands an
    // accepted image.
    if ((mouse_ || (boot_ && !bridge_)) && hexLabel_ != text::kUnknown) autoBurnButtonClick();
}

// Runs the whole update before returning. updating_ turns away a second start, from the button or
// the timer, while this one is inside a wait.
void MouseFlashCore::autoBurnButtonClick() {
    if (updating_) return;
    updating_ = true;
    ++updatesRun_;
    setStatus(QString(), LogColour::Black);
    setDeviceLabel(text::kUnknown);
    view_.clearLog();
    view_.setUpdateEnabled(false);

    if (!bridge_) {
        if (boot_) {
            burnAndReboot();
        } else {
            log(QStringLiteral("Bridge device not found !!!"), LogColour::Red);
            log(QStringLiteral("Boot device not found !!!"), LogColour::Red);
        }
    } else if (switchToBoot() && waitForBoot()) {
        burnAndReboot();
    }

    // Reached on every path, including a failed switch or burn, so the user can try again.
    view_.setUpdateEnabled(true);
    updating_ = false;
}

// True means the request was made, not that the mouse has switched; waitForBoot finds that out.
bool MouseFlashCore::switchToBoot() {
    log(QStringLiteral("Switch to boot."), LogColour::Green);
    setStatus(QStringLiteral("Do not power off and plug in the device"), LogColour::Black);
    if (!bridge_) {
        log(QStringLiteral("Switch to boot device failure !!!"), LogColour::Red);
        return false;
    }
    sendBootEntryRequest(*bridge_);
    return true;
}

// boot_ is set by enumerateDevice, not here. The default limit is 100 * 100 = 10000 ms, and false
// means the boot device did not show up in time.
bool MouseFlashCore::waitForBoot() {
    log(QStringLiteral("Discovery boot device ......"), LogColour::Green);
    return vx::platform::waitUntil([this] { return boot_ != nullptr; }, discoveryWaitMs_);
}

void MouseFlashCore::burnAndReboot() {
    burn();
    // A mouse whose flash did not verify is never restarted: it stays the
    // boot device, which this program still holds, so Update writes it again.
    if (verified_) reboot();
}

// Erases, writes and reads back in three phases, each with its own progress run, and leaves the
// outcome in verified_. Losing the device or a failed step skips the verification and counts as
// not verified.
void MouseFlashCore::burn() {
    // n is an increment, not a position: two calls with 64 put the gauge at 128. That is why phase
    // resets progress_ as well as the gauge.
    auto stepper = [this](int n) {
        progress_ += n;
        view_.setProgress(progress_);
    };
    auto phase = [this](const char* status) {
        setStatus(QString::fromLatin1(status), LogColour::Purple);
        progress_ = 0;
        view_.setProgressRange(0, int(vx::firmware::kMouseProgramSize));
        view_.setProgress(0);
    };
    // boot_ is tested first because unplugDevice may have cleared it in the middle of a step.
    auto deviceLost = [this] { return !boot_ || !boot_->pluggedIn(); };

    bool lost = false;
    bool written = false;
    {
        // Nothing ends the program while the flash is half written; the
        // window refuses to close meanwhile too.
        vx::platform::SignalHold hold;
        // closeEvent refuses while this is set. It is cleared by hand below, so an early return
        // added in between would leave the window unable to close.
        writing_ = true;
        phase("Firmware Erasing...");
        written = bootIo_.eraseFlash(stepper);
        if (deviceLost()) {
            lost = true;
        } else {
            log(QStringLiteral("Erase flash done."), LogColour::Green);
            phase("Firmware Burning...");
            // burnFlash stands left of && so that it runs even when the erase reported failure;
            // written ends up true only if both succeeded.
            written = bootIo_.burnFlash(*image_, stepper) && written;
            if (deviceLost()) lost = true;
            else log(QStringLiteral("Burn Flash done."), LogColour::Green);
        }
        writing_ = false;
        if (vx::platform::SignalHold::pendingSignal() != 0)
            log(vx::lang::text(vx::firmware::kRowEndPutOff), LogColour::Red);
    }

    bool verified = false;
    if (lost) {
        // The boot device went away: nothing more can be written or read.
        log(QStringLiteral("Device no respond !!!"), LogColour::Red);
    } else if (!written) {
        log(QStringLiteral("Device no respond !!!"), LogColour::Red);
    } else {
        phase("Firmware Verifying...");
        setDeviceLabel(text::kUnknown);
        auto sum = bootIo_.readFlashSum(stepper);
        if (!sum) {
            log(QStringLiteral("Device no respond !!!"), LogColour::Red);
            log(QStringLiteral("Read chip memory failure !!!"), LogColour::Red);
        } else {
            // The sum is for the log and the label. It is not compared with imageSum_;
            // programAreaMatches alone decides.
            log(QStringLiteral("Device Code CheckSum = 0x") + digits(*sum), LogColour::Blue);
            setDeviceLabel(QStringLiteral("0x") + digits(*sum));
            // The boot device reads its whole program area back: every byte
            // is compared, not only the sum.
            verified = bootIo_.programAreaMatches(*image_);
        }
    }
    verified_ = verified;

    if (!verified) {
        log(QStringLiteral("Checksum doesn't match, burn flash failure !!!"), LogColour::Red);
        setStatus(QStringLiteral("Failure!"), LogColour::Red);
        log(vx::lang::text(vx::firmware::kRowMouseStaysInBootMode), LogColour::Red);
    } else {
        setStatus(QStringLiteral("Please Wait Reboot..."), LogColour::Black);
        progress_ = 0;
        view_.setProgressRange(0, 100);
        view_.setProgress(0);
    }
}

// Called only after a verified burn. The wait succeeds on a non-null bridge_, so it shows a
// restart only because unplugDevice cleared bridge_ when the mouse left for boot mode. A timeout
// is logged and leaves verified_ as it was.
void MouseFlashCore::reboot() {
    bootIo_.clearAnswer();
    bootIo_.leaveBoot();
    log(QStringLiteral("Discovery bridge device ......"), LogColour::Green);
    if (vx::platform::waitUntil([this] { return bridge_ != nullptr; }, discoveryWaitMs_))
        log(QStringLiteral("Reboot success."), LogColour::Green);
    else
        log(QStringLiteral("Reboot failure !!!"), LogColour::Red);
}

}  // namespace vx::mouseflash
