/*
 * Drives the device event dispatcher with virtual HID endpoints and compares the exact sequence of
 * calls it makes. Shell wires a controller, a registry of two device models and the dispatcher
 * together, and its hooks and the Logged models write into one shared log. A test plugs or unplugs
 * endpoints, calls change() to run one device-change pass, or hands a report to the dispatcher,
 * then checks the log and the registry. Since whole logs are compared, the order of the lines
 * matters as much as their content.
 */
#include "shell/core/device_events.h"

#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"
#include "tests/devices/test_endpoint.h"

#include <QTemporaryDir>

#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace vx::shell;
using vx::devices::DeviceHost;
using vx::devices::Device;
using vx::test::keyboardEndpoint;
using vx::test::mouseEndpoint;
using vx::test::TestEndpoint;

namespace {

// The two models, with a record of the calls the dispatcher makes.
template <class Base>
struct Logged : Base {
    // The note function is kept apart from the model, so both models can write to one log and the
    // name tells them apart.
    Logged(DeviceHost& host, std::function<void(std::string)> noteFn, std::string deviceName)
        : Base(host), note(std::move(noteFn)), name(std::move(deviceName)) {}
    void onWindowShown(bool visible) override {
        // Noted before the base runs, so the line stands ahead of whatever the base call leads to.
        note(name + " shown " + (visible ? "1" : "0"));
        Base::onWindowShown(visible);
    }
    bool handleInputReport(uint8_t id, const uint8_t* data, uint16_t size) override {
        note(name + " report");
        // The model's own answer is passed on, so the dispatcher sees whether the report was
        // really consumed.
        return Base::handleInputReport(id, data, size);
    }
    std::function<void(std::string)> note;
    std::string name;
};

// Not to be copied or moved once built: the hooks, the device factories and the report route all
// capture its address.
struct Shell {
    QTemporaryDir dir;
    // Not owned. The controller takes the backend over, so this pointer is good only as long as
    // the controller lives.
    vx::hid::VirtualBackend* backend = nullptr;
    std::unique_ptr<vx::hid::HidController> controller;
    DeviceHost host;
    DeviceRegistry registry;
    ShellFlags flags;
    std::vector<std::string> log;
    std::unique_ptr<DeviceEvents> events;
    // The controller's input reports go through the dispatcher as in the
    // configurator, so that the commands a binding sends get the endpoints'
    // answers. That traffic is not logged (`routing`): the log records what
    // the handlers do and the reports a test hands to the dispatcher itself.
    QMetaObject::Connection route;
    bool routing = false;

