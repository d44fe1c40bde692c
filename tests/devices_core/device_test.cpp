/*
 * Tests the mouse and keyboard device objects against simulated HID endpoints, from finding and
 * binding an interface to commands, feature reports, pages, profiles and model constants. A Rig
 * plugs endpoints into a virtual back end, UpdateConnection makes a device object bind or drop
 * one, and a Route carries the endpoint's input reports back into the object, where they end the
 * wait of a running command. The transport tests start from an object that is already bound and
 * check what the endpoint recorded. The page, profile and constant tests need no controller, just
 * a DeviceHost. Objects that refer to the rig or to a device must go before what they refer to,
 * which the order of declarations takes care of.
 */
#include "devices/device.h"
#include "devices/hid_util.h"
#include "devices/ini.h"
#include "devices/keyboard/device_d55.h"
#include "devices/mouse/device_r17.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"
#include "tests/devices_core/test_endpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vx::devices;
using vx::hid::HidController;
using vx::hid::VirtualBackend;
using vx::test::KeyboardEndpoint;
using vx::test::MouseEndpoint;
using vx::test::TestEndpoint;

namespace {

// A controller on the virtual back end and a host with its own config folder.
struct Rig {
    // Members are destroyed from the bottom up, so the temporary folder outlives the host and the
    // controller that are set up around it.
    QTemporaryDir dir;
    // Taken before the back end is moved into the controller, so that tests can still plug and
    // unplug endpoints. It owns nothing.
    VirtualBackend* backend = nullptr;
    std::unique_ptr<HidController> controller;
    DeviceHost host;

