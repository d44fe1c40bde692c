/*
 * Runs the shell's device event dispatcher against two device models on a virtual HID backend and
 * checks what it does as devices come, go and send reports. Shell wires the parts together: hooks
 * and logged model methods append lines to one log, so comparing a whole log also checks the order
 * of calls. Plug and Unplug change what the controller sees; Change then runs the handler and
 * returns its lines. A report is offered to the devices in registry order and then goes to the
 * firmware receivers.
 */
#include "shell/core/device_events.h"

#include "devices/keyboard/device_d55.h"
#include "devices/mouse/device_r17.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"
#include "tests/devices_core/test_endpoint.h"

#include <QTemporaryDir>

#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace vx::shell;
using vx::devices::DeviceHost;
using vx::devices::TClassDevice;
using vx::test::KeyboardEndpoint;
using vx::test::MouseEndpoint;
using vx::test::TestEndpoint;

namespace {

// The two models, with a record of the calls the dispatcher makes.
template <class Base>
struct Logged : Base {
    Logged(DeviceHost& host, std::function<void(std::string)> note, std::string name)
        : Base(host), note_(std::move(note)), name_(std::move(name)) {}
    void OnWindowShown(bool visible) override {
        note_(name_ + " shown " + (visible ? "1" : "0"));
        Base::OnWindowShown(visible);
    }
    // The line is written before the model decides, so "report" in a log means that the device was
    // asked, not that it took the report. The model's return value is passed on, so the dispatcher
    // gets the same answer as without logging.
    bool HandleInputReport(uint8_t id, const uint8_t* data, uint16_t size) override {
        note_(name_ + " report");
        return Base::HandleInputReport(id, data, size);
    }
    std::function<void(std::string)> note_;
    std::string name_;
};

struct Shell {
    QTemporaryDir dir;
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
        host.isTerminating = [this] { return flags.Terminating; };
        flags.DemoMode = demo;
        // The order of the factories fixes the indexes used in the tests: 0 is the keyboard, 1 the
        // mouse. In the kinds mask the keyboard counts as 1 and the mouse as 2, so both together
        // give 3.
        EXPECT_TRUE(registry.Build(
            {[this] { return std::make_unique<Logged<vx::devices::TClassDeviceD55>>(host, Note(), "keyboard"); },
             [this] { return std::make_unique<Logged<vx::devices::TClassDeviceR17>>(host, Note(), "mouse"); }},
            demo));
        DeviceEventHooks h;
        h.refreshBootBindings = [this] { log.push_back("boot bindings"); };
        h.deviceSelected = [this](int i, bool changed, bool hint) {
            log.push_back("selected " + std::to_string(i) + (changed ? " changed" : "") + (hint ? " hint" : ""));
        };
        h.updateTrayState = [this] { log.push_back("tray"); };
        h.updateDeviceCaptions = [this] { log.push_back("captions"); };
        h.showMainWindow = [this](bool show, bool force) {
            log.push_back(std::string("show window ") + (show ? "1" : "0") + (force ? " force" : ""));
        };
        h.stampAndRestart = [this](int i) { log.push_back("stamp " + std::to_string(i)); };
        h.setShellHook = [this](bool on) { log.push_back(std::string("shell hook ") + (on ? "on" : "off")); };
        h.closeMainWindow = [this] { log.push_back("close window"); };
        h.deviceSetChanged = [this] { log.push_back("device set changed"); };
        h.deviceKindsChanged = [this](int mask, bool refresh) {
            log.push_back("kinds " + std::to_string(mask) + (refresh ? " refresh" : ""));
        };
        // A report shorter than two bytes has no code, so -1 is logged instead of reading past the
        // end.
        h.firmwareReceivers = [this](vx::hid::HidDevice*, const uint8_t* data, size_t size) {
            if (!routing)
                log.push_back("receivers " + std::to_string(size) + " code " +
                              std::to_string(size > 1 ? data[1] : -1));
        };
        events = std::make_unique<DeviceEvents>(registry, flags, h);
        route = QObject::connect(controller.get(), &vx::hid::HidController::deviceData,
                                 [this](vx::hid::HidDevice* dev, quint8, const QByteArray& data) {
                                     // The old value is restored instead of a plain false, so a
                                     // report that arrives while another is still being handled
                                     // doesn't switch logging back on too early.
                                     const bool was = routing;
                                     routing = true;
                                     events->HidCtrlDeviceData(dev, data);
                                     routing = was;
                                 });
        flags.EventsEnabled = true;
    }
    // The route goes first, so no report can reach a dispatcher that is already gone. The registry
    // is emptied by hand because flags and log are declared after it and would be destroyed before
    // it, while the callbacks given to the devices and their host refer to both.
    ~Shell() {
        QObject::disconnect(route);
        events.reset();
        registry.Clear();  // before the controller goes
    }
    std::function<void(std::string)> Note() {
        return [this](std::string line) {
            if (!routing) log.push_back(std::move(line));
        };
    }
    // The constructor connects only the controller's deviceData signal, so the rescan doesn't run
    // the change handler by itself; a test has to call Change for that.
    void Plug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->plug(ep);
        controller->rescan();
    }
    void Unplug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->unplug(ep.get());
        controller->rescan();
    }
    std::vector<std::string> Change() {
        log.clear();
        events->HidCtrlDeviceChange();
        return log;
    }
};

