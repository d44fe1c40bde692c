/*
 * Drives the mouse and keyboard device objects against test endpoints on a virtual HID back end,
 * from binding through reports to pages, profiles and firmware file names. A test plugs an
 * endpoint into a Rig, which rescans the controller; the device object binds when updateConnection
 * is called. Commands go from sendCommand into the endpoint's recorded writes, and answers come
 * back through the controller's deviceData signal and a Route into dispatchInputReport while
 * sendCommand still waits. A Route must therefore exist before a binding that sends commands.
 * Tests that need no hardware use a bare DeviceHost.
 */
#include "devices/device.h"
#include "devices/hid_util.h"
#include "devices/ini.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"
#include "tests/devices/test_endpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vx::devices;
using vx::hid::HidController;
using vx::hid::VirtualBackend;
using vx::test::keyboardEndpoint;
using vx::test::mouseEndpoint;
using vx::test::TestEndpoint;

namespace {

// A controller on the virtual back end and a host with its own config folder.
struct Rig {
    QTemporaryDir dir;
    // Not owned: the controller takes the back end over, so this pointer is good only as long as
    // the controller lives.
    VirtualBackend* backend = nullptr;
    std::unique_ptr<HidController> controller;
    DeviceHost host;

    // The raw pointer has to be taken before the move, because b is empty afterwards. The host
    // gets a plain pointer to the controller, so device objects must be destroyed before the rig;
    // tests declare them after it.
    Rig() {
        auto b = std::make_unique<VirtualBackend>();
        backend = b.get();
        controller = std::make_unique<HidController>(std::move(b));
        host.controller = controller.get();
        host.configFolder = dir.path().toStdString() + "/";
    }
    // The rescan makes the controller list the endpoint. Binding is a separate step: a device
    // object takes the new device when updateConnection is next called on it.
    void plug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->plug(ep);
        controller->rescan();
    }
    // Takes the endpoint out and rescans, so the controller drops the device. The caller's shared
    // pointer keeps the endpoint alive, and its recorded writes can still be read.
    void unplug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->unplug(ep.get());
        controller->rescan();
    }
};

// Offers the rig's input reports to one device object the way the shell
// routes them, for as long as it lives: the commands a binding sends get
// the endpoint's echo as their answer instead of waiting out the answer
// time-out. Declared after the object, so that it goes first.
class Route {
public:
    // The signal's byte array starts with the report id, which dispatchInputReport gets as an
    // argument of its own. The payload is therefore one byte further on and one shorter: a 64-byte
    // report is passed on as 63 bytes. The lambda holds the device by reference.
    Route(Rig& rig, Device& device)
        : connection_(QObject::connect(rig.controller.get(), &HidController::deviceData,
                                       [&device](vx::hid::HidDevice* dev, quint8 id, const QByteArray& data) {
                                           device.dispatchInputReport(
                                               dev, id, uint16_t(data.size() - 1),
                                               reinterpret_cast<const uint8_t*>(data.constData()) + 1);
                                       })) {}
    // The connection has no receiver object that would end it, so it must be cut by hand.
    // Otherwise a later report would call into a destroyed device.
    ~Route() { QObject::disconnect(connection_); }
    // A copy would hold the same connection, and the first of the two to die would cut off the
    // other.
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;

private:
    QMetaObject::Connection connection_;
};

// ---- Identity test -------------------------------------------------------------------

struct IdentityCase {
    const char* name;
    uint16_t productId;
    std::vector<uint8_t> descriptor;
    // Expected outcome; the test derives the connection change, the connected state and the open
    // count from it.
    bool binds;
};