    Rig() {
        auto b = std::make_unique<VirtualBackend>();
        backend = b.get();
        controller = std::make_unique<HidController>(std::move(b));
        host.controller = controller.get();
        host.configFolder = dir.path().toStdString() + "/";
    }
    // The rescan follows at once, so the controller's device list is up to date when the test next
    // calls UpdateConnection.
    void Plug(const std::shared_ptr<TestEndpoint>& ep) {
        backend->plug(ep);
        controller->rescan();
    }
    void Unplug(const std::shared_ptr<TestEndpoint>& ep) {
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
    Route(Rig& rig, TClassDevice& device)
        : connection_(QObject::connect(rig.controller.get(), &HidController::deviceData,
                                       [&device](vx::hid::HidDevice* dev, quint8 id, const QByteArray& data) {
                                           // The first byte of the data is the report id, which
                                           // travels separately here. A 64-byte report is
                                           // therefore passed on as 63 bytes starting at the
                                           // command code, the same shape that the dispatch test
                                           // builds by hand.
                                           device.DispatchInputReport(
                                               dev, id, uint16_t(data.size() - 1),
                                               reinterpret_cast<const uint8_t*>(data.constData()) + 1);
                                       })) {}
    // The lambda holds a plain reference to the device object, so a report arriving after that
    // object's end would reach a dead one if the connection were left in place.
    ~Route() { QObject::disconnect(connection_); }
    // A copy would share the connection, and the first of the two to be destroyed would cut off
    // the other.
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
    // Whether the mouse object must take an endpoint with this product id and descriptor.
    bool binds;
};

// Starts from an endpoint that would bind and changes the product id or the descriptor, one
// property per case, so that a refusal can be traced to that property.
TEST(Identity, OnlyTheVendorInterfaceBinds) {
    using vx::test::VendorDescriptor;
    // Bytes 1 and 2 of the descriptor hold the usage page and bytes 4 and 5 the usage, low byte
    // first. Overwriting the latter pair turns usage 0xFF32 into 0xFF01 and leaves the page as it
    // was.
    std::vector<uint8_t> usagePageOnly = VendorDescriptor(0xFF32, 4, 4);
    usagePageOnly[4] = 0x01;  // usage 0xFF01 under page 0xFF32
    usagePageOnly[5] = 0xFF;
    // The counts exclude the report id: 63 data bytes make a 64-byte report, 31 make a 32-byte
    // one. The output-only case shows that a full-sized input report does not make up for a short
    // output report.
    const IdentityCase cases[] = {
        {"mouse vendor interface", 0xB013, VendorDescriptor(0xFF32, 4, 4), true},
        {"keyboard's product id", 0xB016, VendorDescriptor(0xFF32, 4, 4), false},
        {"other usage", 0xB013, VendorDescriptor(0xFF19, 4, 4), false},
        {"same page, other usage", 0xB013, usagePageOnly, false},
        {"32-byte reports", 0xB013, VendorDescriptor(0xFF32, 4, 4, 31, 31), false},
        {"32-byte output only", 0xB013, VendorDescriptor(0xFF32, 4, 4, 63, 31), false},
        {"input lacks report id 4", 0xB013, VendorDescriptor(0xFF32, 5, 4), false},
        {"output lacks report id 4", 0xB013, VendorDescriptor(0xFF32, 4, 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto ep = MouseEndpoint();
        ep->info.productId = c.productId;
        ep->descriptor = c.descriptor;
        rig.Plug(ep);
        TClassDeviceR17 mouse(rig.host);
        Route route(rig, mouse);
        EXPECT_EQ(mouse.UpdateConnection(), c.binds ? 1 : 0);
        EXPECT_EQ(mouse.IsConnected(), c.binds);
        // An interface that does not match must not even be opened, so the open count has to stay
        // at 0 for the refused cases.
        EXPECT_EQ(ep->opened, c.binds ? 1 : 0);
    }
}

// Both endpoints are present before either object looks for its device, so each object has to
// choose between two candidates. The paths then prove which one it took.
TEST(Identity, EachModelTakesOnlyItsOwnDevice) {
    Rig rig;
    auto m = MouseEndpoint();
    auto k = KeyboardEndpoint();
    rig.Plug(m);
    rig.Plug(k);
    TClassDeviceD55 keyboard(rig.host);
    TClassDeviceR17 mouse(rig.host);
    Route keyboardRoute(rig, keyboard), mouseRoute(rig, mouse);
    ASSERT_EQ(keyboard.UpdateConnection(), 1);
    ASSERT_EQ(mouse.UpdateConnection(), 1);
    EXPECT_EQ(keyboard.HidDevice->info().path, k->path());
    EXPECT_EQ(mouse.HidDevice->info().path, m->path());
    // A second keyboard stays unbound while the first is held.
    auto k2 = KeyboardEndpoint();
    rig.Plug(k2);
    EXPECT_EQ(keyboard.UpdateConnection(), 0);
    EXPECT_EQ(keyboard.HidDevice->info().path, k->path());
}

// Checks the helper functions directly on a HID device, with no device object involved. Being
// plugged in and being usable differ: the second also needs the device to be checked out.
TEST(HidUtil, ReportIdsAndCapacity) {
    Rig rig;
    auto ep = MouseEndpoint();
    rig.Plug(ep);
    vx::hid::HidDevice* dev = rig.controller->devices().at(0);
    EXPECT_TRUE(IsHidPluggedIn(dev));
    EXPECT_FALSE(IsHidUsable(dev));  // not checked out yet
    EXPECT_TRUE(HasInputReportId(dev, 4));
    EXPECT_TRUE(HasOutputReportId(dev, 4));
    EXPECT_FALSE(HasInputReportId(dev, 9));
    EXPECT_FALSE(HasOutputReportId(dev, 0x3F));  // a feature report is neither
    EXPECT_EQ(CountValueCaps(dev, vx::hid::ReportType::Input), 1);
    // Too small a buffer makes the count fail, as the class driver's call does.
    vx::hid::ValueCap caps[1];
    // The test descriptor has two feature values, under ids 63 and 0x21. An array with one entry
    // cannot take both, and the result is 0 rather than a partial count of 1.
    EXPECT_EQ(CountValueCaps(dev, vx::hid::ReportType::Feature, caps, 1), 0);
    EXPECT_EQ(CountValueCaps(dev, vx::hid::ReportType::Feature), 2);
    EXPECT_FALSE(IsHidPluggedIn(nullptr));
    ASSERT_TRUE(rig.controller->checkOut(dev));
    EXPECT_TRUE(IsBoundHid(dev, dev));
    // Two null pointers are equal but do not count as a bound device, so a plain pointer
    // comparison would not be enough.
    EXPECT_FALSE(IsBoundHid(nullptr, nullptr));
}

// ---- Connection ------------------------------------------------------------------------

TEST(Connection, BindThenLoseThenBindAgain) {
    // Walks one object through its connection states. UpdateConnection returns 1 for a new
    // binding, -1 for a loss and 0 when nothing changed, and a change is reported once, not on
    // every call.
    Rig rig;
    auto ep = MouseEndpoint(0x0034);
    ep->info.productName = u"Aurel R17";
    TClassDeviceR17 mouse(rig.host);
    Route route(rig, mouse);
    EXPECT_EQ(mouse.UpdateConnection(), 0);  // nothing plugged in
    EXPECT_FALSE(mouse.IsAvailable(false));

    rig.Plug(ep);
    ASSERT_EQ(mouse.UpdateConnection(), 1);
    EXPECT_TRUE(mouse.IsConnected());
    EXPECT_TRUE(mouse.Ready);
    EXPECT_TRUE(mouse.IsAvailable(true));
    EXPECT_EQ(mouse.FirmwareVersion, 0x0034);
    EXPECT_EQ(mouse.ProductName, u"Aurel R17");
    EXPECT_EQ(mouse.AttachCount, 1);
    EXPECT_TRUE(mouse.AttachedOnce);
    // The host stamp went out on binding: feature 63, four bytes.
    ASSERT_EQ(ep->featureSets.size(), 1u);
    // Five bytes because the recorded buffer starts with the report id, followed by the four bytes
    // of the stamp.
    EXPECT_EQ(ep->featureSets[0].size(), 5u);
    EXPECT_EQ(ep->featureSets[0][0], 63);
    EXPECT_EQ(mouse.UpdateConnection(), 0);  // still bound: no change

    // These fields get values that differ from their reset state, so that the checks after the
    // unplug prove that losing the device clears them.
    mouse.FwFilePath = "x.hex";
    mouse.FwUpdateExcluded = false;
    mouse.ProgramPaths[2][0] = u'a';
    rig.Unplug(ep);
    // IsConnected turns false as soon as the device is gone, while the object's other state is
    // cleared in the UpdateConnection call that reports the loss.
    EXPECT_FALSE(mouse.IsConnected());
    ASSERT_EQ(mouse.UpdateConnection(), -1);
    EXPECT_EQ(mouse.HidDevice, nullptr);
    EXPECT_EQ(mouse.FirmwareVersion, -1);
    EXPECT_TRUE(mouse.ProductName.empty());
    EXPECT_FALSE(mouse.Ready);
    EXPECT_TRUE(mouse.FwFilePath.empty());
    EXPECT_TRUE(mouse.FwUpdateExcluded);
    EXPECT_EQ(mouse.ProgramPaths[2][0], 0);
    EXPECT_FALSE(mouse.IsAvailable(false));
    EXPECT_EQ(mouse.UpdateConnection(), 0);

    // Plugged in again: a new HID device, bound again, the attach count moves on.
    auto again = MouseEndpoint(0x0035);
    // A different endpoint with a different version, so a version left over from the first binding
    // would show up.
    rig.Plug(again);
    ASSERT_EQ(mouse.UpdateConnection(), 1);
    // The count stayed at 1 through the loss and moves with the binding, which lets a change of
    // device be told apart from the same device still being there.
    EXPECT_EQ(mouse.AttachCount, 2);
    EXPECT_EQ(mouse.FirmwareVersion, 0x0035);
}

TEST(Connection, ReleasedDeviceCanBeTakenByTheNextObject) {
    Rig rig;
    auto ep = MouseEndpoint();
    rig.Plug(ep);
    {
        // The end of the block destroys the route and then the object. The object has to give its
        // checked-out device back at that point, or the second object below could not bind it.
        TClassDeviceR17 first(rig.host);
        Route route(rig, first);
        ASSERT_EQ(first.UpdateConnection(), 1);
    }
    TClassDeviceR17 second(rig.host);
    Route route(rig, second);
    EXPECT_EQ(second.UpdateConnection(), 1);
}

// A virtual object stands in for a device that is not there. Its first UpdateConnection reports an
// arrival so that it shows up, but it has no HID device behind it.
TEST(Connection, VirtualObjectsAppearOnceWithoutHardware) {
    Rig rig;
    TClassDeviceR17 mouse(rig.host);
    TClassDeviceD55 keyboard(rig.host);
    Route mouseRoute(rig, mouse), keyboardRoute(rig, keyboard);
    mouse.Virtual = true;
    keyboard.Virtual = true;
    // The casts give the list a single element type. The two addresses have different types, from
    // which the loop could not deduce one.
    for (TClassDevice* d : {static_cast<TClassDevice*>(&mouse), static_cast<TClassDevice*>(&keyboard)}) {
        EXPECT_TRUE(d->IsVirtual());
        EXPECT_TRUE(d->IsAvailable(false));
        EXPECT_EQ(d->UpdateConnection(), 1);
        EXPECT_TRUE(d->Ready);
        EXPECT_TRUE(d->IsAvailable(true));
        EXPECT_TRUE(d->FirmwareSupported);
        // Later passes report no change, so they do not count as arrivals.
        EXPECT_EQ(d->UpdateConnection(), 0);
        // The count follows real bindings, so the arrival reported for a virtual object leaves it
        // at 0.
        EXPECT_EQ(d->AttachCount, 0);
        // Commands are refused without a connected device.
        EXPECT_FALSE(d->SendCommand(1, 0, nullptr, 0));
    }
    // A real mouse plugged in later is bound by the same object, and its loss reported.
    auto ep = MouseEndpoint();
    rig.Plug(ep);
    // The object has already reported its virtual arrival, yet binding real hardware counts as a
    // new change and returns 1 again.
    EXPECT_EQ(mouse.UpdateConnection(), 1);
    EXPECT_TRUE(mouse.IsConnected());
    rig.Unplug(ep);
    // The loss is reported as for any other device, although the object remains available
    // afterwards. Callers must therefore not read -1 as the end of the object's availability.
    EXPECT_EQ(mouse.UpdateConnection(), -1);
    EXPECT_TRUE(mouse.IsAvailable(false));  // still there as a demo device
    EXPECT_EQ(mouse.UpdateConnection(), 0);
}

// A negative vendor id or product id is enough by itself. The vendor id is put back before the
// product id is changed, so that the two conditions are tested separately.
TEST(Connection, NegativeIdsMakeTheObjectVirtual) {
    DeviceHost host;
    TClassDeviceR17 p(host);
    EXPECT_FALSE(p.IsVirtual());
    p.VendorId = -1;
    EXPECT_TRUE(p.IsVirtual());
    p.VendorId = 0x14A5;
    p.ProductId = -5;
    EXPECT_TRUE(p.IsVirtual());
}

TEST(Connection, FirmwareUpdateKeepsTheObjectAvailable) {
    DeviceHost host;
    bool updating = false;
    // The callback reads the local flag by reference, so the test can start an update after the
    // object was built. No controller is needed, since availability during an update does not
    // depend on a connection.
    host.isFirmwareUpdateRunning = [&](const TClassDevice&) { return updating; };
    TClassDeviceR17 mouse(host);
    EXPECT_FALSE(mouse.IsAvailable(false));
    updating = true;
    EXPECT_TRUE(mouse.IsAvailable(false));
    EXPECT_TRUE(mouse.IsAvailable(true));  // not Ready, but updating
}

// The mouse is plugged in from the start, so the first result of 0 comes from the terminating flag
// alone. Once the flag is cleared, the same call binds it.
TEST(Connection, TerminatingProgramChangesNothing) {
    Rig rig;
    bool terminating = true;
    rig.host.isTerminating = [&] { return terminating; };
    rig.Plug(MouseEndpoint());
    TClassDeviceR17 mouse(rig.host);
    Route route(rig, mouse);
    EXPECT_EQ(mouse.UpdateConnection(), 0);
    EXPECT_FALSE(mouse.IsConnected());
    terminating = false;
    EXPECT_EQ(mouse.UpdateConnection(), 1);
}

struct VersionCase {
    bool mouse;
    uint16_t version;
    bool supported;
};

// The cases sit on both sides of each bound. The mouse is supported from 0x0001 to 0x0099 and the
// keyboard from 0x0200 to 0x0299, so 0x0099 passes for the one and fails for the other.
TEST(Connection, FirmwareVersionRange) {
    const VersionCase cases[] = {
        {true, 0x0000, false}, {true, 0x0001, true},  {true, 0x0099, true},  {true, 0x009A, false},
        {true, 0x0200, false}, {false, 0x01FF, false}, {false, 0x0200, true}, {false, 0x0250, true},
        {false, 0x0299, true}, {false, 0x029A, false}, {false, 0x0099, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mouse ? "mouse " : "keyboard ") << std::hex << c.version);
        Rig rig;
        rig.Plug(c.mouse ? MouseEndpoint(c.version) : KeyboardEndpoint(c.version));
        // Held through the base class so that both models share the checks. Being declared before
        // the route, it is destroyed after it.
        std::unique_ptr<TClassDevice> d;
        if (c.mouse) d = std::make_unique<TClassDeviceR17>(rig.host);
        else d = std::make_unique<TClassDeviceD55>(rig.host);
        Route route(rig, *d);
        ASSERT_EQ(d->UpdateConnection(), 1);
        EXPECT_EQ(d->FirmwareSupported, c.supported);
        // An unsupported device stays bound.
        EXPECT_TRUE(d->IsConnected());
    }
}

// ---- Transport -----------------------------------------------------------------------------

// The mouse model without its command set: binding sends nothing, so the
// transport tests see only the reports they send themselves.
struct BareMouse : TClassDeviceR17 {
    using TClassDeviceR17::TClassDeviceR17;
    // Ready has to be set here because this override takes the place of the model's own step. The
    // host stamp is sent on binding all the same, so the endpoint starts with one recorded feature
    // set.
    void OnAttached() override { Ready = true; }
};

// A rig with a bound mouse, ready for commands. The route can be made after binding because
// BareMouse sends no command while it attaches and so waits for no answer.
struct Bound {
    Rig rig;
    std::shared_ptr<TestEndpoint> ep = MouseEndpoint();
    std::unique_ptr<TClassDeviceR17> mouse;
    std::unique_ptr<Route> route;  // input reports reach the object as the shell routes them
    Bound() {
        rig.Plug(ep);
        mouse = std::make_unique<BareMouse>(rig.host);
        EXPECT_EQ(mouse->UpdateConnection(), 1);
        route = std::make_unique<Route>(rig, *mouse);
    }
    // The route goes before the object it refers to, and the object before the endpoint and the
    // rig, whose host and controller it uses.
    ~Bound() {
        route.reset();
        mouse.reset();
    }
};

// Pins down the byte layout of a command: report id, code, 16-bit argument with the low byte
// first, payload length, payload, then zeros up to 64 bytes. The argument 0xBE12 thus appears as
// 0x12, 0xBE.
TEST(Transport, CommandReportLayoutAndEcho) {
    Bound b;
    uint8_t data[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(b.mouse->SendCommand(0x03, 0xBE12, data, 3));
    EXPECT_EQ(b.mouse->LastAnswerCode, 0x03);
    EXPECT_FALSE(b.mouse->Busy);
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

// Five header bytes leave 59 of the 64 for the payload. Data byte i holds i + 1, so the last byte
// of the report, data index 58, must be 59.
TEST(Transport, LongPayloadIsCutToTheReport) {
    Bound b;
    std::vector<uint8_t> data(60);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
    ASSERT_TRUE(b.mouse->SendCommand(0x04, 0, data.data(), 60));
    const auto& w = b.ep->writes.at(0).bytes;
    ASSERT_EQ(w.size(), 64u);
    EXPECT_EQ(w[4], 60);         // the length says 60 ...
    EXPECT_EQ(w[63], 59);        // ... but only 59 bytes fit
}

// A payload length must lie between 0 and 251. A refused command must leave no trace: nothing is
// written to the endpoint and Busy is not left set.
TEST(Transport, RefusedCommands) {
    Bound b;
    std::vector<uint8_t> data(252);
    EXPECT_FALSE(b.mouse->SendCommand(0x04, 0, data.data(), 252));
    EXPECT_FALSE(b.mouse->SendCommand(0x04, 0, data.data(), -1));
    EXPECT_TRUE(b.ep->writes.empty());
    EXPECT_FALSE(b.mouse->Busy);
    // The upper bound itself is accepted, although far more than the 59 bytes that fit in one
    // report. The limit is on the length, not on what is sent.
    EXPECT_TRUE(b.mouse->SendCommand(0x04, 0, data.data(), 251));

    DeviceHost host;
    // With no device bound, the command is refused at once and the object is not left busy.
    TClassDeviceR17 unbound(host);
    EXPECT_FALSE(unbound.SendCommand(0x01, 0, nullptr, 0));
    EXPECT_FALSE(unbound.Busy);
}

TEST(Transport, OnlyTheMatchingCodeEndsTheWait) {
    Bound b;
    // The automatic echo would answer with the right code by itself and hide what is being tested,
    // so the answers come from the hook alone.
    b.ep->echo = false;
    // An unsolicited event first, the answer 20 ms later. Ending the wait on
    // the event would fail the command.
    b.ep->onWrite = [&](const std::vector<uint8_t>& w) {
        b.ep->SendCode(0x11);
        b.ep->SendCode(w[1], 20);
    };
    EXPECT_TRUE(b.mouse->SendCommand(0x02, 0, nullptr, 0));
    EXPECT_EQ(b.mouse->LastAnswerCode, 0x02);
}

TEST(Transport, WrongAnswerOnlyFailsAfterTheTimeLimit) {
    Bound b;
    // The right answer never comes, so the command runs to its limit; a
    // short one keeps the test from sitting out the programs' five seconds.
    b.mouse->AnswerTimeoutMs = 100;
    b.ep->echo = false;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) { b.ep->SendCode(0x07); };
    EXPECT_FALSE(b.mouse->SendCommand(0x02, 0, nullptr, 0));
    // The unrelated code is still recorded, so LastAnswerCode does not show that a command
    // succeeded. Only the return value does.
    EXPECT_EQ(b.mouse->LastAnswerCode, 0x07);
    EXPECT_FALSE(b.mouse->Busy);
}

TEST(Transport, UnplugDuringTheWaitFailsTheCommand) {
    Bound b;
    b.ep->echo = false;
    // Context of the timers below. They are cancelled when it is destroyed, so the 4000 ms timer
    // cannot fire later and write to a local variable that is gone.
    QObject ctx;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) {
        // Fires while SendCommand is waiting, since that wait processes events. The back end is
        // unplugged directly, without the rescan that the rig's own Unplug would add.
        QTimer::singleShot(5, &ctx, [&] { b.rig.backend->unplug(b.ep.get()); });
    };
    // A hang check, not a speed check: the command must not sit out its
    // 5000 ms limit when the device is gone.
    bool ranToLimit = false;
    // Set to fire before the 5000 ms limit, so a command that waited for its limit would find the
    // flag set, while one that noticed the unplug returns long before.
    QTimer::singleShot(4000, &ctx, [&] { ranToLimit = true; });
    EXPECT_FALSE(b.mouse->SendCommand(0x02, 0, nullptr, 0));
    EXPECT_FALSE(ranToLimit);
    EXPECT_FALSE(b.mouse->Busy);
    // No answer of any kind came in, which -1 stands for. The loss itself is still to be reported,
    // by the next UpdateConnection.
    EXPECT_EQ(b.mouse->LastAnswerCode, -1);
    EXPECT_EQ(b.mouse->UpdateConnection(), -1);
}

// The connection changes while a command is waiting, and the object is bound again by the time the
// wait looks at it. Being connected is then no proof that the answer belongs to the command.
TEST(Transport, ReplugDuringTheWaitAbandonsTheExchange) {
    Bound b;
    b.ep->echo = false;
    QObject ctx;
    auto second = MouseEndpoint();
    second->echo = true;
    b.ep->onWrite = [&](const std::vector<uint8_t>&) {
        QTimer::singleShot(2, &ctx, [&] {
            b.rig.Unplug(b.ep);
            b.rig.Plug(second);
            // What the shell's device-change handler does inside the wait:
            // the old device is released and the new one bound in one pass.
            EXPECT_EQ(b.mouse->UpdateConnection(), 1);
            EXPECT_EQ(b.mouse->AttachCount, 2);
            second->SendCode(0x02);  // the new device even "answers"
        });
    };
    // Code 0x02 does arrive, but from a device that never received the command. Accepting it would
    // report success for a write that went to the old device.
    EXPECT_FALSE(b.mouse->SendCommand(0x02, 0, nullptr, 0));
    EXPECT_EQ(b.mouse->IoAttachCount, b.mouse->AttachCount);
    // The next command goes to the new device.
    EXPECT_TRUE(b.mouse->SendCommand(0x01, 0, nullptr, 0));
    // One write, not two: the abandoned command is not repeated on the new device.
    EXPECT_EQ(second->writes.size(), 1u);
}

// The gap applies to commands and feature sets alike, in whatever order they follow one another.
// The sequence therefore has a feature set between commands as well as commands in a row.
TEST(Transport, TransfersAreAtLeastTwoMillisecondsApart) {
    Bound b;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(b.mouse->SendCommand(uint8_t(1 + i), 0, nullptr, 0));
    uint8_t stamp[4] = {};
    ASSERT_TRUE(b.mouse->SetFeatureReport(63, stamp, 4));
    ASSERT_TRUE(b.mouse->SendCommand(9, 0, nullptr, 0));

    // The endpoint records writes and feature sets in separate lists, so the times are merged here
    // in the order of sending: binding stamp, six commands, second stamp, last command.
    std::vector<int64_t> times;
    times.push_back(b.ep->featureMicros.at(0));  // the stamp sent when binding
    for (size_t i = 0; i < 6; ++i) times.push_back(b.ep->writes[i].micros);
    times.push_back(b.ep->featureMicros.at(1));
    times.push_back(b.ep->writes.at(6).micros);
    // The times are in microseconds, so 2000 is the 2 ms gap. Just the lower bound is checked,
    // because a slow machine may stretch a gap but must not shorten one.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 2000) << "transfer " << i;
}

TEST(Transport, FeatureReports) {
    Bound b;
    b.ep->featurePayload = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t got[8] = {};
    ASSERT_TRUE(b.mouse->GetFeatureReport(0x21, got, 8));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 8), b.ep->featurePayload);
    // A null buffer is allowed when reading, for a caller that does not want the data, whereas a
    // length of 0 is refused. Setting a report is stricter and refuses both, as the last checks
    // show.
    EXPECT_TRUE(b.mouse->GetFeatureReport(0x21, nullptr, 8));
    EXPECT_FALSE(b.mouse->GetFeatureReport(0x21, got, 0));
    EXPECT_FALSE(b.mouse->GetFeatureReport(0x55, got, 8));  // stalled by the device

