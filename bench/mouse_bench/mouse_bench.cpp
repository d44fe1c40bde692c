// Times the R17 mouse object's command sequences against the emulated mouse
// with the emulator's default timing (1 ms per direction) and prints each
// next to its floor: every command costs at least max(2 x latency, the 2 ms
// gap between transfers), so
//   binding and reading   72 commands (status, settings, 70 pieces of table)
//                         plus the host stamp (a feature report, 1 latency)
//   unchanged Apply        2 commands (begin and end writing)
//   full write            83 commands (begin, settings, 8 x (erase + 9), end)
// The writes also save the profile files that changed (none here: the
// profiles stay the same); the time to check and save them is printed apart.
//
//   mouse_bench [rounds] [latency-us]
#include "bench/figure.h"
#include "devices/mouse/mouse_r17.h"
#include "platform/wait.h"
#include "tests/support/emulated_rig.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using vx::platform::monotonicMicros;

namespace {

struct Stats {
    double median = 0, mean = 0, best = 0;
};

Stats measure(int rounds, const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        if (prepare) prepare();
        const int64_t t = monotonicMicros();
        run();
        ms.push_back(double(monotonicMicros() - t) / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.median = ms[ms.size() / 2];
    s.best = ms.front();
    for (double v : ms) s.mean += v;
    s.mean /= double(ms.size());
    return s;
}

void print(const char* name, int commands, const Stats& s, double floorMs) {
    std::printf("%-22s %3d commands  median %8.3f ms  mean %8.3f ms  best %8.3f ms  floor %8.3f ms  median above floor %5.1f %%\n",
                name, commands, s.median, s.mean, s.best, floorMs, (s.median / floorMs - 1.0) * 100.0);
    const std::string figureName = std::string("mouse: ") + name + " (median)";
    vx::bench::figureAboveFloor(figureName.c_str(), s.median, "ms", floorMs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int64_t latencyUs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;

    // The emulated mouse (plugged in) and the mouse object linked to it, as
    // the device tests have them.
    vx::test::RigOptions options;
    options.timing = vx::emu::TimingModel{latencyUs, latencyUs, true};
    vx::test::EmulatedRig rig(options);
    vx::emu::EmulatedMouse& mouse = *rig.mouse();
    vx::hid::HidController& controller = rig.controller();
    auto* device = rig.addDevice<vx::devices::MouseR17>();
    rig.linkDevices();
    vx::devices::DeviceLink& link = rig.link();

    const double perCommand = std::max(2.0 * double(latencyUs), 2000.0) / 1000.0;
    const double featureMs = double(latencyUs) / 1000.0;
    std::printf("latency %.3f ms per direction; floor per command %.3f ms\n", double(latencyUs) / 1000.0, perCommand);

    // Binding and reading: one device-change pass over a freshly plugged
    // mouse (the change itself is held back, so only the pass is timed).
    int binds = 0;
    Stats bindRead = measure(
        rounds,
        [&] {
            controller.setEventsEnabled(false);
            if (mouse.plugged()) mouse.unplug();
            controller.rescan();
            link.scan();  // the object lets the lost mouse go
            mouse.plug(&rig.session());
            controller.rescan();
            controller.setEventsEnabled(true);
        },
        [&] {
            link.scan();
            binds += device->ready ? 1 : 0;
        });
    print("bind and read", 72, bindRead, 72 * perCommand + featureMs);

    // For reference: the same number of bare exchanges (command 1), which
    // shows what the transport and the emulator add to the floor by
    // themselves on this machine.
    Stats bare = measure(rounds, nullptr, [&] {
        for (int i = 0; i < 72; ++i) device->sendCommand(1, 0, nullptr, 0);
    });
    print("72 bare exchanges", 72, bare, 72 * perCommand);

    // An unchanged Apply: commands 2 and 7 only.
    int64_t saveMicros = 0;
    Stats unchanged = measure(rounds, nullptr, [&] { device->writeProfileToDevice({.makeActive = true}); });
    {
        const int64_t t = monotonicMicros();
        for (int i = 0; i < rounds; ++i) device->saveProfiles(-1);
        saveMicros = (monotonicMicros() - t) / rounds;
    }
    print("unchanged Apply", 2, unchanged, 2 * perCommand);

    // A full write: all 83 commands.
    Stats full = measure(rounds, nullptr, [&] { device->writeProfileToDevice({.makeActive = true, .force = true}); });
    print("full write", 83, full, 83 * perCommand);

    std::printf("checking the five profile files (none changed): %.3f ms a time (part of both writes)\n",
                double(saveMicros) / 1000.0);
    std::printf("commands handled by the mouse: status %d, read %d, begin %d, settings %d, erase %d, table %d, end %d\n",
                mouse.commandCount(1), mouse.commandCount(3), mouse.commandCount(2), mouse.commandCount(5),
                mouse.commandCount(6), mouse.commandCount(4), mouse.commandCount(7));

    const bool allWritten = device->lastWriteSucceeded();
    if (binds != rounds || !allWritten) {
        std::fprintf(stderr, "a binding or a write failed\n");
        return 2;
    }
    return 0;
}