// The first row is the interface that binds, and each later row spoils one aspect of it: product
// id, usage page or usage, report size, or a report id. The sizes are payload sizes, so 31 bytes
// plus the id make the 32-byte reports of the names.
TEST(Identity, OnlyTheVendorInterfaceBinds) {
    using vx::test::vendorDescriptor;
    // Bytes 4 and 5 of the descriptor hold the usage, low byte first. Writing 0x01 and 0xFF there
    // changes the usage alone and leaves the page at 0xFF32, which shows that a matching page is
    // not enough.
    std::vector<uint8_t> usagePageOnly = vendorDescriptor(0xFF32, 4, 4);
    usagePageOnly[4] = 0x01;  // usage 0xFF01 under page 0xFF32
    usagePageOnly[5] = 0xFF;
    const IdentityCase cases[] = {
        {"mouse vendor interface", 0xB013, vendorDescriptor(0xFF32, 4, 4), true},
        {"keyboard's product id", 0xB016, vendorDescriptor(0xFF32, 4, 4), false},
        {"other usage", 0xB013, vendorDescriptor(0xFF19, 4, 4), false},
        {"same page, other usage", 0xB013, usagePageOnly, false},
        {"32-byte reports", 0xB013, vendorDescriptor(0xFF32, 4, 4, 31, 31), false},
        {"32-byte output only", 0xB013, vendorDescriptor(0xFF32, 4, 4, 63, 31), false},
        {"input lacks report id 4", 0xB013, vendorDescriptor(0xFF32, 5, 4), false},
        {"output lacks report id 4", 0xB013, vendorDescriptor(0xFF32, 4, 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto ep = mouseEndpoint();
        // Identity and descriptor are set before plugging in, so that the rescan already sees the
        // changed values.
        ep->info.productId = c.productId;
        ep->descriptor = c.descriptor;
        rig.plug(ep);
        MouseR17 mouse(rig.host);
        Route route(rig, mouse);
        EXPECT_EQ(mouse.updateConnection(), c.binds ? ConnectionChange::Appeared : ConnectionChange::Unchanged);
        EXPECT_EQ(mouse.isConnected(), c.binds);
        // A refused interface must not even be opened, since it may belong to someone else; a
        // bound one is opened exactly once.
        EXPECT_EQ(ep->opened, c.binds ? 1 : 0);
    }
}

// Both devices are present before either object looks, and the keyboard object asks first although
// the mouse was plugged in first. The choice must come from the identity, not from the order of
// the device list; the paths prove which device was taken.
TEST(Identity, EachModelTakesOnlyItsOwnDevice) {
    Rig rig;
    auto m = mouseEndpoint();
    auto k = keyboardEndpoint();
    rig.plug(m);
    rig.plug(k);
    KeyboardD55 keyboard(rig.host);
    MouseR17 mouse(rig.host);
    Route keyboardRoute(rig, keyboard), mouseRoute(rig, mouse);
    ASSERT_EQ(keyboard.updateConnection(), ConnectionChange::Appeared);
    ASSERT_EQ(mouse.updateConnection(), ConnectionChange::Appeared);
    EXPECT_EQ(keyboard.hidDevice->info().path, k->path());
    EXPECT_EQ(mouse.hidDevice->info().path, m->path());
    // A second keyboard stays unbound while the first is held.
    auto k2 = keyboardEndpoint();
    rig.plug(k2);
    EXPECT_EQ(keyboard.updateConnection(), ConnectionChange::Unchanged);
    EXPECT_EQ(keyboard.hidDevice->info().path, k->path());
}

// Checks the helpers on a device that is listed but not yet checked out, then checks it out for
// the last two expectations. Being plugged in and being usable are different states, and checking
// out is what separates them.
TEST(HidUtil, ReportIdsAndCapacity) {
    Rig rig;
    auto ep = mouseEndpoint();
    rig.plug(ep);
    vx::hid::HidDevice* dev = rig.controller->devices().at(0);
    EXPECT_TRUE(isHidPluggedIn(dev));
    EXPECT_FALSE(isHidUsable(dev));  // not checked out yet
    EXPECT_TRUE(hasInputReportId(dev, 4));
    EXPECT_TRUE(hasOutputReportId(dev, 4));
    EXPECT_FALSE(hasInputReportId(dev, 9));
    EXPECT_FALSE(hasOutputReportId(dev, 0x3F));  // a feature report is neither
    EXPECT_EQ(countValueCaps(dev, vx::hid::ReportType::Input), 1);
    // Too small a buffer makes the count fail, as the class driver's call does.
    vx::hid::ValueCap caps[1];
    // The mouse endpoint has two feature value caps. A buffer for one gives 0, not a partial count
    // of 1, whereas the call without a buffer gives the true 2.
    EXPECT_EQ(countValueCaps(dev, vx::hid::ReportType::Feature, caps, 1), 0);
    EXPECT_EQ(countValueCaps(dev, vx::hid::ReportType::Feature), 2);
    EXPECT_FALSE(isHidPluggedIn(nullptr));
    ASSERT_TRUE(rig.controller->checkOut(dev));
    EXPECT_TRUE(isBoundHid(dev, dev));
    // Equal pointers are not enough: two nulls compare equal and still do not count as a bound
    // device.
    EXPECT_FALSE(isBoundHid(nullptr, nullptr));
}

// ---- Connection ------------------------------------------------------------------------

TEST(Connection, BindThenLoseThenBindAgain) {
    // Follows one object through a whole cycle. Each change is reported by one updateConnection
    // call, and the next call answers Unchanged, so a caller can act on every Appeared or Lost
    // without tracking the state itself.
    Rig rig;
    auto ep = mouseEndpoint(0x0034);
    ep->info.productName = u"Aurel R17";
    MouseR17 mouse(rig.host);
    Route route(rig, mouse);
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Unchanged);  // nothing plugged in
    EXPECT_FALSE(mouse.isAvailable(false));

    rig.plug(ep);
    ASSERT_EQ(mouse.updateConnection(), ConnectionChange::Appeared);
    EXPECT_TRUE(mouse.isConnected());
    EXPECT_TRUE(mouse.ready);
    EXPECT_TRUE(mouse.isAvailable(true));
    EXPECT_EQ(mouse.firmwareVersion, 0x0034);
    EXPECT_EQ(mouse.hidProductName, u"Aurel R17");
    EXPECT_EQ(mouse.attachCount, 1);
    EXPECT_TRUE(mouse.attachedOnce);
    // The host stamp went out on binding: feature 63, four bytes.
    ASSERT_EQ(ep->featureSets.size(), 1u);
    // Five bytes because the recorded feature report includes its id in front of the four payload
    // bytes.
    EXPECT_EQ(ep->featureSets[0].size(), 5u);
    EXPECT_EQ(ep->featureSets[0][0], 63);
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Unchanged);  // still bound: no change

    // These values are set by hand to differ from what a lost device leaves behind, so that the
    // checks after the loss prove a real reset.
    mouse.fwFilePath = "x.hex";
    mouse.fwUpdateExcluded = false;
    mouse.programPaths[2][0] = u'a';
    rig.unplug(ep);
    // The object already counts as disconnected once the device is gone, but it keeps its old
    // fields until updateConnection reports the loss and clears them.
    EXPECT_FALSE(mouse.isConnected());
    ASSERT_EQ(mouse.updateConnection(), ConnectionChange::Lost);
    EXPECT_EQ(mouse.hidDevice, nullptr);
    EXPECT_EQ(mouse.firmwareVersion, -1);
    EXPECT_TRUE(mouse.hidProductName.empty());
    EXPECT_FALSE(mouse.ready);
    EXPECT_TRUE(mouse.fwFilePath.empty());
    EXPECT_TRUE(mouse.fwUpdateExcluded);
    EXPECT_EQ(mouse.programPaths[2][0], 0);
    EXPECT_FALSE(mouse.isAvailable(false));
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Unchanged);

    // Plugged in again: a new HID device, bound again, the attach count moves on.
    auto again = mouseEndpoint(0x0035);
    rig.plug(again);
    ASSERT_EQ(mouse.updateConnection(), ConnectionChange::Appeared);
    // The count rises with each hardware binding and is not reset by a loss. A wait in progress
    // can thus tell a new attachment from the one it started with.
    EXPECT_EQ(mouse.attachCount, 2);
    EXPECT_EQ(mouse.firmwareVersion, 0x0035);
}