    // An answer carrying another report id is a failure and leaves the
    // caller's buffer alone.
    b.ep->featureAnswerId = 0x22;
    // Filled with a value that the endpoint's payload does not contain, so that a copy made before
    // the report id was checked would be noticed.
    uint8_t keep[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(b.mouse->GetFeatureReport(0x21, keep, 8));
    EXPECT_EQ(keep[0], 9);

    uint8_t payload[3] = {7, 8, 9};
    ASSERT_TRUE(b.mouse->SetFeatureReport(0x21, payload, 3));
    // The report id is put in front of the caller's bytes, and the three-byte payload is not
    // padded to the eight bytes that the descriptor declares.
    EXPECT_EQ(b.ep->featureSets.back(), (std::vector<uint8_t>{0x21, 7, 8, 9}));
    EXPECT_FALSE(b.mouse->SetFeatureReport(0x21, payload, 0));
    EXPECT_FALSE(b.mouse->SetFeatureReport(0x21, nullptr, 3));
}

// The tick is not known in advance, so it is bracketed by two readings. A tick of 0x01020304 would
// be sent as 04, 03, 02, 01 after the report id.
TEST(Transport, HostStampCarriesTheTickLittleEndian) {
    Bound b;
    uint32_t before = vx::platform::TickCount();
    ASSERT_TRUE(b.mouse->SendHostStamp());
    uint32_t after = vx::platform::TickCount();
    const auto& f = b.ep->featureSets.back();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], 63);
    uint32_t tick = uint32_t(f[1]) | uint32_t(f[2]) << 8 | uint32_t(f[3]) << 16 | uint32_t(f[4]) << 24;
    EXPECT_GE(tick, before);
    EXPECT_LE(tick, after);
}

