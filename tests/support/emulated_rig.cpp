/*
 * Builds the emulated session, the controller that owns it and the host the device objects use,
 * and counts what passes between them. Device objects are added first and then linked; from then
 * on plug and unplug wait for the link's next pass. The hooks record calls in the rig or forward
 * them to the macro code, and they capture the rig itself, so it must outlive them.
 */
#include "tests/support/emulated_rig.h"

#include "platform/wait.h"

#include <QCoreApplication>
#include <QString>

namespace vx::test {

using vx::devices::ActionRecord;

namespace {

// Qt replaces the XXXXXX with random characters, so rigs that share a parent still get separate
// folders.
QString folderTemplate(const std::string& parent) {
    return parent.empty() ? QString() : QString::fromStdString(parent) + QStringLiteral("/rig-XXXXXX");
}

}  // namespace

EmulatedRig::EmulatedRig(const RigOptions& options) : options_(options), dir_(folderTemplate(options.configParent)) {
    folder_ = dir_.path().toStdString() + "/";
    vx::emu::EmulatorOptions e;
    e.withMouse = options.mouse;
    e.withKeyboard = options.keyboard;
    e.mouseMemory = options.mouseMemory;
    e.keyboardMemory = options.keyboardMemory;
    e.timing = options.timing;
    e.mouseVersion = options.mouseVersion;
    e.keyboardVersion = options.keyboardVersion;
    auto session = vx::emu::createEmulatedSession(e);
    // Taken before the move below, which leaves the local pointer empty. It stays valid only as
    // long as the controller.
    session_ = session.get();
    controller_ = std::make_unique<vx::hid::HidController>(std::move(session));

    host_.controller = controller_.get();
    host_.configFolder = folder_;
    host_.postRunAction = [this](const vx::devices::Device&, uint8_t b) { runActions.push_back(b); };
    macros_ = std::make_unique<vx::macros::MacroStore>(folder_);
}

// The link holds the controller and raw device pointers, so it goes first. The controller goes
// last and takes the session with it.
EmulatedRig::~EmulatedRig() {
    link_.reset();
    devices_.clear();
    controller_.reset();
}

// Call this once: a second call would add a second connection, and each report would then count
// twice.
std::vector<vx::devices::ConnectionChange> EmulatedRig::linkDevices() {
    std::vector<vx::devices::Device*> list;
    for (auto& d : devices_) list.push_back(d.get());
    link_ = std::make_unique<vx::devices::DeviceLink>(*controller_, list);
    // Connected after the link, so the count grows once the objects had the report.
    QObject::connect(controller_.get(), &vx::hid::HidController::deviceData, &context_,
                     [this](vx::hid::HidDevice*, quint8, const QByteArray&) { ++reportsHandled_; });
    return link_->scan();
}

std::function<void(bool)> EmulatedRig::userInterfaceHook() {
    return [this](bool enabled) {
        if (!enabled) {
            ++uiDisabledDepth;
            uiDisabledMost = std::max(uiDisabledMost, uiDisabledDepth);
        } else if (uiDisabledDepth > 0) {
            --uiDisabledDepth;
        } else {
            // An enable at depth 0 is counted here instead of making the depth negative. Two
            // disables and three enables leave depth 0, a deepest value of 2 and one unbalanced
            // call.
            ++uiUnbalanced;
        }
    };
}

std::function<bool(ActionRecord&)> EmulatedRig::adoptMacroHook() {
    return [this](ActionRecord& r) { return macros_->adoptMacro(r); };
}

std::function<void(ActionRecord&)> EmulatedRig::deriveModifierFlagsHook() {
    return [](ActionRecord& r) { vx::macros::deriveModifierFlags(r); };
}

bool EmulatedRig::waitFor(const std::function<bool()>& done, int timeoutMs) {
    return vx::platform::waitUntil(done, timeoutMs);
}

void EmulatedRig::unplug(vx::emu::EmulatedDevice* device) {
    if (!device || !device->plugged()) return;
    // Read before the unplug, so that a pass run during unplug() already counts as the one waited
    // for.
    const int before = link_ ? link_->passes() : 0;
    device->unplug();
    if (link_) waitFor([&] { return link_->passes() > before; });
}

void EmulatedRig::plug(vx::emu::EmulatedDevice* device) {
    if (!device || device->plugged()) return;
    const int before = link_ ? link_->passes() : 0;
    device->plug(session_);
    if (link_) waitFor([&] { return link_->passes() > before; });
}

// Bytes are report id, code, parameter (low byte first) and length. For report id 3, 03 11 34 12
// 02 becomes code 0x11, parameter 0x1234, length 2. Other transfers, shorter reports and other ids
// are skipped.
std::vector<EmulatedRig::Command> EmulatedRig::commands(const vx::emu::EmulatedInterface& iface, uint8_t reportId,
                                                        size_t from) {
    std::vector<Command> out;
    const auto& list = iface.received();
    for (size_t i = from; i < list.size(); ++i) {
        const auto& t = list[i];
        if (t.kind != vx::emu::Transfer::Kind::Output || t.bytes.size() < 5 || t.bytes[0] != reportId) continue;
        out.push_back(Command{t.bytes[1], uint16_t(t.bytes[2] | (t.bytes[3] << 8)), t.bytes[4]});
    }
    return out;
}

int unplugSweep(const std::function<bool(int n)>& attempt, int limit) {
    int n = 1;
    for (; n <= limit; ++n)
        if (!attempt(n)) break;
    // If attempt 4 is the first to return false, the result is 4. A result above the limit means
    // that no attempt returned false.
    return n;
}

}  // namespace vx::test