using Log = std::vector<std::string>;

TEST(DeviceChange, ArrivalsLossesAndTheCurrentDevice) {
    Shell s;
    auto mouse = MouseEndpoint();
    auto keyboard = KeyboardEndpoint();

    // The first arrival selects the device and opens the window.
    s.Plug(mouse);
    // ShowOnFirstArrival is used up here. That is why the window hook gets 1 now and 0 when a
    // mouse returns at the end, although that mouse is selected in the same way.
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "tray", "selected 1 changed hint", "show window 1 force", "stamp -1",
                               "shell hook on", "device set changed", "kinds 2 refresh"}));
    EXPECT_EQ(s.registry.CurrentDevice, 1);
    EXPECT_FALSE(s.flags.ShowOnFirstArrival);

    // Another device while one is connected: the window stays on the mouse.
    s.Plug(keyboard);
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "tray", "keyboard shown 0", "captions", "stamp -1", "shell hook on",
                               "device set changed", "kinds 3 refresh"}));
    EXPECT_EQ(s.registry.CurrentDevice, 1);

    // A spurious change: stamps and the shell hook only.
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "stamp -1", "shell hook on"}));

    // Losing the current device selects the next available one.
    s.Unplug(mouse);
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "selected 0 changed hint", "stamp -1", "shell hook on",
                               "device set changed", "kinds 1 refresh"}));
    EXPECT_EQ(s.registry.CurrentDevice, 0);

    // Losing the last one hides everything.
    s.Unplug(keyboard);
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "shell hook off", "tray", "close window", "device set changed",
                               "kinds 0 refresh"}));

    // Back again: selected, but the window opens only on the very first arrival.
    auto again = MouseEndpoint();
    s.Plug(again);
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "tray", "selected 1 changed hint", "show window 0 force", "stamp -1",
                               "shell hook on", "device set changed", "kinds 2 refresh"}));
}

TEST(DeviceChange, LosingTheOtherDeviceKeepsTheCurrentOne) {
    Shell s;
    auto mouse = MouseEndpoint();
    auto keyboard = KeyboardEndpoint();
    s.Plug(keyboard);
    s.Plug(mouse);
    s.Change();
    EXPECT_EQ(s.registry.CurrentDevice, 0);  // the first in registry order
    s.Unplug(mouse);
    // The current device is selected again without "changed" and "hint", since index 0 is still
    // the right one. Losing the current device, as in the test above, gives both marks.
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "selected 0", "stamp -1", "shell hook on", "device set changed",
                               "kinds 1 refresh"}));
    EXPECT_EQ(s.registry.CurrentDevice, 0);
}

TEST(DeviceChange, HideKeepsTheWindowClosed) {
    Shell s;
    s.flags.ShowOnFirstArrival = false;
    s.Plug(KeyboardEndpoint());
    Log log = s.Change();
    EXPECT_NE(std::find(log.begin(), log.end(), "show window 0 force"), log.end());
}

TEST(DeviceChange, DemoDevicesArriveOnTheFirstPassOnly) {
    Shell s(true);
    // Nothing is plugged in: the demo flag alone makes both devices arrive, hence kinds 3. The
    // second pass finds no difference and leaves just the lines of a spurious change.
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "tray", "show window 1 force", "stamp -1", "shell hook on",
                               "device set changed", "kinds 3 refresh"}));
    EXPECT_EQ(s.registry.CurrentDevice, 0);
    EXPECT_EQ(s.Change(), (Log{"boot bindings", "stamp -1", "shell hook on"}));
}

TEST(DeviceChange, GatedUntilEventsAreEnabledAndWhileTerminating) {
    Shell s;
    auto mouse = MouseEndpoint();
    s.Plug(mouse);
    s.flags.EventsEnabled = false;
    EXPECT_TRUE(s.Change().empty());
    // A blocked change does not even bind the mouse that is already plugged in. It isn't lost
    // either: the last pass, with both gates open, finds the mouse without a new plug.
    EXPECT_FALSE(s.registry.DeviceAt(1)->IsConnected());
    s.flags.EventsEnabled = true;
    s.flags.Terminating = true;
    EXPECT_TRUE(s.Change().empty());
    s.flags.Terminating = false;
    EXPECT_FALSE(s.Change().empty());
    EXPECT_TRUE(s.registry.DeviceAt(1)->IsConnected());
}