    explicit Shell(bool demo = false) {
        auto b = std::make_unique<vx::hid::VirtualBackend>();
        backend = b.get();
        controller = std::make_unique<vx::hid::HidController>(std::move(b));
        host.controller = controller.get();
        host.configFolder = dir.path().toStdString() + "/";
        // Reads the flag at each call, so a test that sets flags.terminating later is seen by the
        // devices at once.
        host.isTerminating = [this] { return flags.terminating; };
        flags.demoMode = demo;
        // The order fixes the indices used in all tests: keyboard 0, mouse 1. The kinds mask in
        // the log follows it: 1 for the keyboard, 2 for the mouse, 3 for both.
        EXPECT_TRUE(registry.build(
            {[this] { return std::make_unique<Logged<vx::devices::KeyboardD55>>(host, note(), "keyboard"); },
             [this] { return std::make_unique<Logged<vx::devices::MouseR17>>(host, note(), "mouse"); }},
            demo));
        // Each hook adds one line. Optional words such as "changed", "hint" and "force" appear
        // only when their flag is set, so a missing word is checked as well.
        DeviceEventHooks h;
        h.refreshBootBindings = [this] { log.push_back("boot bindings"); };
        h.deviceSelected = [this](const vx::shell::DeviceSelection& s) {
            log.push_back("selected " + std::to_string(s.index) + (s.changed ? " changed" : "") +
                          (s.withHint ? " hint" : ""));
        };
        h.updateTrayState = [this] { log.push_back("tray"); };
        h.updateDeviceCaptions = [this] { log.push_back("captions"); };
        h.showMainWindow = [this](vx::shell::ShowWindowOptions o) {
            log.push_back(std::string("show window ") + (o.show ? "1" : "0") + (o.reselect ? " force" : ""));
        };
        h.stampAndRestart = [this](int i) { log.push_back("stamp " + std::to_string(i)); };
        h.setAutoProfileSwitch = [this](bool on) { log.push_back(std::string("auto profile switch ") + (on ? "on" : "off")); };
        h.closeMainWindow = [this] { log.push_back("close window"); };
        h.deviceSetChanged = [this] { log.push_back("device set changed"); };
        h.deviceKindsChanged = [this](int mask, bool refresh) {
            log.push_back("kinds " + std::to_string(mask) + (refresh ? " refresh" : ""));
        };
        // The code is logged in decimal, 0x21 as 33; a report too short to hold one gives -1
        // instead of reading past its end.
        h.firmwareReceivers = [this](vx::hid::HidDevice*, const uint8_t* data, size_t size) {
            if (!routing)
                log.push_back("receivers " + std::to_string(size) + " code " +
                              std::to_string(size > 1 ? data[1] : -1));
        };
        events = std::make_unique<DeviceEvents>(registry, flags, h);
        route = QObject::connect(controller.get(), &vx::hid::HidController::deviceData,
                                 [this](vx::hid::HidDevice* dev, quint8, const QByteArray& data) {
                                     // Restoring the earlier value, not false, keeps the log quiet
                                     // until the outermost report is done when handling one report
                                     // brings in another.
                                     const bool was = routing;
                                     routing = true;
                                     events->hidCtrlDeviceData(dev, data);
                                     routing = was;
                                 });
        // Last, when the dispatcher, its hooks and the route are all in place.
        flags.eventsEnabled = true;
    }
    ~Shell() {
        // The route's lambda uses events, so it is cut before events is destroyed.
        QObject::disconnect(route);
        events.reset();
        registry.clear();  // before the controller goes
    }
    std::function<void(std::string)> note() {
        return [this](std::string line) {
            if (!routing) log.push_back(std::move(line));
        };
    }
    // The rescan lets the controller find the endpoint; the tests then run the dispatcher's pass
    // themselves with change().
    void plug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->plug(ep);
        controller->rescan();
    }
    void unplug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->unplug(ep.get());
        controller->rescan();
    }
    // Clears the log first, so the result holds the lines of this one pass and nothing from the
    // plugging before it.
    std::vector<std::string> change() {
        log.clear();
        events->hidCtrlDeviceChange();
        return log;
    }
};

using Log = std::vector<std::string>;

// One Shell goes through a whole life of arrivals and losses. The steps build on each other: each
// expected log depends on the devices and flags the step before it left.
TEST(DeviceChange, ArrivalsLossesAndTheCurrentDevice) {
    Shell s;
    auto mouse = mouseEndpoint();
    auto keyboard = keyboardEndpoint();

    // The first arrival selects the device and opens the window.
    s.plug(mouse);
    EXPECT_EQ(s.change(), (Log{"boot bindings", "tray", "selected 1 changed hint", "show window 1 force", "stamp -1",
                               "auto profile switch on", "device set changed", "kinds 2 refresh"}));
    EXPECT_EQ(s.registry.currentDevice, 1);
    EXPECT_FALSE(s.flags.showOnFirstArrival);

    // Another device while one is connected: the window stays on the mouse.
    s.plug(keyboard);
    // There is no "selected" line here. The newcomer is told that its window is hidden, and the
    // mask grows from 2 to 3.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "tray", "keyboard shown 0", "captions", "stamp -1", "auto profile switch on",
                               "device set changed", "kinds 3 refresh"}));
    EXPECT_EQ(s.registry.currentDevice, 1);

    // A spurious change: stamps and the shell hook only.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "stamp -1", "auto profile switch on"}));

    // Losing the current device selects the next available one.
    s.unplug(mouse);
    // The current device went from 1 to 0, hence "changed" and "hint"; no "show window" line
    // follows, as the window is not opened or closed.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "selected 0 changed hint", "stamp -1", "auto profile switch on",
                               "device set changed", "kinds 1 refresh"}));
    EXPECT_EQ(s.registry.currentDevice, 0);

    // Losing the last one hides everything.
    s.unplug(keyboard);
    // With no device left there is no stamp, and profile switching goes off instead of on.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "auto profile switch off", "tray", "close window", "device set changed",
                               "kinds 0 refresh"}));

    // Back again: selected, but the window opens only on the very first arrival.
    auto again = mouseEndpoint();
    s.plug(again);
    // Same lines as the very first arrival except for "show window 0": showOnFirstArrival was
    // cleared back then and stays so.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "tray", "selected 1 changed hint", "show window 0 force", "stamp -1",
                               "auto profile switch on", "device set changed", "kinds 2 refresh"}));
}