// Nothing releases the device explicitly; leaving the scope must do it. If the first object's
// destructor kept the device checked out, the second object could not bind.
TEST(Connection, ReleasedDeviceCanBeTakenByTheNextObject) {
    Rig rig;
    auto ep = mouseEndpoint();
    rig.plug(ep);
    {
        MouseR17 first(rig.host);
        Route route(rig, first);
        ASSERT_EQ(first.updateConnection(), ConnectionChange::Appeared);
    }
    MouseR17 second(rig.host);
    Route route(rig, second);
    EXPECT_EQ(second.updateConnection(), ConnectionChange::Appeared);
}

// A virtual object answers Appeared once, without any endpoint, and becomes ready. It is available
// but not connected, so its attach count stays 0 and commands are refused. Being virtual does not
// stop it from binding real hardware later.
TEST(Connection, VirtualObjectsAppearOnceWithoutHardware) {
    Rig rig;
    MouseR17 mouse(rig.host);
    KeyboardD55 keyboard(rig.host);
    Route mouseRoute(rig, mouse), keyboardRoute(rig, keyboard);
    mouse.forcedVirtual = true;
    keyboard.forcedVirtual = true;
    for (Device* d : {static_cast<Device*>(&mouse), static_cast<Device*>(&keyboard)}) {
        EXPECT_TRUE(d->isVirtual());
        EXPECT_TRUE(d->isAvailable(false));
        EXPECT_EQ(d->updateConnection(), ConnectionChange::Appeared);
        EXPECT_TRUE(d->ready);
        EXPECT_TRUE(d->isAvailable(true));
        EXPECT_TRUE(d->firmwareSupported);
        // Later passes report no change, so they do not count as arrivals.
        EXPECT_EQ(d->updateConnection(), ConnectionChange::Unchanged);
        EXPECT_EQ(d->attachCount, 0);
        // Commands are refused without a connected device.
        EXPECT_FALSE(d->sendCommand(1, 0, nullptr, 0));
    }
    // A real mouse plugged in later is bound by the same object, and its loss reported.
    auto ep = mouseEndpoint();
    rig.plug(ep);
    // This is the object's second Appeared: the first one announced the demo device, this one the
    // real mouse. Losing the mouse is reported as Lost although the object remains available.
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Appeared);
    EXPECT_TRUE(mouse.isConnected());
    rig.unplug(ep);
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Lost);
    EXPECT_TRUE(mouse.isAvailable(false));  // still there as a demo device
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Unchanged);
}

// A zero in either id is enough to make the object virtual. Each copy differs from the R17 model
// in that one field, so the two conditions are tested apart.
TEST(Connection, AModelWithoutHardwareMakesTheObjectVirtual) {
    DeviceHost host;
    EXPECT_FALSE(Device(host, kR17Model).isVirtual());
    DeviceModel noVendor = kR17Model;
    noVendor.vendorId = 0;
    EXPECT_TRUE(Device(host, noVendor).isVirtual());
    DeviceModel noProduct = kR17Model;
    noProduct.productId = 0;
    EXPECT_TRUE(Device(host, noProduct).isVirtual());
}

// While the host's callback reports an update, the object counts as available even though no
// device is bound. The lambda reads the flag by reference, so the same object gives both answers.
TEST(Connection, FirmwareUpdateKeepsTheObjectAvailable) {
    DeviceHost host;
    bool updating = false;
    host.isFirmwareUpdateRunning = [&](const Device&) { return updating; };
    MouseR17 mouse(host);
    EXPECT_FALSE(mouse.isAvailable(false));
    updating = true;
    EXPECT_TRUE(mouse.isAvailable(false));
    EXPECT_TRUE(mouse.isAvailable(true));  // not Ready, but updating
}

// The mouse is plugged in throughout, so only the terminating flag can hold the binding back. The
// flag is asked again on each pass, and the same object binds as soon as it turns false.
TEST(Connection, TerminatingProgramChangesNothing) {
    Rig rig;
    bool terminating = true;
    rig.host.isTerminating = [&] { return terminating; };
    rig.plug(mouseEndpoint());
    MouseR17 mouse(rig.host);
    Route route(rig, mouse);
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Unchanged);
    EXPECT_FALSE(mouse.isConnected());
    terminating = false;
    EXPECT_EQ(mouse.updateConnection(), ConnectionChange::Appeared);
}

struct VersionCase {
    bool mouse;
    uint16_t version;
    bool supported;
};