TEST(Transport, DispatchAcceptsOnlyItsOwnReports) {
    Bound b;
    auto other = KeyboardEndpoint();
    b.rig.Plug(other);
    vx::hid::HidDevice* otherDev = nullptr;
    // Looked up by path, so the test does not depend on the order in which the controller lists
    // its devices.
    for (auto* d : b.rig.controller->devices())
        if (d->info().path == other->path()) otherDev = d;
    ASSERT_NE(otherDev, nullptr);

    // The payload as the route hands it over, without the report id, so the code is at index 0.
    // Its 63 bytes cover the largest size used below.
    std::vector<uint8_t> data(63, 0);
    data[0] = 0x11;
    struct Case { const char* name; vx::hid::HidDevice* dev; uint8_t id; uint16_t size; bool accepted; };
    const Case cases[] = {
        {"own report", b.mouse->HidDevice, 4, 63, true},
        {"wrong report id", b.mouse->HidDevice, 9, 63, false},
        {"short report", b.mouse->HidDevice, 4, 7, false},
        {"another device", otherDev, 4, 63, false},
        {"no device", nullptr, 4, 63, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that a code left by the accepted report cannot pass for one from
        // a refused report, and a refusal can be seen to change nothing.
        b.mouse->LastAnswerCode = -1;
        EXPECT_EQ(b.mouse->DispatchInputReport(c.dev, c.id, c.size, data.data()), c.accepted);
        EXPECT_EQ(b.mouse->LastAnswerCode, c.accepted ? 0x11 : -1);
    }
}

// ---- Pages and profiles ----------------------------------------------------------------------

struct FakePage : PageSkin {
    // Receives entries from the destructor too, so it has to outlive the page.
    std::vector<std::string>* log;
    int id;
    FakePage(std::vector<std::string>* l, int i) : log(l), id(i) {}
    ~FakePage() override { log->push_back("free " + std::to_string(id)); }
    void BringToFront() override { log->push_back("front " + std::to_string(id)); }
    void SetFont(const std::u16string& name, int charset, bool redraw) override {
        // Writes the length of the font name instead of the name: "DejaVu Sans" with charset 1 on
        // page 0 is logged as "font 0 11 1 redraw".
        log->push_back("font " + std::to_string(id) + " " + std::to_string(name.size()) + " " +
                       std::to_string(charset) + (redraw ? " redraw" : ""));
    }
    void ResetPointer() override { log->push_back("reset " + std::to_string(id)); }
};

// Records the page and profile hooks and lets a test decide what BeforePageShow returns.
struct PagedMouse : TClassDeviceR17 {
    using TClassDeviceR17::TClassDeviceR17;
    std::vector<int> shown, selected;
    // The unset value is -100 because -1 already has a meaning here: it makes BeforePageShow
    // refuse the page.
    int redirect = -100;  // BeforePageShow result when set
    int BeforePageShow(int page) override { return redirect != -100 ? redirect : page; }
    void OnPageShown(int page) override { shown.push_back(page); }
    void OnProfileSelected(int p) override { selected.push_back(p); }
};

// Follows the page calls through the log of the fake pages. RequestedPage is the last page asked
// for, CurrentPage the last one really shown, and the two differ when the slot for a page is empty
// or out of range.
TEST(Pages, ShowSelectFontAndFree) {
    DeviceHost host;
    std::vector<std::string> log;
    {
        PagedMouse m(host);
        // Slots 0 and 2 are filled and slot 1 stays empty, so the calls that go over the pages
        // have a gap to skip.
        m.Pages[0] = std::make_unique<FakePage>(&log, 0);
        m.Pages[2] = std::make_unique<FakePage>(&log, 2);

        m.ShowPage(2);
        EXPECT_EQ(m.CurrentPage, 2);
        EXPECT_EQ(m.RequestedPage, 2);
        EXPECT_EQ(m.shown, std::vector<int>{2});
        m.ShowPage(1);  // no such page: recorded only
        EXPECT_EQ(m.RequestedPage, 1);
        EXPECT_EQ(m.CurrentPage, 2);
        m.ShowPage(7);
        EXPECT_EQ(m.RequestedPage, 7);
        EXPECT_EQ(m.CurrentPage, 2);
        m.redirect = -1;  // a refusal leaves everything alone
        m.ShowPage(0);
        // Still 7 from the call before, so a refused request is not recorded, unlike a request for
        // a page that does not exist.
        EXPECT_EQ(m.RequestedPage, 7);
        m.redirect = 0;   // the model may redirect to another page
        m.ShowPage(2);
        // Page 2 was asked for, but the index that the hook returned decides which page is shown.
        EXPECT_EQ(m.CurrentPage, 0);
        EXPECT_EQ(m.shown, (std::vector<int>{2, 0}));

        m.SetPageFont(u"DejaVu Sans", 1);
        m.ResetPagePointerState();
        // The requests for pages 1 and 7 and the refused one left no "front" entry. Font and
        // pointer calls reach both pages, in slot order.
        EXPECT_EQ(log, (std::vector<std::string>{"front 2", "front 0", "font 0 11 1 redraw",
                                                 "font 2 11 1 redraw", "reset 0", "reset 2"}));
        log.clear();
        EXPECT_TRUE(m.CreatePages("skins/", nullptr, 0, 0));  // base: frees pages
        EXPECT_EQ(m.CurrentPage, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"free 0", "free 2"}));
        m.Pages[1] = std::make_unique<FakePage>(&log, 1);
        log.clear();

        // Profiles run from 0 to 4. The calls with 5 and -1 are ignored: they neither change the
        // current profile nor reach the hook.
        m.SelectProfile(3);
        m.SelectProfile(5);
        m.SelectProfile(-1);
        EXPECT_EQ(m.CurrentProfile, 3);
        EXPECT_EQ(m.selected, std::vector<int>{3});
    }
    // The log lives outside the block, so it can be read after the object and its last page are
    // gone.
    EXPECT_EQ(log, std::vector<std::string>{"free 1"});  // pages die with the object
}