TEST(DeviceChange, LosingTheOtherDeviceKeepsTheCurrentOne) {
    Shell s;
    auto mouse = mouseEndpoint();
    auto keyboard = keyboardEndpoint();
    s.plug(keyboard);
    s.plug(mouse);
    s.change();
    EXPECT_EQ(s.registry.currentDevice, 0);  // the first in registry order
    s.unplug(mouse);
    // The current device is selected again, but without "changed" or "hint", since the index stays
    // 0.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "selected 0", "stamp -1", "auto profile switch on", "device set changed",
                               "kinds 1 refresh"}));
    EXPECT_EQ(s.registry.currentDevice, 0);
}

TEST(DeviceChange, HideKeepsTheWindowClosed) {
    Shell s;
    s.flags.showOnFirstArrival = false;
    s.plug(keyboardEndpoint());
    Log log = s.change();
    // The hook is still called, with show off. Only this line is looked for; the rest of the pass
    // is covered above.
    EXPECT_NE(std::find(log.begin(), log.end(), "show window 0 force"), log.end());
}

TEST(DeviceChange, DemoDevicesArriveOnTheFirstPassOnly) {
    Shell s(true);
    // Nothing is plugged, yet both devices count as present (mask 3). Device 0 is current without
    // a "selected" line.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "tray", "show window 1 force", "stamp -1", "auto profile switch on",
                               "device set changed", "kinds 3 refresh"}));
    EXPECT_EQ(s.registry.currentDevice, 0);
    // The same log as for a spurious change with real devices.
    EXPECT_EQ(s.change(), (Log{"boot bindings", "stamp -1", "auto profile switch on"}));
}

// Either flag alone stops the pass before it binds anything. The arrival is not lost: the mouse,
// plugged at the start, is picked up by the first pass with both gates open.
TEST(DeviceChange, GatedUntilEventsAreEnabledAndWhileTerminating) {
    Shell s;
    auto mouse = mouseEndpoint();
    s.plug(mouse);
    s.flags.eventsEnabled = false;
    EXPECT_TRUE(s.change().empty());
    EXPECT_FALSE(s.registry.deviceAt(1)->isConnected());
    s.flags.eventsEnabled = true;
    s.flags.terminating = true;
    EXPECT_TRUE(s.change().empty());
    s.flags.terminating = false;
    EXPECT_FALSE(s.change().empty());
    EXPECT_TRUE(s.registry.deviceAt(1)->isConnected());
}

TEST(DeviceChange, WithoutAStampHookEveryDeviceSendsItsStamp) {
    Shell s;
    auto mouse = mouseEndpoint();
    auto keyboard = keyboardEndpoint();
    s.plug(mouse);
    s.plug(keyboard);
    // With the hook set, a pass logs "stamp -1"; without it the handler has the devices send the
    // stamp, which the endpoints count in featureSets.
    s.events->hooks().stampAndRestart = nullptr;
    s.change();  // binding sends one stamp each, the handler another
    EXPECT_EQ(mouse->featureSets.size(), 2u);
    EXPECT_EQ(keyboard->featureSets.size(), 2u);
}

