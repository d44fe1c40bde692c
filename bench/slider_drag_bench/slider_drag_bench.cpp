// A colour slider dragged through 100 values in one second (one move every
// 10 ms), each move stored through the device's declared settings and
// previewed as the pages preview it, against the emulated mouse and keyboard
// with the emulator's default timing (1 ms per direction). Printed per
// device:
//   previews sent     exchanges that went out (moves that came while one
//                     was on its way are folded into the next)
//   last move -> shown time from the last move until the emulated device
//                     shows the last value; its floor is one preview
//                     exchange: the mouse's is one feature report (one
//                     latency), the keyboard's six commands
//                     (begin, four pieces of the settings block, end) at
//                     max(2 x latency, 2 ms) each.
//
//   slider_drag_bench [rounds] [latency-us]
#include "bench/figure.h"
#include "devices/device_host.h"
#include "devices/device_link.h"
#include "devices/keyboard/keyboard_d55.h"
#include "devices/mouse/mouse_r17.h"
#include "devices/settings/settings_model.h"
#include "emulator/keyboard/emulated_keyboard.h"
#include "emulator/mouse/emulated_mouse.h"
#include "platform/hid_controller.h"
#include "platform/hid_virtual.h"
#include "platform/wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vx::devices::settings::SettingsModel;
using vx::platform::monotonicMicros;

namespace {

constexpr int kMoves = 100;
constexpr int kMoveIntervalMs = 10;

struct Drag {
    int previews = 0;
    double lastToShownMs = 0;
    double dragMs = 0;  // from the start to the last move
    bool shown = false;
};

std::string red(int r) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X0000", r);
    return buf;
}

// One drag: moves 1..100 of the slider every 10 ms; `shows(r)` tells whether
// the device shows red r; `sent()` counts the preview exchanges so far.
Drag drag(SettingsModel& model, const std::string& name, const std::function<bool(int)>& shows,
          const std::function<int()>& sent, int start) {
    Drag d;
    const int sentBefore = sent();
    int moves = 0;
    int64_t lastMove = 0;
    // Each move is its own event at its own time, as the mouse events of a
    // drag are: one that falls due while a preview waits for the device is
    // handled inside that wait.
    std::vector<std::unique_ptr<QTimer>> timers;
    const int64_t begin = monotonicMicros();
    for (int i = 1; i <= kMoves; ++i) {
        auto t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        // In order, as the events of a drag come (a coarse timer may fire
        // a later move before an earlier one).
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.get(), &QTimer::timeout, [&, i] {
            ++moves;
            if (moves == kMoves) lastMove = monotonicMicros();
            model.setText(name, red(start + i));
        });
        t->start(i * kMoveIntervalMs);
        timers.push_back(std::move(t));
    }
    const int last = start + kMoves;
    vx::platform::waitUntil([&] { return moves == kMoves && shows(last); }, 10000);
    d.shown = shows(last);
    if (!d.shown) std::fprintf(stderr, "moves %d of %d; the device does not show %d\n", moves, kMoves, last);
    d.lastToShownMs = double(monotonicMicros() - lastMove) / 1000.0;
    d.dragMs = double(lastMove - begin) / 1000.0;
    // Whatever was still on its way.
    vx::platform::waitUntil([] { return false; }, 50);
    d.previews = sent() - sentBefore;
    return d;
}

struct Totals {
    std::vector<double> latency;
    std::vector<int> previews;
    double longestDragMs = 0;
    bool allShown = true;
    void add(const Drag& d) {
        longestDragMs = std::max(longestDragMs, d.dragMs);
        latency.push_back(d.lastToShownMs);
        previews.push_back(d.previews);
        allShown = allShown && d.shown;
    }
    double medianLatency() {
        std::sort(latency.begin(), latency.end());
        return latency[latency.size() / 2];
    }
    double medianPreviews() {
        std::sort(previews.begin(), previews.end());
        return previews[previews.size() / 2];
    }
};

void report(const char* device, Totals& t, double floorMs) {
    const double previews = t.medianPreviews();
    const double latency = t.medianLatency();
    std::printf("%-9s %d moves in %d ms (the longest drag took %.0f ms): previews sent median %.0f; "
                "last move -> shown median %.3f ms (floor %.3f ms)\n",
                device, kMoves, kMoves * kMoveIntervalMs, t.longestDragMs, previews, latency, floorMs);
    vx::bench::figureWithGoal((std::string("slider drag, ") + device + ": previews sent for 100 moves").c_str(),
                              previews, "previews", kMoves);
    vx::bench::figureAboveFloor((std::string("slider drag, ") + device + ": last move -> device shows it").c_str(),
                                latency, "ms", floorMs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int64_t latencyUs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1000;

    auto backendOwned = std::make_unique<vx::hid::VirtualBackend>();
    vx::hid::VirtualBackend* backend = backendOwned.get();
    vx::hid::HidController controller(std::move(backendOwned));

    vx::emu::EmulatedMouse mouse;
    mouse.setTiming(vx::emu::TimingModel{latencyUs, latencyUs, true});
    mouse.plug(backend);
    vx::emu::EmulatedKeyboard keyboard;
    keyboard.setTiming(vx::emu::TimingModel{latencyUs, latencyUs, true});
    keyboard.plug(backend);
    controller.rescan();

    QTemporaryDir config;
    vx::devices::DeviceHost host;
    host.controller = &controller;
    host.configFolder = config.path().toStdString() + "/";
    auto kb = std::make_unique<vx::devices::KeyboardD55>(host);
    auto m = std::make_unique<vx::devices::MouseR17>(host);
    vx::devices::DeviceLink link(controller, {kb.get(), m.get()});
    link.scan();
    if (!kb->ready || !m->ready) {
        std::fprintf(stderr, "the emulated devices were not bound\n");
        return 2;
    }

    const double exchangeMs = std::max(2.0 * double(latencyUs), 2000.0) / 1000.0;

    // The mouse: the backlight page's colour (colour 1, bytes 27..29).
    Totals mouseTotals;
    for (int r = 0; r < rounds; ++r) {
        Drag d = drag(
            *m->settingsModel(), "lighting.colour.1",
            [&](int red) {
                return mouse.previewing() && mouse.shownSettings()[27] == red; },
            [&] { return m->previewGate().sent(); }, r % 2 == 0 ? 0 : 120);
        mouseTotals.add(d);
    }
    report("mouse", mouseTotals, double(latencyUs) / 1000.0);

    // The keyboard: slot 3 shows "All light"; its first colour (the third
    // seven-colour table, settings bytes 76..78).
    kb->settingsModel()->setAll({{"effect.current", "3"}, {"effect.3.type", "all-light"}},
                                vx::devices::settings::PreviewMode::Quiet);
    Totals keyboardTotals;
    for (int r = 0; r < rounds; ++r) {
        Drag d = drag(
            *kb->settingsModel(), "effect.3.colour.1",
            [&](int red) { return keyboard.previewing() && keyboard.shownSettings()[76] == red; },
            [&] { return kb->previewsSent(); }, r % 2 == 0 ? 0 : 120);
        keyboardTotals.add(d);
    }
    report("keyboard", keyboardTotals, 6 * exchangeMs);

    m.reset();
    kb.reset();
    if (!mouseTotals.allShown || !keyboardTotals.allShown) {
        std::fprintf(stderr, "a device did not show the last value\n");
        return 2;
    }
    return 0;
}