// Probes both ends of each range and the values just outside. The mouse accepts 0x0001 to 0x0099
// and the keyboard 0x0200 to 0x0299, so 0x0200 passes for one and fails for the other. Versions
// are compared as plain numbers: 0x009A is one past the mouse's limit.
TEST(Connection, FirmwareVersionRange) {
    const VersionCase cases[] = {
        {true, 0x0000, false}, {true, 0x0001, true},  {true, 0x0099, true},  {true, 0x009A, false},
        {true, 0x0200, false}, {false, 0x01FF, false}, {false, 0x0200, true}, {false, 0x0250, true},
        {false, 0x0299, true}, {false, 0x029A, false}, {false, 0x0099, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mouse ? "mouse " : "keyboard ") << std::hex << c.version);
        Rig rig;
        rig.plug(c.mouse ? mouseEndpoint(c.version) : keyboardEndpoint(c.version));
        std::unique_ptr<Device> d;
        if (c.mouse) d = std::make_unique<MouseR17>(rig.host);
        else d = std::make_unique<KeyboardD55>(rig.host);
        Route route(rig, *d);
        ASSERT_EQ(d->updateConnection(), ConnectionChange::Appeared);
        EXPECT_EQ(d->firmwareSupported, c.supported);
        // An unsupported device stays bound.
        EXPECT_TRUE(d->isConnected());
    }
}

// ---- Transport -----------------------------------------------------------------------------

// The mouse model without its command set: binding sends nothing, so the
// transport tests see only the reports they send themselves.
struct BareMouse : MouseR17 {
    using MouseR17::MouseR17;
    // Replaces the model's own attach work, so it has to set ready itself. The host stamp still
    // goes out on binding, which is why the spacing test finds a feature transfer before its first
    // command.
    void onAttached() override { ready = true; }
};

struct Bound {
    Rig rig;
    std::shared_ptr<TestEndpoint> ep = mouseEndpoint();
    std::unique_ptr<MouseR17> mouse;
    std::unique_ptr<Route> route;  // input reports reach the object as the shell routes them
    // The route may come after the binding here because BareMouse sends no command that would wait
    // for an answer. EXPECT is used since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    Bound() {
        rig.plug(ep);
        mouse = std::make_unique<BareMouse>(rig.host);
        EXPECT_EQ(mouse->updateConnection(), ConnectionChange::Appeared);
        route = std::make_unique<Route>(rig, *mouse);
    }
    // Takes things down from the outside in: first the route, which refers to the mouse, then the
    // mouse, which uses the rig's controller. The rig itself goes last, as it is the first member.
    ~Bound() {
        route.reset();
        mouse.reset();
    }
};

// The report is the id 4, the code, the parameter low byte first, the payload length, then the
// payload. Parameter 0xBE12 thus becomes 0x12, 0xBE in bytes 2 and 3. Unused bytes must be zero,
// which comparing all 64 bytes ensures.
TEST(Transport, CommandReportLayoutAndEcho) {
    Bound b;
    uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(b.mouse->sendCommand(0x03, 0xBE12, data, 3));
    EXPECT_EQ(b.mouse->lastAnswerCode, 0x03);
    EXPECT_FALSE(b.mouse->busy);
    ASSERT_EQ(b.ep->writes.size(), 1u);
    const auto& w = b.ep->writes[0].bytes;
    ASSERT_EQ(w.size(), 64u);
    std::vector<uint8_t> expected(64, 0);
    expected[0] = 4;
    expected[1] = 0x03;
    expected[2] = 0x12;
    expected[3] = 0xBE;
    expected[4] = 3;
    expected[5] = 0xAA;
    expected[6] = 0xBB;
    expected[7] = 0xCC;
    EXPECT_EQ(w, expected);
}

// Five bytes of header leave 64 - 5 = 59 for the payload. Byte 63 therefore holds data[58], whose
// value is 59, and the sixtieth byte is dropped while the command still succeeds.
TEST(Transport, LongPayloadIsCutToTheReport) {
    Bound b;
    std::vector<uint8_t> data(60);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
    ASSERT_TRUE(b.mouse->sendCommand(0x04, 0, data.data(), 60));
    const auto& w = b.ep->writes.at(0).bytes;
    ASSERT_EQ(w.size(), 64u);
    EXPECT_EQ(w[4], 60);         // the length says 60 ...
    EXPECT_EQ(w[63], 59);        // ... but only 59 bytes fit
}

// The largest accepted length is 251; 252 and negative lengths are refused before anything is
// written. A refusal must leave busy clear, as must a command on an object without a device.
TEST(Transport, RefusedCommands) {
    Bound b;
    std::vector<uint8_t> data(252);
    EXPECT_FALSE(b.mouse->sendCommand(0x04, 0, data.data(), 252));
    EXPECT_FALSE(b.mouse->sendCommand(0x04, 0, data.data(), -1));
    EXPECT_TRUE(b.ep->writes.empty());
    EXPECT_FALSE(b.mouse->busy);
    EXPECT_TRUE(b.mouse->sendCommand(0x04, 0, data.data(), 251));

    DeviceHost host;
    MouseR17 unbound(host);
    EXPECT_FALSE(unbound.sendCommand(0x01, 0, nullptr, 0));
    EXPECT_FALSE(unbound.busy);
}

TEST(Transport, OnlyTheMatchingCodeEndsTheWait) {
    Bound b;
    b.ep->echo = false;
    // An unsolicited event first, the answer 20 ms later. Ending the wait on
    // the event would fail the command.
    b.ep->onWrite = [&](const std::vector<uint8_t>& w) {
        // w[0] is the report id, so w[1] is the code of the command just written. Sending it back
        // is what the endpoint's echo would do, only 20 ms later.
        b.ep->sendCode(0x11);
        b.ep->sendCode(w[1], 20);
    };
    EXPECT_TRUE(b.mouse->sendCommand(0x02, 0, nullptr, 0));
    EXPECT_EQ(b.mouse->lastAnswerCode, 0x02);
}

