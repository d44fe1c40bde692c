// Measures what the configurator does with skins at start-up and on every
// pointer move:
//  1. loading the start-up set: the main skin, the six device pages and the
//     two keyboard pictures (target: under 150 ms);
//  2. one hover redraw: the pointer moves onto a button, the button is drawn
//     from the Over sheet and only its rectangle is flushed (target: well
//     under 1 ms);
//  3. reading an INI text of 20,000 sections and looking each one up
//     (linear: well under 100 ms).
//
//   skin_bench [SKINS_DIR]
#include "bench/figure.h"
#include "skin/format/skin_ini.h"
#include "skin/names/skin_names.h"
#include "skin/skin.h"
#include "skin/skin_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vx::skin;
namespace n = vx::skin::names;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString skins = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VX_SKINS_DIR);
    const char* startup[] = {n::main_window::kFile,     n::r17_performance::kFile, n::r17_backlight::kFile,
                             n::r17_assignment::kFile,  n::d55_performance::kFile, n::d55_backlight::kFile,
                             n::d55_assignment::kFile,  n::d55_keyboard::kFile,    n::d55_keyboard::kFileUK};
    QWidget window;
    std::vector<double> loads, shown;
    for (int round = 0; round < 7; ++round) {
        std::vector<std::unique_ptr<Skin>> set;
        QElapsedTimer t;
        t.start();
        for (const char* file : startup) {
            auto skin = Skin::create(skins, QString::fromLatin1(file), &window, nullptr);
            if (!skin) {
                std::fprintf(stderr, "skin_bench: cannot load %s from %s\n", file, qPrintable(skins));
                return 1;
            }
            set.push_back(std::move(skin));
        }
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        // What the program does next: draw every button once and show it.
        for (auto& skin : set) skin->redrawAll();
        shown.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("load start-up set (%zu skins): median %.1f ms, best %.1f ms over %zu rounds\n", std::size(startup),
                median(loads), *std::min_element(loads.begin(), loads.end()), loads.size());
    std::printf("load and draw every button once: median %.1f ms, best %.1f ms\n", median(shown),
                *std::min_element(shown.begin(), shown.end()));
    vx::bench::figure("skins: load start-up set (median)", median(loads), "ms");
    vx::bench::figure("skins: load and draw every button (median)", median(shown), "ms");

    auto main = Skin::create(skins, QString::fromLatin1(n::main_window::kFile), &window, nullptr);
    skinEnv().queryCursorPos = [] { return QPoint(); };
    SkinButton* ok = main->findButton(n::main_window::kOk);
    main->setTextColors4(ok, QStringLiteral("OK"), Skin::TextSettings{}, 12, rgb(128, 128, 128), rgb(192, 192, 192),
                         rgb(0, 0, 0), rgb(75, 75, 75), kBold);
    const int x = ok->fileRect.left + ok->fileRect.width() / 2, y = ok->fileRect.top + ok->fileRect.height() / 2;
    std::vector<double> moves;
    SkinRect area;
    for (int i = 0; i < 2000; ++i) {
        main->pointerUpdate({.x = 2, .y = 2, .windowInFront = true});  // off the button
        QElapsedTimer t;
        t.start();
        main->pointerUpdate({.x = x, .y = y, .windowInFront = true});  // onto it: draw and flush
        moves.push_back(double(t.nsecsElapsed()) / 1e3);
        if (i == 0) area = ok->fileRect;
    }
    std::printf("hover redraw of \"%s\" (%dx%d pixels flushed): median %.1f us, best %.1f us over %zu moves\n",
                n::main_window::kOk, area.width(), area.height(), median(moves),
                *std::min_element(moves.begin(), moves.end()), moves.size());
    vx::bench::figure("skins: hover redraw (median)", median(moves), "us");

    QByteArray text;
    constexpr int kSections = 20000;
    for (int i = 0; i < kSections; ++i) text += "[Section " + QByteArray::number(i) + "]\nKey=" + QByteArray::number(i) + "\n";
    std::vector<double> inis;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        SkinIni ini;
        ini.parse(text);
        int found = 0;
        for (int i = 0; i < kSections; ++i)
            found += ini.value(QStringLiteral("SECTION %1").arg(i), QStringLiteral("key")).toInt() == i;
        inis.push_back(double(t.nsecsElapsed()) / 1e6);
        if (found != kSections) {
            std::fprintf(stderr, "skin_bench: INI look-up found %d of %d sections\n", found, kSections);
            return 1;
        }
    }
    std::printf("INI of %d sections, parsed and every section looked up: median %.1f ms\n", kSections, median(inis));
    vx::bench::figureWithGoal("skins: INI of 20000 sections, parse and look up (median)", median(inis), "ms", 100);
    return 0;
}