// GetPageTable returns the number of rows, and tab and caption text share one id per row. An index
// on either side of the table gives -1 instead of reading past it.
TEST(Pages, PageTable) {
    DeviceHost host;
    TClassDeviceD55 k(host);
    const PageTableEntry* table = nullptr;
    ASSERT_EQ(k.GetPageTable(&table), 3);
    const int rows[] = {87, 88, 89};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(k.PageTabText(i), rows[i]);
        EXPECT_EQ(k.PageCaptionText(i), rows[i]);
    }
    EXPECT_EQ(k.PageTabText(3), -1);
    EXPECT_EQ(k.PageCaptionText(-1), -1);
}

// A match returns the applied profile, not the profile that was asked about. The two are set to
// differ, 2 and 1, so that the results tell them apart.
TEST(Profiles, MatchProfileProgramIgnoresCase) {
    DeviceHost host;
    TClassDeviceR17 m(host);
    m.AppliedProfile = 2;
    std::u16string bound = u"/usr/games/Quake/QUAKE.exe";
    // Copies no terminating zero and relies on the rest of the entry being zero. The cases one
    // character shorter and longer than the path check that the whole string is compared.
    std::copy(bound.begin(), bound.end(), m.ProgramPaths[1].begin());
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
        EXPECT_EQ(m.MatchProfileProgram(c.profile, c.path), c.expected);
    }
    // A full-length entry (520 units, no room for more) still compares safely.
    m.ProgramPaths[4].fill(u'x');
    // Index 520 is the last unit of the entry and holds its terminator, so the longest path has
    // 520 characters.
    m.ProgramPaths[4][520] = 0;
    std::u16string longPath(520, u'X');
    EXPECT_EQ(m.MatchProfileProgram(4, longPath.c_str()), 2);
}