TEST(Transport, WrongAnswerOnlyFailsAfterTheTimeLimit) {
    Bound b;
    // The right answer never comes, so the command runs to its limit; a
    // short one keeps the test from sitting out the programs' five seconds.
    b.mouse->answerTimeoutMs = 100;
    b.ep->echo = false;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) { b.ep->sendCode(0x07); };
    EXPECT_FALSE(b.mouse->sendCommand(0x02, 0, nullptr, 0));
    // The last answer code records whatever arrived, matching or not. It tells what came in, and
    // only the return value tells whether the command succeeded.
    EXPECT_EQ(b.mouse->lastAnswerCode, 0x07);
    EXPECT_FALSE(b.mouse->busy);
}

TEST(Transport, UnplugDuringTheWaitFailsTheCommand) {
    Bound b;
    b.ep->echo = false;
    // Context for the timers below. A shot still pending when the test ends, such as the 4000 ms
    // one, is dropped with this object and cannot fire into variables that are gone.
    QObject ctx;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) {
        // Fires while sendCommand waits, which works only because the wait keeps processing
        // events. The endpoint is pulled from the back end directly, without the rig's rescan.
        QTimer::singleShot(5, &ctx, [&] { b.rig.backend->unplug(b.ep.get()); });
    };
    // A hang check, not a speed check: the command must not sit out its
    // 5000 ms limit when the device is gone.
    bool ranToLimit = false;
    QTimer::singleShot(4000, &ctx, [&] { ranToLimit = true; });
    EXPECT_FALSE(b.mouse->sendCommand(0x02, 0, nullptr, 0));
    EXPECT_FALSE(ranToLimit);
    EXPECT_FALSE(b.mouse->busy);
    // No report came in, so there is no answer code, in contrast to the wrong-answer test, where
    // the code 0x07 remains.
    EXPECT_EQ(b.mouse->lastAnswerCode, -1);
    EXPECT_EQ(b.mouse->updateConnection(), ConnectionChange::Lost);
}

// Swaps the device in the middle of a wait. The new device even sends the awaited code 0x02, but
// the command was written to the old one, so it must fail. The attach count going from 1 to 2
// marks the difference between the two.
TEST(Transport, ReplugDuringTheWaitAbandonsTheExchange) {
    Bound b;
    b.ep->echo = false;
    QObject ctx;
    auto second = mouseEndpoint();
    second->echo = true;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) {
        QTimer::singleShot(2, &ctx, [&] {
            b.rig.unplug(b.ep);
            b.rig.plug(second);
            // What the shell's device-change handler does inside the wait:
            // the old device is released and the new one bound in one pass.
            EXPECT_EQ(b.mouse->updateConnection(), ConnectionChange::Appeared);
            EXPECT_EQ(b.mouse->attachCount, 2);
            second->sendCode(0x02);  // the new device even "answers"
        });
    };
    EXPECT_FALSE(b.mouse->sendCommand(0x02, 0, nullptr, 0));
    // After the abandoned exchange the count kept for transfers has caught up with the new
    // attachment, so the next command is not taken for a stale one.
    EXPECT_EQ(b.mouse->ioAttachCount, b.mouse->attachCount);
    // The next command goes to the new device.
    EXPECT_TRUE(b.mouse->sendCommand(0x01, 0, nullptr, 0));
    // One write means that only the later command reached the new device; the abandoned one was
    // not sent again.
    EXPECT_EQ(second->writes.size(), 1u);
}

// Feature reports and commands share one spacing rule, so the test mixes them: the stamp from
// binding, six commands, another feature report and a last command. That gives nine times and
// eight gaps. Only the lower bound is checked, so a slow machine cannot make the test fail.
TEST(Transport, TransfersAreAtLeastTwoMillisecondsApart) {
    Bound b;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(b.mouse->sendCommand(uint8_t(1 + i), 0, nullptr, 0));
    uint8_t stamp[4] = {};
    ASSERT_TRUE(b.mouse->setFeatureReport(63, stamp, 4));
    ASSERT_TRUE(b.mouse->sendCommand(9, 0, nullptr, 0));

    // The endpoint records the two kinds of transfer in separate lists. They are merged here in
    // the order in which they were sent, because a gap between the wrong neighbours would prove
    // nothing.
    std::vector<int64_t> times;
    times.push_back(b.ep->featureMicros.at(0));  // the stamp sent when binding
    for (size_t i = 0; i < 6; ++i) times.push_back(b.ep->writes[i].micros);
    times.push_back(b.ep->featureMicros.at(1));
    times.push_back(b.ep->writes.at(6).micros);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 2000) << "transfer " << i;
}

TEST(Transport, FeatureReports) {
    Bound b;
    b.ep->featurePayload = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t got[8] = {};
    ASSERT_TRUE(b.mouse->getFeatureReport(0x21, got, 8));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 8), b.ep->featurePayload);
    // Without a buffer the report is still fetched and its content dropped, which counts as
    // success. A zero length is refused.
    EXPECT_TRUE(b.mouse->getFeatureReport(0x21, nullptr, 8));
    EXPECT_FALSE(b.mouse->getFeatureReport(0x21, got, 0));
    EXPECT_FALSE(b.mouse->getFeatureReport(0x55, got, 8));  // stalled by the device

    // An answer carrying another report id is a failure and leaves the
    // caller's buffer alone.
    b.ep->featureAnswerId = 0x22;
    uint8_t keep[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(b.mouse->getFeatureReport(0x21, keep, 8));
    EXPECT_EQ(keep[0], 9);

    uint8_t payload[3] = {7, 8, 9};
    // The id is put in front of the payload, so three bytes go out as four. Unlike the read,
    // sending refuses a null buffer, as there would be nothing to send.
    ASSERT_TRUE(b.mouse->setFeatureReport(0x21, payload, 3));
    EXPECT_EQ(b.ep->featureSets.back(), (std::vector<uint8_t>{0x21, 7, 8, 9}));
    EXPECT_FALSE(b.mouse->setFeatureReport(0x21, payload, 0));
    EXPECT_FALSE(b.mouse->setFeatureReport(0x21, nullptr, 3));
}