TEST(DeviceChange, WithoutAStampHookEveryDeviceSendsItsStamp) {
    Shell s;
    auto mouse = MouseEndpoint();
    auto keyboard = KeyboardEndpoint();
    s.Plug(mouse);
    s.Plug(keyboard);
    s.events->Hooks().stampAndRestart = nullptr;
    s.Change();  // binding sends one stamp each, the handler another
    EXPECT_EQ(mouse->featureSets.size(), 2u);
    EXPECT_EQ(keyboard->featureSets.size(), 2u);
}

// ---- Input reports ----------------------------------------------------------------------------

QByteArray Report(uint8_t id, uint8_t code, int size = 64) {
    // The size must be at least 1, because the id is written without a check; a one-byte report
    // carries no code. The test for an empty report passes a plain QByteArray instead.
    QByteArray r(size, '\0');
    r[0] = char(id);
    if (size > 1) r[1] = char(code);
    return r;
}

TEST(DeviceData, OfferedInRegistryOrderThenToTheReceivers) {
    Shell s;
    auto mouse = MouseEndpoint();
    auto keyboard = KeyboardEndpoint();
    s.Plug(mouse);
    s.Plug(keyboard);
    s.Change();
    TClassDevice* kb = s.registry.DeviceAt(0);
    TClassDevice* ms = s.registry.DeviceAt(1);
    // The bindings' answers are behind; from here a changed code shows who
    // took a report.
    kb->LastAnswerCode = -1;
    ms->LastAnswerCode = -1;

    s.log.clear();
    // 0x21 is logged as 33. The keyboard isn't asked although it comes first in the registry,
    // because the report belongs to the mouse's HidDevice.
    s.events->HidCtrlDeviceData(ms->HidDevice, Report(4, 0x21));
    EXPECT_EQ(s.log, (Log{"mouse report", "receivers 64 code 33"}));
    EXPECT_EQ(ms->LastAnswerCode, 0x21);
    EXPECT_EQ(kb->LastAnswerCode, -1);

    // Not consumed by anyone (wrong length): still seen by the receivers.
    s.log.clear();
    s.events->HidCtrlDeviceData(kb->HidDevice, Report(9, 0x05, 20));
    EXPECT_EQ(s.log, (Log{"keyboard report", "receivers 20 code 5"}));
    EXPECT_EQ(kb->LastAnswerCode, -1);

    s.log.clear();
    // An empty report skips the devices and goes straight to the receivers.
    s.events->HidCtrlDeviceData(kb->HidDevice, QByteArray());
    EXPECT_EQ(s.log, (Log{"receivers 0 code -1"}));

    // Two objects that would both take the report: only the first gets it.
    vx::hid::HidDevice* own = ms->HidDevice;
    // For one call both objects point at the keyboard's HidDevice. The keyboard comes first and
    // takes the 64-byte report, so the mouse isn't asked. The old pointer is put back right after
    // the call, so that teardown finds each object with its own handle.
    ms->HidDevice = kb->HidDevice;
    s.log.clear();
    s.events->HidCtrlDeviceData(kb->HidDevice, Report(9, 0x06));
    ms->HidDevice = own;
    EXPECT_EQ(s.log, (Log{"keyboard report", "receivers 64 code 6"}));

    s.flags.EventsEnabled = false;
    s.log.clear();
    s.events->HidCtrlDeviceData(kb->HidDevice, Report(9, 0x07));
    EXPECT_TRUE(s.log.empty());
}

TEST(DeviceData, ConnectedToTheController) {
    Shell s;
    QObject::disconnect(s.route);  // the dispatcher's own connection takes over
    s.events->Connect(*s.controller);
    auto mouse = MouseEndpoint();
    s.backend->plug(mouse);
    // The device object exists from Build on, so it can be fetched before it is bound. Neither
    // rescan nor Change is called here: binding must come from the controller's own events, hence
    // the wait with a limit.
    TClassDevice* ms = s.registry.DeviceAt(1);
    ASSERT_TRUE(vx::platform::WaitUntil([&] { return ms->IsConnected(); }, 5000));
    // A command answered through the controller's data event and the dispatcher.
    EXPECT_TRUE(ms->SendCommand(0x01, 0, nullptr, 0));
    s.backend->unplug(mouse.get());
    ASSERT_TRUE(vx::platform::WaitUntil([&] { return !ms->IsConnected() && ms->HidDevice == nullptr; }, 5000));
}

}  // namespace
