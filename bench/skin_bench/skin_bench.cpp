// Measures what the configurator does with skins at start-up and on every
// pointer move:
//  1. loading the start-up set: the main skin, the six device pages and the
//     two keyboard pictures (target: under 150 ms);
//  2. one hover redraw: the pointer moves onto a button, the button is drawn
//     from the Over sheet and only its rectangle is flushed (target: well
//     under 1 ms).
//
//   skin_bench [SKINS_DIR]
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

double Median(std::vector<double> v) {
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
        std::vector<std::unique_ptr<TSkin>> set;
        QElapsedTimer t;
        t.start();
        for (const char* file : startup) {
            auto skin = TSkin::Create(skins, QString::fromLatin1(file), &window, nullptr);
            if (!skin) {
                std::fprintf(stderr, "skin_bench: cannot load %s from %s\n", file, qPrintable(skins));
                return 1;
            }
            set.push_back(std::move(skin));
        }
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        // What the program does next: draw every button once and show it.
        for (auto& skin : set) skin->RedrawAll();
        shown.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("load start-up set (%zu skins): median %.1f ms, best %.1f ms over %zu rounds\n", std::size(startup),
                Median(loads), *std::min_element(loads.begin(), loads.end()), loads.size());
    std::printf("load and draw every button once: median %.1f ms, best %.1f ms\n", Median(shown),
                *std::min_element(shown.begin(), shown.end()));

    auto main = TSkin::Create(skins, QString::fromLatin1(n::main_window::kFile), &window, nullptr);
    SkinEnv().CursorPos = [] { return QPoint(); };
    TSkinButton* ok = main->FindButton(n::main_window::kOk);
    main->SetTextColors4(ok, QStringLiteral("OK"), TSkin::TextSettings{}, 12, Rgb(128, 128, 128), Rgb(192, 192, 192),
                         Rgb(0, 0, 0), Rgb(75, 75, 75), kBold);
    const int x = ok->FileRect.left + ok->FileRect.width() / 2, y = ok->FileRect.top + ok->FileRect.height() / 2;
    std::vector<double> moves;
    SkinRect area;
    for (int i = 0; i < 2000; ++i) {
        main->PointerUpdate(2, 2, false, true);  // off the button
        QElapsedTimer t;
        t.start();
        main->PointerUpdate(x, y, false, true);  // onto it: draw and flush
        moves.push_back(double(t.nsecsElapsed()) / 1e3);
        if (i == 0) area = ok->FileRect;
    }
    std::printf("hover redraw of \"%s\" (%dx%d pixels flushed): median %.1f us, best %.1f us over %zu moves\n",
                n::main_window::kOk, area.width(), area.height(), Median(moves),
                *std::min_element(moves.begin(), moves.end()), moves.size());
    return 0;
}