// The constructor reads the profile from the model's own ini file. Valid values are 0 to 4, and a
// missing file, a value out of range or text that is not a number gives 0.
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
            // With no content given, the file is not created, and the constructor then has to cope
            // with its absence.
            if (c.ini) {
                QFile f(ini);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(c.ini);
            }
            std::unique_ptr<TClassDevice> d;
            if (mouse) d = std::make_unique<TClassDeviceR17>(host);
            else d = std::make_unique<TClassDeviceD55>(host);
            // The three profile fields start out equal and drift apart later, for example when a
            // profile is selected but not yet applied.
            EXPECT_EQ(d->ActiveProfile, c.expected);
            EXPECT_EQ(d->AppliedProfile, c.expected);
            EXPECT_EQ(d->CurrentProfile, c.expected);
            // Reading the setting must not create the file as a side effect.
            EXPECT_EQ(QFileInfo::exists(ini), c.created);
        }
    }
}

// Two models share one folder, so deleting goes by the model's own file names. Default6.R17 has
// the mouse's extension but lies beyond its five profiles, and it must survive.
TEST(Profiles, DeleteConfigFilesRemovesOnlyTheModelsFiles) {
    QTemporaryDir dir;
    DeviceHost host;
    // The other tests pass the folder with a slash at the end. Here the path functions have to
    // supply it, or the names would run into the folder name.
    host.configFolder = dir.path().toStdString();  // without the trailing '/'
    const char* files[] = {"config_R17.ini", "Default1.R17", "Default2.R17", "Default3.R17", "Default4.R17",
                           "Default5.R17", "Default6.R17", "config_D55.ini", "Default1.D55", "macro.orb"};
    for (const char* f : files) {
        QFile file(dir.path() + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TClassDeviceR17 mouse(host);
    // Profile indices count from 0 and file names from 1, so index 2 gives Default3.
    EXPECT_EQ(mouse.ProfileFilePath(2), dir.path().toStdString() + "/Default3.R17");
    mouse.DeleteConfigFiles();
    // Sorted by name, so the result can be compared with a fixed list whatever order the file
    // system returns.
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"Default1.D55", "Default6.R17", "config_D55.ini", "macro.orb"}));
    TClassDeviceD55 keyboard(host);
    keyboard.DeleteConfigFiles();
    left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"Default6.R17", "macro.orb"}));
}