// The tick cannot be known exactly, so it is bracketed by one reading before the call and one
// after it. Byte 0 is the report id; the tick follows low byte first, so 0x00012345 would arrive
// as 45 23 01 00.
TEST(Transport, HostStampCarriesTheTickLittleEndian) {
    Bound b;
    uint32_t before = vx::platform::tickCount();
    ASSERT_TRUE(b.mouse->sendHostStamp());
    uint32_t after = vx::platform::tickCount();
    const auto& f = b.ep->featureSets.back();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], 63);
    uint32_t tick = uint32_t(f[1]) | uint32_t(f[2]) << 8 | uint32_t(f[3]) << 16 | uint32_t(f[4]) << 24;
    EXPECT_GE(tick, before);
    EXPECT_LE(tick, after);
}

TEST(Transport, DispatchAcceptsOnlyItsOwnReports) {
    Bound b;
    auto other = keyboardEndpoint();
    b.rig.plug(other);
    vx::hid::HidDevice* otherDev = nullptr;
    // The keyboard's device is looked up by path, since its place in the controller's list is not
    // something to rely on.
    for (auto* d : b.rig.controller->devices())
        if (d->info().path == other->path()) otherDev = d;
    ASSERT_NE(otherDev, nullptr);

    std::vector<uint8_t> data(63, 0);
    // The id is passed separately, so the answer code is the first byte of the payload, and the
    // full size is 63 rather than 64.
    data[0] = 0x11;
    struct Case { const char* name; vx::hid::HidDevice* dev; uint8_t id; uint16_t size; bool accepted; };
    const Case cases[] = {
        {"own report", b.mouse->hidDevice, 4, 63, true},
        {"wrong report id", b.mouse->hidDevice, 9, 63, false},
        {"short report", b.mouse->hidDevice, 4, 7, false},
        {"another device", otherDev, 4, 63, false},
        {"no device", nullptr, 4, 63, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a refused report shows up as an untouched -1 and not as the
        // code left by the case before.
        b.mouse->lastAnswerCode = -1;
        EXPECT_EQ(b.mouse->dispatchInputReport(c.dev, c.id, c.size, data.data()), c.accepted);
        EXPECT_EQ(b.mouse->lastAnswerCode, c.accepted ? 0x11 : -1);
    }
}

// ---- Pages and profiles ----------------------------------------------------------------------

struct FakePage : PageSkin {
    // Not owned. The log must outlive the pages because their destructors still write to it; the
    // test declares it outside the scope of the device.
    std::vector<std::string>* log;
    int id;
    FakePage(std::vector<std::string>* l, int i) : log(l), id(i) {}
    ~FakePage() override { log->push_back("free " + std::to_string(id)); }
    void bringToFront() override { log->push_back("front " + std::to_string(id)); }
    // Logs the length of the name instead of the name: "DejaVu Sans" has 11 characters, so page 0
    // logs "font 0 11 1 redraw".
    void setFont(const std::u16string& name, int charset, bool redraw) override {
        log->push_back("font " + std::to_string(id) + " " + std::to_string(name.size()) + " " +
                       std::to_string(charset) + (redraw ? " redraw" : ""));
    }
    void resetPointer() override { log->push_back("reset " + std::to_string(id)); }
};

struct PagedMouse : MouseR17 {
    using MouseR17::MouseR17;
    std::vector<int> shown, selected;
    // The unset mark cannot be -1, because that is a real result: it refuses the page change.
    int redirect = -100;  // BeforePageShow result when set
    int beforePageShow(int page) override { return redirect != -100 ? redirect : page; }
    void onPageShown(int page) override { shown.push_back(page); }
    void onProfileSelected(int p) override { selected.push_back(p); }
};

// The order of steps matters, as each builds on the state before it. Showing an existing page sets
// both requestedPage and currentPage; a missing or out-of-range page changes only requestedPage; a
// refusal changes neither.
TEST(Pages, ShowSelectFontAndFree) {
    DeviceHost host;
    std::vector<std::string> log;
    {
        PagedMouse m(host);
        m.pages[0] = std::make_unique<FakePage>(&log, 0);
        m.pages[2] = std::make_unique<FakePage>(&log, 2);

        m.showPage(2);
        EXPECT_EQ(m.currentPage, 2);
        EXPECT_EQ(m.requestedPage, 2);
        EXPECT_EQ(m.shown, std::vector<int>{2});
        m.showPage(1);  // no such page: recorded only
        EXPECT_EQ(m.requestedPage, 1);
        EXPECT_EQ(m.currentPage, 2);
        m.showPage(7);
        EXPECT_EQ(m.requestedPage, 7);
        EXPECT_EQ(m.currentPage, 2);
        m.redirect = -1;  // a refusal leaves everything alone
        m.showPage(0);
        EXPECT_EQ(m.requestedPage, 7);
        m.redirect = 0;   // the model may redirect to another page
        // Asks for page 2 but gets page 0, and the hook is told 0 as well: from beforePageShow on,
        // its result replaces the requested number.
        m.showPage(2);
        EXPECT_EQ(m.currentPage, 0);
        EXPECT_EQ(m.shown, (std::vector<int>{2, 0}));

        m.setPageFont(u"DejaVu Sans", 1);
        m.resetPagePointerState();
        // Font and pointer calls reach the existing pages in index order and skip the empty slot
        // 1. There are just two "front" entries, so the missing pages and the refusal brought
        // nothing forward.
        EXPECT_EQ(log, (std::vector<std::string>{"front 2", "front 0", "font 0 11 1 redraw",
                                                 "font 2 11 1 redraw", "reset 0", "reset 2"}));
        log.clear();
        EXPECT_TRUE(m.createPages("skins/", nullptr, 0, 0));  // base: frees pages
        EXPECT_EQ(m.currentPage, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"free 0", "free 2"}));
        // A fresh page, left in place so that the check after the scope can see the device's
        // destructor free it.
        m.pages[1] = std::make_unique<FakePage>(&log, 1);
        log.clear();

        // Valid profiles are 0 to 4. The calls with 5 and -1 are ignored entirely: the current
        // profile stays 3 and the hook is not called for them.
        m.selectProfile(3);
        m.selectProfile(5);
        m.selectProfile(-1);
        EXPECT_EQ(m.currentProfile, 3);
        EXPECT_EQ(m.selected, std::vector<int>{3});
    }
    EXPECT_EQ(log, std::vector<std::string>{"free 1"});  // pages die with the object
}

