// Runs the configurator several times on the emulated devices, each run with
// a fresh configuration folder and runtime folder, and prints the median
// time to the main window shown and to idle with "Hide", and the resident
// memory the program reported. Usage: startup_bench [runs] [configurator]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    long long wallMs = -1;     // launch to the program's report, seen from outside
    long long insideMs = -1;   // the program's own clock
    long long rssKiB = -1;
};

Sample RunOnce(const QString& program, const QStringList& extra, const char* key) {
    QTemporaryDir runtime, config;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--emulate"), QStringLiteral("--config-dir"), config.path()};
    args += extra;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    Sample s;
    QByteArray out;
    while (p.waitForReadyRead(30000) || p.state() == QProcess::Running) {
        out += p.readAllStandardOutput();
        if (out.contains(key)) {
            s.wallMs = t.elapsed();
            break;
        }
        if (t.elapsed() > 30000) break;
    }
    p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    const QRegularExpression re(QStringLiteral("%1=(\\d+) rss_kib=(\\d+)").arg(QLatin1String(key).chopped(1)));
    const auto m = re.match(QString::fromLatin1(out));
    if (m.hasMatch()) {
        s.insideMs = m.captured(1).toLongLong();
        s.rssKiB = m.captured(2).toLongLong();
    }
    return s;
}

long long Median(std::vector<long long> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* what, const std::vector<Sample>& samples) {
    std::vector<long long> wall, inside, rss;
    for (const Sample& s : samples) {
        if (s.wallMs >= 0) wall.push_back(s.wallMs);
        if (s.insideMs >= 0) inside.push_back(s.insideMs);
        if (s.rssKiB >= 0) rss.push_back(s.rssKiB);
    }
    std::printf("%-22s median %5lld ms from launch (%lld ms after process start), resident %.1f MB, %zu/%zu runs\n",
                what, Median(wall), Median(inside), double(Median(rss)) / 1024.0, wall.size(), samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VX_CONFIGURATOR_PATH);
    std::vector<Sample> shown, idle;
    for (int i = 0; i < runs; ++i) {
        shown.push_back(RunOnce(program, {QStringLiteral("--exit-when-shown")}, "shown_ms="));
        idle.push_back(RunOnce(program, {QStringLiteral("Hide"), QStringLiteral("--exit-when-idle")}, "idle_ms="));
    }
    Report("main window shown", shown);
    Report("idle in tray (Hide)", idle);
    return 0;
}