// ---- Model constants -----------------------------------------------------------------------------

TEST(Models, Constants) {
    DeviceHost host;
    TClassDeviceR17 m(host);
    TClassDeviceD55 k(host);
    // The constructor registers the object as its model's instance, and the two models keep
    // separate pointers.
    EXPECT_EQ(TClassDeviceR17::Instance(), &m);
    EXPECT_EQ(TClassDeviceD55::Instance(), &k);
    EXPECT_EQ(m.VendorId, 0x14A5);
    EXPECT_EQ(m.ProductId, 0xB013);
    EXPECT_EQ(k.ProductId, 0xB016);
    EXPECT_EQ(m.GetReportId(), 4);
    EXPECT_EQ(k.GetReportId(), 9);
    EXPECT_EQ(m.GetStampReportId(), 63);
    EXPECT_EQ(k.GetStampReportId(), 63);
    EXPECT_EQ(m.GetDeviceKindMask(), 2);
    EXPECT_EQ(k.GetDeviceKindMask(), 1);
    std::u16string name;
    m.GetProductName(name);
    EXPECT_EQ(name, u"Aurel");
    k.GetProductName(name);
    EXPECT_EQ(name, u"Corvid");
    EXPECT_EQ(m.GetProfileFileExt(), ".R17");
    EXPECT_EQ(k.GetProfileFileExt(), ".D55");
    EXPECT_EQ(m.GetProfileFileCaption(), "Aurel Profile");
    EXPECT_EQ(k.GetProfileFileCaption(), "Corvid Profile");
    EXPECT_EQ(m.GetFirmwareFileCaption(), "Aurel FW file");
    EXPECT_EQ(k.GetFirmwareFileCaption(), "Corvid FW file");
    // The pattern is split because two question marks followed by a hyphen form a trigraph, which
    // language modes that support trigraphs turn into a tilde. Joining the pieces could change the
    // pattern.
    EXPECT_EQ(m.GetFirmwareFilePattern(), "Brisca-GamingMouse-Ostrel-????" "-????");
    EXPECT_EQ(k.GetFirmwareFilePattern(), "Brisca-Halvard-Fennic-??????" "-*.??" "-????" "-????");
    // The mouse model names no bootloader and says so with an empty optional, which callers have
    // to check before using the value.
    EXPECT_EQ(m.GetBootloaderName(), std::nullopt);
    EXPECT_EQ(k.GetBootloaderName(), std::optional<std::string>("Brisca(Fennic)-Halvard"));
    EXPECT_EQ(m.GetFirmwareUpdateMethod(), 2);
    EXPECT_EQ(k.GetFirmwareUpdateMethod(), 1);
    EXPECT_EQ(m.GetDeviceImageFile(), "R17/Device_Image.bmp");
    EXPECT_EQ(k.GetDeviceImageFile(), "D55/Device_Image.bmp");
    // Which button-menu functions each model offers.
    EXPECT_TRUE(m.HasMouseFunctions());
    EXPECT_FALSE(m.HasDpiFunctions());
    EXPECT_FALSE(m.HasReportRateFunctions());
    EXPECT_FALSE(k.HasMouseFunctions());
    EXPECT_TRUE(k.HasDpiFunctions());
    EXPECT_TRUE(k.HasReportRateFunctions());
    EXPECT_FALSE(k.SuppressPreview);
}