// For this model the tab and the caption of a page use the same text number. An index past either
// end gives -1, so callers can pass one without checking the range first.
TEST(Pages, PageTable) {
    DeviceHost host;
    KeyboardD55 k(host);
    ASSERT_EQ(k.pageTable().size(), 3u);
    const int rows[] = {87, 88, 89};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k.pageTabText(i), rows[i]);
        EXPECT_EQ(k.pageCaptionText(i), rows[i]);
    }
    EXPECT_EQ(k.pageTabText(3), -1);
    EXPECT_EQ(k.pageCaptionText(-1), -1);
}

// A match returns 2, the applied profile set here, and not 1, the index that was asked about. The
// whole path has to match: one character less or one more fails, while differences in case do not.
TEST(Profiles, MatchProfileProgramIgnoresCase) {
    DeviceHost host;
    MouseR17 m(host);
    m.appliedProfile = 2;
    std::u16string bound = u"/usr/games/Quake/QUAKE.exe";
    // Copies the characters without a terminator, relying on the rest of the new object's entry
    // being zero.
    std::copy(bound.begin(), bound.end(), m.programPaths[1].begin());
    struct Case { int profile; const char16_t* path; int expected; };
    const Case cases[] = {
        {1, u"/usr/games/Quake/QUAKE.exe", 2},
        {1, u"/USR/GAMES/quake/quake.EXE", 2},
        {1, u"/usr/games/Quake/QUAKE.ex", -1},
        {1, u"/usr/games/Quake/QUAKE.exe2", -1},
        {0, u"/usr/games/Quake/QUAKE.exe", -1},
        {0, u"", -1},  // a profile without a program matches nothing
        {5, u"/usr/games/Quake/QUAKE.exe", -1},
        {-1, u"/usr/games/Quake/QUAKE.exe", -1},
        {1, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        EXPECT_EQ(m.matchProfileProgram(c.profile, c.path), c.expected);
    }
    // A full-length entry (520 units, no room for more) still compares safely.
    m.programPaths[4].fill(u'x');
    m.programPaths[4][520] = 0;
    std::u16string longPath(520, u'X');
    EXPECT_EQ(m.matchProfileProgram(4, longPath.c_str()), 2);
}

// Accepted values are 0 to 4. Anything else, text included, falls back to profile 0, and the file
// is left in place. A null ini stands for a missing file, which reading must not create.
TEST(Profiles, ActiveProfileFromTheConfigIni) {
    struct Case { const char* name; const char* ini; int expected; bool created; };
    const Case cases[] = {
        {"no file", nullptr, 0, false},
        {"value 3", "[Setting]\nActiveProfile=3\n", 3, true},
        {"value 4", "[Setting]\nActiveProfile=4\n", 4, true},
        {"value 5 is out of range", "[Setting]\nActiveProfile=5\n", 0, true},
        {"negative", "[Setting]\nActiveProfile=-1\n", 0, true},
        {"not a number", "[Setting]\nActiveProfile=two\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool mouse : {true, false}) {
            QTemporaryDir dir;
            DeviceHost host;
            host.configFolder = dir.path().toStdString() + "/";
            QString ini = dir.path() + (mouse ? "/config_R17.ini" : "/config_D55.ini");
            if (c.ini) {
                // The file object lives only in this block, so its content is flushed and closed
                // before the device is built below. The device's constructor is what reads the
                // ini.
                QFile f(ini);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(c.ini);
            }
            std::unique_ptr<Device> d;
            if (mouse) d = std::make_unique<MouseR17>(host);
            else d = std::make_unique<KeyboardD55>(host);
            // The active, applied and current profiles start out equal; they part only through
            // later calls such as selectProfile.
            EXPECT_EQ(d->activeProfile, c.expected);
            EXPECT_EQ(d->appliedProfile, c.expected);
            EXPECT_EQ(d->currentProfile, c.expected);
            EXPECT_EQ(QFileInfo::exists(ini), c.created);
        }
    }
}

// Removes the model's ini and its five profiles, Default1 to Default5. Default6.R17 has the right
// extension but lies past the last profile, so it stays, as do the other model's files and the
// macros.
TEST(Profiles, DeleteConfigFilesRemovesOnlyTheModelsFiles) {
    QTemporaryDir dir;
    DeviceHost host;
    host.configFolder = dir.path().toStdString();  // without the trailing '/'
    const char* files[] = {"config_R17.ini", "Default1.R17", "Default2.R17", "Default3.R17", "Default4.R17",
                           "Default5.R17", "Default6.R17", "config_D55.ini", "Default1.D55", "macro.orb"};
    for (const char* f : files) {
        QFile file(dir.path() + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    MouseR17 mouse(host);
    // Profile indexes start at 0 and file names at 1, so index 2 is Default3. The separator
    // missing from the folder is added.
    EXPECT_EQ(mouse.profileFilePath(2), dir.path().toStdString() + "/Default3.R17");
    mouse.deleteConfigFiles();
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"Default1.D55", "Default6.R17", "config_D55.ini", "macro.orb"}));
    KeyboardD55 keyboard(host);
    // Of the keyboard's files only the ini and Default1.D55 exist here; the profiles that are
    // missing must not stop the deletion.
    keyboard.deleteConfigFiles();
    left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"Default6.R17", "macro.orb"}));
}