// ---- Input reports ----------------------------------------------------------------------------

QByteArray report(uint8_t id, uint8_t code, int size = 64) {
    QByteArray r(size, '\0');
    r[0] = char(id);
    if (size > 1) r[1] = char(code);
    return r;
}

TEST(DeviceData, OfferedInRegistryOrderThenToTheReceivers) {
    Shell s;
    auto mouse = mouseEndpoint();
    auto keyboard = keyboardEndpoint();
    s.plug(mouse);
    s.plug(keyboard);
    s.change();
    Device* kb = s.registry.deviceAt(0);
    Device* ms = s.registry.deviceAt(1);
    // The bindings' answers are behind; from here a changed code shows who
    // took a report.
    kb->lastAnswerCode = -1;
    ms->lastAnswerCode = -1;

    s.log.clear();
    // The keyboard comes first in the registry but is not asked, because the report carries the
    // mouse's handle.
    s.events->hidCtrlDeviceData(ms->hidDevice, report(4, 0x21));
    EXPECT_EQ(s.log, (Log{"mouse report", "receivers 64 code 33"}));
    EXPECT_EQ(ms->lastAnswerCode, 0x21);
    EXPECT_EQ(kb->lastAnswerCode, -1);

    // Not consumed by anyone (wrong length): still seen by the receivers.
    s.log.clear();
    // The keyboard is asked, as the handle is its own, but does not take 20 bytes, so its answer
    // code stays -1.
    s.events->hidCtrlDeviceData(kb->hidDevice, report(9, 0x05, 20));
    EXPECT_EQ(s.log, (Log{"keyboard report", "receivers 20 code 5"}));
    EXPECT_EQ(kb->lastAnswerCode, -1);

    s.log.clear();
    // An empty report reaches no device handler, only the receivers.
    s.events->hidCtrlDeviceData(kb->hidDevice, QByteArray());
    EXPECT_EQ(s.log, (Log{"receivers 0 code -1"}));

    // Two objects that would both take the report: only the first gets it.
    vx::hid::HidDevice* own = ms->hidDevice;
    // Lends the mouse the keyboard's handle so that both match. The mouse's own handle is put back
    // right after the call, before anything else uses it.
    ms->hidDevice = kb->hidDevice;
    s.log.clear();
    s.events->hidCtrlDeviceData(kb->hidDevice, report(9, 0x06));
    ms->hidDevice = own;
    EXPECT_EQ(s.log, (Log{"keyboard report", "receivers 64 code 6"}));

    // The gate closes this path too: not even the receivers see the report.
    s.flags.eventsEnabled = false;
    s.log.clear();
    s.events->hidCtrlDeviceData(kb->hidDevice, report(9, 0x07));
    EXPECT_TRUE(s.log.empty());
}

TEST(DeviceData, ConnectedToTheController) {
    Shell s;
    // Left in place, the fixture's route would hand every report to the dispatcher a second time.
    QObject::disconnect(s.route);  // the dispatcher's own connection takes over
    s.events->connect(*s.controller);
    auto mouse = mouseEndpoint();
    // Plugged at the backend, with no rescan() or change() from the test: the arrival has to come
    // through the controller and the connection just made.
    s.backend->plug(mouse);
    Device* ms = s.registry.deviceAt(1);
    ASSERT_TRUE(vx::platform::waitUntil([&] { return ms->isConnected(); }, 5000));
    // A command answered through the controller's data event and the dispatcher.
    EXPECT_TRUE(ms->sendCommand(0x01, 0, nullptr, 0));
    s.backend->unplug(mouse.get());
    // Both must hold: the device reports itself gone and its handle is cleared, so no pointer to
    // the lost HID device is left in it.
    ASSERT_TRUE(vx::platform::waitUntil([&] { return !ms->isConnected() && ms->hidDevice == nullptr; }, 5000));
}

}  // namespace