// The pointer must not outlive the object it refers to, so the destructor has to clear it.
TEST(Models, InstancePointerClearedOnDestruction) {
    DeviceHost host;
    {
        TClassDeviceR17 m(host);
        ASSERT_EQ(TClassDeviceR17::Instance(), &m);
    }
    EXPECT_EQ(TClassDeviceR17::Instance(), nullptr);
}

struct NameCase {
    const char* file;
    bool ok;
    // Expected numbers, read as hexadecimal digits from the file name. The value -1 stands for a
    // number that could not be read.
    int first;
    int second;
};

// The first number decides success. A missing or unreadable second number gives -1 but still
// returns true, as "0012-XYZW" shows. The name's prefix must match in case, the extension need
// not.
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
    DeviceHost host;
    TClassDeviceR17 m(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Preset to a value that no case expects, so that an output left unwritten on failure is
        // noticed.
        int a = 99, b = 99;
        EXPECT_EQ(m.ParseFirmwareFileName(c.file, a, b), c.ok);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
}

// The keyboard's name has two more fields before the numbers: one that must not be empty and one
// that must contain a dot. As with the mouse, the second number may be missing.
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
    DeviceHost host;
    TClassDeviceD55 k(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int a = 99, b = 99;
        EXPECT_EQ(k.ParseFirmwareFileName(c.file, a, b), c.ok);
        EXPECT_EQ(a, c.first);
        EXPECT_EQ(b, c.second);
    }
}

TEST(Models, BaseOperations) {
    DeviceHost host;
    TClassDeviceR17 m(host);
    // Set apart from the applied profile, which is still 0, so the two ApplySettings calls can be
    // told apart: false leaves it at 0, true brings it to 3.
    m.CurrentProfile = 3;
    m.ApplySettings(false);
    EXPECT_EQ(m.AppliedProfile, 0);
    m.ApplySettings(true);
    EXPECT_EQ(m.AppliedProfile, 3);
    uint8_t slot = 0xEE;
    EXPECT_EQ(m.GetLaunchPath(16, &slot), nullptr);
    // A pointer that is not null and is never followed. It shows that the call sets its output to
    // null even though it finds no profile.
    char16_t* path = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(m.GetProfileInfo(5, &path), nullptr);
    EXPECT_EQ(path, nullptr);
    // The base mapping returns its argument unchanged and does no range check, so 7 comes back
    // although profiles end at 4.
    EXPECT_EQ(m.MapProfileIndex(7), 7);
    EXPECT_TRUE(m.SupportsLightSync());
    EXPECT_TRUE(m.SupportsFirmwareUpdate());
}

}  // namespace