// ---- Models ---------------------------------------------------------------------------------------


struct NameCase {
    const char* file;
    bool ok;
    int first;
    int second;
};

// Version and sum are read as hexadecimal after the fixed prefix. The prefix is case-sensitive,
// the extension is not. A name without a readable version fails, but an unreadable sum only gives
// -1: "00123" yields 0x0012 from its first four digits, and the leftover 3 stands where the dash
// before the sum should be.
TEST(Models, ParseMouseFirmwareFileName) {
    const NameCase cases[] = {
        {"Brisca-GamingMouse-Ostrel-0012-ABCD.hex", true, 0x0012, 0xABCD},
        {"Brisca-GamingMouse-Ostrel-0012-abcd.HEX", true, 0x0012, 0xABCD},
        {"Brisca-GamingMouse-Ostrel-0012-ABCD.Hex", true, 0x0012, 0xABCD},
        {"Brisca-GamingMouse-Ostrel-0012-ABCD.bin", false, -1, -1},
        {"Brisca-GamingMouse-Ostrel-0012-ABCD", false, -1, -1},
        {"Brisca-GamingMouse-Ostrel-0012-XYZW.hex", true, 0x0012, -1},
        {"Brisca-GamingMouse-Ostrel-00123-ABCD.hex", true, 0x0012, -1},  // four digits at most
        {"Brisca-GamingMouse-Ostrel-12-34.hex", true, 0x12, 0x34},
        {"Brisca-GamingMouse-Ostrel-.hex", false, -1, -1},
        {"brisca-gamingmouse-ostrel-0012-ABCD.hex", false, -1, -1},
        {"Other-0012-ABCD.hex", false, -1, -1},
        {".hex", false, -1, -1},
        {"hex", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Starting from 99 shows that a failed parse overwrites both results with -1 instead of
        // leaving the caller's values.
        int a = 99, b = 99;
        EXPECT_EQ(parseFirmwareFileName(kR17Model, c.file, a, b), c.ok);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
}

// The version comes from the field after "v1.02", so 0215 gives 0x0215, and "v1.02" itself only
// has to have the right form. A missing sum is accepted and gives -1; an empty field or a version
// with other characters is refused.
TEST(Models, ParseKeyboardFirmwareFileName) {
    const NameCase cases[] = {
        {"Brisca-Halvard-Fennic-D55ANS-v1.02-0215-BEEF.hex", true, 0x0215, 0xBEEF},
        {"Brisca-Halvard-Fennic-D55ANS-v1.02-0215-BEEF.HEX", true, 0x0215, 0xBEEF},
        {"Brisca-Halvard-Fennic-D55ANS-v1.02-0215-BEEF.bin", false, -1, -1},
        {"Brisca-Halvard-Fennic-D55ANS-v1.02-0215.hex", true, 0x0215, -1},
        {"Brisca-Halvard-Fennic-D55ANS-v1.02-zz15-BEEF.hex", false, -1, -1},
        {"Brisca-Halvard-Fennic--v1.02-0215-BEEF.hex", false, -1, -1},  // empty field
        {"Brisca-Halvard-Fennic-D55ANS-v102-0215-BEEF.hex", false, -1, -1},  // no "."
        {"Brisca-GamingMouse-Ostrel-0012-ABCD.hex", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int a = 99, b = 99;
        EXPECT_EQ(parseFirmwareFileName(kD55Model, c.file, a, b), c.ok);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
}

// Covers the simple operations. applySettings(true) copies the current profile into the applied
// one, while applySettings(false) leaves it at 0 here although profile 3 is current.
TEST(Models, BaseOperations) {
    DeviceHost host;
    MouseR17 m(host);
    m.currentProfile = 3;
    m.applySettings(false);
    EXPECT_EQ(m.appliedProfile, 0);
    m.applySettings(true);
    EXPECT_EQ(m.appliedProfile, 3);
    uint8_t slot = 0xEE;
    EXPECT_EQ(m.launchPath(16, &slot), nullptr);
    // A pointer that is neither null nor usable, and is never followed. It shows that profileName
    // clears the caller's pointer for an index out of range and does not merely return null.
    char16_t* path = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(m.profileName(5, &path), nullptr);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(m.mapProfileIndex(7), 7);
}

}  // namespace
