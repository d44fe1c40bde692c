// Runs the configurator several times on the emulated devices, each run with
// a fresh configuration folder and runtime folder, and prints the median
// time to the main window shown and to idle with "Hide", and the resident
// memory the program reported; then leaves one instance idle in the tray and
// counts how often it wakes and how much CPU it uses over a quiet stretch.
// Usage: startup_bench [runs] [configurator] [idle seconds]
#include "bench/figure.h"

#include <string>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

struct Sample {
    long long wallMs = -1;     // launch to the program's report, seen from outside
    long long insideMs = -1;   // the program's own clock
    long long rssKiB = -1;
};

// Each run has its own runtime folder (the single-instance socket lives
// there) and, without a display, the offscreen platform.
QProcessEnvironment programEnvironment(const QTemporaryDir& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Sample runOnce(const QString& program, const QStringList& extra, const char* key) {
    QTemporaryDir runtime, config;
    QProcess p;
    p.setProcessEnvironment(programEnvironment(runtime));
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

long long median(std::vector<long long> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* what, const std::vector<Sample>& samples) {
    std::vector<long long> wall, inside, rss;
    for (const Sample& s : samples) {
        if (s.wallMs >= 0) wall.push_back(s.wallMs);
        if (s.insideMs >= 0) inside.push_back(s.insideMs);
        if (s.rssKiB >= 0) rss.push_back(s.rssKiB);
    }
    std::printf("%-22s median %5lld ms from launch (%lld ms after process start), resident %.1f MB, %zu/%zu runs\n",
                what, median(wall), median(inside), double(median(rss)) / 1024.0, wall.size(), samples.size());
    vx::bench::figureWithGoal((std::string("start-up: ") + what + " (median from launch)").c_str(), double(median(wall)),
                              "ms", 400);
    vx::bench::figure((std::string("start-up: ") + what + " resident").c_str(), double(median(rss)) / 1024.0, "MB");
}

// Voluntary context switches of every thread of `pid` (each is one wake-up
// from a sleep) and the process's CPU time in clock ticks.
struct Activity {
    long long wakeups = 0;
    long long cpuTicks = 0;
};

Activity readActivity(qint64 pid) {
    Activity a;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    for (const QString& tid : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(base + QStringLiteral("/task/") + tid + QStringLiteral("/status"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) a.wakeups += line.mid(24).trimmed().toLongLong();
    }
    QFile stat(base + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name (which may hold spaces): state is
        // field 3, utime 14, stime 15.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 12) a.cpuTicks = f[11].toLongLong() + f[12].toLongLong();
    }
    return a;
}

void idleActivity(const QString& program, int seconds) {
    QTemporaryDir runtime, config;
    QProcess p;
    p.setProcessEnvironment(programEnvironment(runtime));
    p.start(program, {QStringLiteral("--emulate"), QStringLiteral("--config-dir"), config.path(), QStringLiteral("Hide")});
    if (!p.waitForStarted(10000)) {
        std::printf("idle activity: the program did not start\n");
        return;
    }
    QThread::sleep(3);  // past start-up
    const Activity before = readActivity(p.processId());
    QThread::sleep(unsigned(seconds));
    const Activity after = readActivity(p.processId());
    p.terminate();
    if (!p.waitForFinished(10000)) p.kill();
    const long long hz = sysconf(_SC_CLK_TCK);
    std::printf("idle in tray for %d s:  %lld wake-ups (all threads), %lld ms CPU\n", seconds,
                after.wakeups - before.wakeups, (after.cpuTicks - before.cpuTicks) * 1000 / (hz > 0 ? hz : 100));
    // One wake-up a second at the most while idle in the tray.
    vx::bench::figureWithGoal("idle in tray: wake-ups", double(after.wakeups - before.wakeups), "", seconds);
    vx::bench::figure("idle in tray: CPU", double((after.cpuTicks - before.cpuTicks) * 1000 / (hz > 0 ? hz : 100)), "ms");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VX_CONFIGURATOR_PATH);
    std::vector<Sample> shown, idle;
    for (int i = 0; i < runs; ++i) {
        shown.push_back(runOnce(program, {QStringLiteral("--exit-when-shown")}, "shown_ms="));
        idle.push_back(runOnce(program, {QStringLiteral("Hide"), QStringLiteral("--exit-when-idle")}, "idle_ms="));
    }
    report("main window shown", shown);
    report("idle in tray (Hide)", idle);
    const int idleSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 25;
    idleActivity(program, idleSeconds);
    return 0;
}
