// Sends 1000 commands through Device::SendCommand to the emulated R17
// mouse with the emulator's default timing (1 ms per direction) and prints
// the time per command next to the floor the timing model and the 2 ms gap
// between transfers allow: max(2 x latency, 2 ms).
//
//   send_command_bench [count] [latency-us]
#include "bench/figure.h"
#include "devices/mouse/mouse_r17.h"
#include "platform/wait.h"
#include "tests/support/emulated_rig.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int64_t latencyUs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;

    // The emulated mouse (plugged in) and the mouse object linked to it, as
    // the device tests have them.
    vx::test::RigOptions options;
    options.timing = vx::emu::TimingModel{latencyUs, latencyUs, true};
    vx::test::EmulatedRig rig(options);
    auto* device = rig.addDevice<vx::devices::MouseR17>();
    if (rig.linkDevices().front() != vx::devices::ConnectionChange::Appeared) {
        std::fprintf(stderr, "the emulated mouse was not bound\n");
        return 1;
    }

    // Command 1 (status) needs no data and changes nothing.
    int failures = 0;
    std::vector<double> each;
    each.reserve(size_t(count));
    const int64_t start = vx::platform::monotonicMicros();
    for (int i = 0; i < count; ++i) {
        int64_t t = vx::platform::monotonicMicros();
        if (!device->sendCommand(0x01, 0, nullptr, 0)) ++failures;
        each.push_back(double(vx::platform::monotonicMicros() - t) / 1000.0);
    }
    const double totalMs = double(vx::platform::monotonicMicros() - start) / 1000.0;
    std::sort(each.begin(), each.end());

    const double perCommand = totalMs / count;
    const double floorMs = std::max(2.0 * double(latencyUs) / 1000.0, 2.0);
    std::printf("commands:        %d (%d failed)\n", count, failures);
    std::printf("latency:         %.3f ms per direction\n", double(latencyUs) / 1000.0);
    std::printf("time per command %.3f ms (median %.3f, 99th percentile %.3f, max %.3f)\n", perCommand,
                each[each.size() / 2], each[each.size() * 99 / 100], each.back());
    std::printf("floor            %.3f ms (max of 2 x latency and the 2 ms gap)\n", floorMs);
    std::printf("above the floor  %.1f %%\n", (perCommand / floorMs - 1.0) * 100.0);
    vx::bench::figureAboveFloor("bare command (mean)", perCommand, "ms", floorMs);
    vx::bench::figureAboveFloor("bare command (median)", each[each.size() / 2], "ms", floorMs);

    return failures == 0 ? 0 : 2;
}
