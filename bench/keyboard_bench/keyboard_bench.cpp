// Times the D55 keyboard object against the emulated keyboard under the USB
// timing model (1 ms per direction by default) and prints each operation
// next to its floor:
//   - binding and reading the keyboard (status, layout, end of preview,
//     settings, colour tables, key blocks, host stamp);
//   - a full write (every part rewritten);
//   - an unchanged Apply (status, 2, 7, status).
// The floor replays the transfers the keyboard received through the timing
// model: a command takes the OUT and IN latency and may not start within
// 2 ms of the previous transfer; a feature call blocks for its latency.
//
//   keyboard_bench [runs] [latency-us] [config-folder]
//
// The profile files are saved (and flushed to disk) by every write; give a
// folder on a RAM disk to leave the disk out of the figures.
#include "bench/figure.h"
#include "devices/keyboard/keyboard_d55.h"
#include "platform/hid_trace.h"
#include "platform/wait.h"
#include "tests/support/emulated_rig.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vx::emu::Transfer;

constexpr double kGapMs = 2.0;

// The shortest time the transfers from `from` on can take.
double floorMs(const std::deque<Transfer>& list, size_t from, double latencyMs) {
    double t = 0, lastStamp = -1e9;
    for (size_t i = from; i < list.size(); ++i) {
        const double start = std::max(t, lastStamp + kGapMs);
        switch (list[i].kind) {
        case Transfer::Kind::Output:  // the write is stamped, the answer ends the wait
            lastStamp = start;
            t = start + 2 * latencyMs;
            break;
        case Transfer::Kind::GetFeature:
            t = start + 2 * latencyMs;
            lastStamp = t;
            break;
        case Transfer::Kind::SetFeature:
            t = start + latencyMs;
            lastStamp = t;
            break;
        }
    }
    return t;
}

struct Result {
    const char* name;
    std::vector<double> ms;
    std::vector<double> floorMs;
    size_t transfers = 0;
    int failures = 0;
};

void print(const Result& r) {
    if (r.ms.empty()) return;
    std::vector<double> sorted = r.ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0, floorSum = 0;
    for (double v : r.ms) sum += v;
    for (double v : r.floorMs) floorSum += v;
    const double mean = sum / double(r.ms.size());
    const double floor = floorSum / double(r.floorMs.size());
    std::printf("%-22s %4zu transfers  mean %8.2f ms  median %8.2f ms  floor %8.2f ms  above the floor %6.2f %%%s\n",
                r.name, r.transfers, mean, sorted[sorted.size() / 2], floor, (mean / floor - 1.0) * 100.0,
                r.failures ? "  (failures!)" : "");
    const std::string figureName = std::string("keyboard: ") + r.name + (r.failures ? " (FAILURES)" : " (mean)");
    vx::bench::figureAboveFloor(figureName.c_str(), mean, "ms", floor);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int64_t latencyUs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;
    const double latencyMs = double(latencyUs) / 1000.0;

    // The emulated keyboard (plugged in) and the keyboard object linked to
    // it, as the device tests have them; the configuration folder in the
    // folder given.
    vx::test::RigOptions options;
    options.mouse = false;
    options.keyboard = true;
    options.timing = vx::emu::TimingModel{latencyUs, latencyUs, true};
    if (argc > 3) options.configParent = argv[3];
    vx::test::EmulatedRig rig(options);
    if (!QFileInfo(QString::fromStdString(rig.configFolder())).isDir()) {
        std::fprintf(stderr, "cannot make a configuration folder\n");
        return 1;
    }
    vx::emu::EmulatedKeyboard& keyboard = *rig.keyboard();
    vx::hid::HidController& controller = rig.controller();
    // --hid-trace FILE or VELTRAX_HID_TRACE: every report with its time.
    std::unique_ptr<vx::hid::HidTrace> trace;
    if (std::string path = vx::hid::HidTrace::pathFromArgs(argc, argv); !path.empty()) {
        trace = std::make_unique<vx::hid::HidTrace>(path);
        if (trace->ok()) controller.setTrace(trace.get());
    }
    auto* device = rig.addDevice<vx::devices::KeyboardD55>();
    rig.linkDevices();
    // Each run unplugs and plugs the keyboard with the controller's events
    // held back, so the binding is timed alone (not run by the link).
    controller.setEventsEnabled(false);
    const auto& received = keyboard.vendor()->received();

    auto measure = [&](Result& r, const std::function<bool()>& run) {
        // Start from an idle keyboard: no transfer within the last 2 ms.
        vx::platform::waitUntil([] { return false; }, 5);
        const size_t from = received.size();
        const int64_t t0 = vx::platform::monotonicMicros();
        const bool ok = run();
        const int64_t t1 = vx::platform::monotonicMicros();
        if (!ok) ++r.failures;
        r.ms.push_back(double(t1 - t0) / 1000.0);
        r.floorMs.push_back(floorMs(received, from, latencyMs));
        r.transfers = received.size() - from;
    };

    Result bind{"bind and read", {}, {}};
    Result full{"full write", {}, {}};
    Result unchanged{"unchanged Apply", {}, {}};
    for (int i = 0; i < runs; ++i) {
        if (device->isConnected()) {
            keyboard.unplug();
            controller.rescan();
            device->updateConnection();
            keyboard.plug(&rig.session());
            controller.rescan();
        }
        measure(bind, [&] { return device->updateConnection() == vx::devices::ConnectionChange::Appeared && device->ready; });
        measure(full, [&] {
            device->current().settings.brightness = uint8_t(1 + i % 4);
            return device->writeProfileToDevice({.makeActive = true, .force = true});
        });
        measure(unchanged, [&] { return device->writeProfileToDevice({.makeActive = true}); });
    }

    std::printf("D55 keyboard, %d runs, latency %.3f ms per direction, %.0f ms between transfers\n", runs, latencyMs,
                kGapMs);
    print(bind);
    print(full);
    print(unchanged);

    const bool failed = bind.failures || full.failures || unchanged.failures;
    controller.setEventsEnabled(true);
    return failed ? 2 : 0;
}
