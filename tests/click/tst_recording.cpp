// Plays known sequences of clicks into a private sound server and counts the clicks that
// reach its null sink, recorded from the sink's monitor. The null sink at the click's own
// rate and unit volume passes samples through unchanged, so a click onset is found as an
// exact copy of the click's first samples. How much of the recording has arrived when ties
// its samples to the clock that play() is timed on.
#include "click/clickplayer.h"

#include "platform/helperpath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qsizetype kHead = 64;      // samples compared to find an onset (1.5 ms)
constexpr int kTolerance = 2;        // in LSB; the path is bit-exact, this is only slack
constexpr int kUnderrunMs = 100;     // silence inside one click that is put down to underruns
constexpr qint64 kCutLatencyMs = 20; // the goal from play() to the first sample of the click it starts
constexpr qint64 kStartUpMs = 300;   // the start-up click may wait this long for the server
constexpr int kCutAfterMs = 8;       // a second play this soon cuts the first click short
constexpr int kCutPairs = 5;
constexpr qint64 kConnectDeadlineMs = 2000; // a server that has not answered by then is given up

// The sequences played, in order; each ends with a pause longer than the click.
enum Sequence { StartUp, Spaced, Apart30, Burst, OneEvent, FirstCut, AfterIdle = FirstCut + kCutPairs };

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop for ms; unlike QTest::qWait it does not poll, so an idle process stays idle.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The threads of this process.
qsizetype threads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Context switches of every thread of this process: how often it woke up.
long wakeUps()
{
    long sum = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches") || line.startsWith("nonvoluntary_ctxt_switches"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return sum;
}

QVector<qint16> toSamples(const QByteArray& bytes)
{
    QVector<qint16> out(bytes.size() / 2);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = qint16(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8);
    return out;
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

// The sample rate and the samples of the click as the program ships it.
bool loadClick(int& rate, QVector<qint16>& samples)
{
    QFile file(QStringLiteral(":/click.wav"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wav = file.readAll();
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const qsizetype size = le32(wav, at + 4);
        if (wav.mid(at, 4) == "fmt ")
            rate = int(le32(wav, at + 12));
        else if (wav.mid(at, 4) == "data")
            samples = toSamples(wav.mid(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return rate > 0 && !samples.isEmpty();
}

// How far the click plays in the recording from `at` on, stopping at `end`: samples that
// match in order, where exact silence that an underrun inserts is skipped. Returns the number
// of the click's samples heard and the recording index where matching stopped.
std::pair<qsizetype, qsizetype> follow(const QVector<qint16>& rec, qsizetype at, qsizetype end,
                                       const QVector<qint16>& click)
{
    qsizetype heard = 0;
    qsizetype j = at;
    end = std::min(end, rec.size());
    while (heard < click.size() && j < end) {
        if (std::abs(rec[j] - click[heard]) <= kTolerance) {
            ++heard;
            ++j;
        } else if (rec[j] == 0) {
            ++j;
        } else {
            break;
        }
    }
    return {heard, j};
}

struct Onset {
    qsizetype at;   // sample index in the recording
    qint64 arrived; // clock time when it was first seen in the recording
    bool whole;     // the click plays to its end
    bool clean;     // what plays is the click from its start, up to its end or the next onset
                    // (underrun gaps aside)
};

// The child dies with the test, even when the test is killed on a timeout.
void dieWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

class TestClickRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpClickIsHeard();
    void everyPlayIsHeard();
    void clicksApartPlayWhole();
    void restartCutsTheClickShort();
    void newClickCutsTheOldAtOnce();
    void clickStartsSoonAfterPlay();
    void playsInOneEventGiveOneClick();
    void idleStreamSleepsAndWakes();
    void audioThreadEndsAtOnceWithTheProgram();
    void lostServerLeavesNothingRunningAndComesBack();
    void silentServerIsGivenUpAndTheClickComesBack();

private:
    bool startServer();
    bool startRecorder(const QString& raw);
    void startTiming();
    void stopTiming();
    void record();
    QVector<Onset> findOnsets(const QString& raw) const;
    qint64 arrival(qsizetype at) const;
    void stop(QProcess& process);
    QStringList corked();

    QTemporaryDir FDir;
    QProcess FServer;
    QProcess FRecorder;
    int FRate = 0;
    QVector<qint16> FClick;
    qsizetype FLead = 0;             // leading silent samples of the click
    QVector<QVector<Onset>> FPhases; // per sequence, the clicks heard
    QVector<QVector<qint64>> FPlays; // per sequence, when each play() was called
    long FIdleWakeUps = -1;
    QStringList FCorkedPlaying; // per stream on the server: corked while clicks play,
    QStringList FCorkedIdle;    // and once they have stopped

    // How much of the recording had arrived when, while the recorder runs.
    QString FRaw;
    std::vector<std::pair<qint64, qint64>> FArrivals; // (clock, samples in the file)
    std::atomic<bool> FPolling {false};
    std::thread FPoller;
    qint64 FStartNs = 0; // the clock time of the recording's first sample
};

bool TestClickRecording::startServer()
{
    const QString socket = FDir.filePath(QStringLiteral("native"));
    QFile::remove(socket); // left by a server that was killed
    QFile config(FDir.filePath(QStringLiteral("server.pa")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(
        QStringLiteral("load-module module-null-sink sink_name=clickrec rate=%1 channels=1 norewinds=1\n"
                       "load-module module-native-protocol-unix socket=%2 auth-anonymous=1\n"
                       "set-default-sink clickrec\n")
            .arg(FRate)
            .arg(socket)
            .toUtf8());
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), FDir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), FDir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), FDir.filePath(QStringLiteral("state")));
    FServer.setProcessEnvironment(env);
    FServer.setStandardOutputFile(FDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    FServer.setStandardErrorFile(FDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    dieWithParent(FServer);
    FServer.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("-F"), config.fileName()});
    if (!FServer.waitForStarted(5000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket) && FServer.state() == QProcess::Running && waited.elapsed() < 10000)
        QTest::qSleep(20);
    // Every client from here on, the player included, talks to this server only.
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    return QFile::exists(socket);
}

bool TestClickRecording::startRecorder(const QString& raw)
{
    FRaw = FDir.filePath(raw);
    FRecorder.setStandardOutputFile(FRaw);
    FRecorder.setStandardErrorFile(FDir.filePath(QStringLiteral("recorder.log")), QIODevice::Append);
    dieWithParent(FRecorder);
    // Small fragments: the sink mixes in blocks no longer than its clients ask for, and a block
    // is what the arrival times can be early by.
    FRecorder.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=clickrec.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(FRate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=5")});
    if (!FRecorder.waitForStarted(5000))
        return false;
    // The monitor streams silence as soon as the recorder is attached.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(FRaw).size() < FRate / 5 && FRecorder.state() == QProcess::Running
           && waited.elapsed() < 10000)
        QTest::qSleep(20);
    FArrivals.clear();
    startTiming();
    return QFileInfo(FRaw).size() >= FRate / 5;
}

// Notes how much of the recording has arrived, every 2 ms, until stopTiming().
void TestClickRecording::startTiming()
{
    FPolling = true;
    FPoller = std::thread([this] {
        while (FPolling) {
            const qint64 at = nowNs();
            FArrivals.emplace_back(at, QFileInfo(FRaw).size() / 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

// Fixes the recording's start on the clock: each sample arrives after the sink mixed it, so the
// latest start that every arrival allows. Mixing ahead of time makes it early by up to one block.
void TestClickRecording::stopTiming()
{
    if (FPoller.joinable()) {
        FPolling = false;
        FPoller.join();
    }
    FStartNs = std::numeric_limits<qint64>::max();
    for (const auto& [at, samples] : FArrivals) {
        if (samples > 0)
            FStartNs = std::min(FStartNs, at - samples * 1'000'000'000 / FRate);
    }
}

// Whether each stream played into the server is corked, as the server tells: "yes" or "no".
QStringList TestClickRecording::corked()
{
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000))
        return {QStringLiteral("pactl did not answer")};
    QStringList states;
    for (const QByteArray& line : pactl.readAllStandardOutput().split('\n')) {
        const QByteArray field = line.trimmed();
        if (field.startsWith("Corked:"))
            states << QString::fromLatin1(field.mid(7).trimmed());
    }
    return states;
}

void TestClickRecording::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// The sequences, in the order of Sequence; FPlays keeps when each play() was called.
void TestClickRecording::record()
{
    const auto play = [&](orlet::ClickPlayer& player) {
        FPlays.last().append(nowNs());
        player.play();
    };
    const auto sequence = [&] { FPlays.append(QVector<qint64>()); };

    // As in the program: the player is made, the first refresh plays, and the window, once up,
    // opens the player.
    sequence();
    FPlays.last().append(nowNs());
    orlet::ClickPlayer player;
    player.play();
    player.open();
    spin(600);

    sequence();
    for (int i = 0; i < 5; ++i) {
        play(player);
        spin(150);
    }
    spin(400);
    sequence();
    for (int i = 0; i < 10; ++i) {
        play(player);
        spin(30);
    }
    spin(500);
    sequence();
    for (int i = 0; i < 15; ++i) {
        play(player);
        spin(10);
    }
    spin(500);
    sequence();
    play(player);
    play(player); // one event: a refresh and its nested one
    spin(500);
    for (int i = 0; i < kCutPairs; ++i) {
        sequence();
        play(player);
        spin(kCutAfterMs);
        play(player);
        spin(400);
    }
    FCorkedPlaying = corked();
    // Timing the arrivals wakes the process: it pauses while the stream is left idle, which
    // it is a second after the last click.
    stopTiming();
    spin(2500);
    FCorkedIdle = corked();
    const long before = wakeUps();
    spin(1000);
    FIdleWakeUps = wakeUps() - before;
    startTiming();
    sequence();
    play(player);
    spin(500);
    stopTiming();
    int plays = 0;
    for (const auto& times : std::as_const(FPlays))
        plays += times.size();
    QCOMPARE(player.starts(), plays);
}

QVector<Onset> TestClickRecording::findOnsets(const QString& raw) const
{
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVector<qint16> rec = toSamples(file.readAll());
    const QVector<qint16> head = FClick.mid(FLead, kHead);
    const qsizetype slack = qsizetype(FRate) * kUnderrunMs / 1000;
    QVector<qsizetype> starts;
    for (qsizetype i = 0; i + kHead <= rec.size(); ++i) {
        if (std::abs(rec[i] - head[0]) <= kTolerance
            && follow(rec, i, i + kHead + slack, head).first == kHead) {
            starts.append(i - FLead);
            i += kHead - 1;
        }
    }
    QVector<Onset> onsets;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype at = std::max<qsizetype>(starts[k], 0);
        const qsizetype next = k + 1 < starts.size() ? starts[k + 1] : rec.size();
        const auto [heard, stop] = follow(rec, at, std::min(next, at + FClick.size() + slack), FClick);
        const bool whole = heard == FClick.size();
        onsets.append({starts[k], arrival(starts[k]), whole, whole || stop == next});
    }
    return onsets;
}

// When sample `at` was first seen in the recording: late by the recorder's delivery (a few ms),
// never early.
qint64 TestClickRecording::arrival(qsizetype at) const
{
    for (const auto& [when, samples] : FArrivals) {
        if (samples > at)
            return when;
    }
    return std::numeric_limits<qint64>::max();
}

void TestClickRecording::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("needs pulseaudio, parec and pactl");
    QVERIFY(FDir.isValid());
    // The test is not where the program is; the audio module is found in the build tree.
    orlet::SetHelperFolder(QStringLiteral(ORLET_TEST_MODULE_FOLDER));
    QVERIFY2(loadClick(FRate, FClick), ":/click.wav is not 16-bit PCM");
    while (FLead < FClick.size() && std::abs(FClick[FLead]) <= kTolerance)
        ++FLead;
    QVERIFY2(FClick.size() - FLead >= kHead, "the click is too short to be told from silence");

    QVERIFY2(startServer(), "the sound server did not start; see server.log");
    QVERIFY2(startRecorder(QStringLiteral("monitor.raw")), "the recorder did not start");
    record();
    stop(FRecorder);
    if (QTest::currentTestFailed())
        return;

    // A click belongs to the sequence whose first play() came last before it was heard.
    FPhases.resize(FPlays.size());
    for (const Onset& onset : findOnsets(FRaw)) {
        qsizetype s = FPlays.size() - 1;
        while (s > 0 && FPlays[s].first() > onset.arrived)
            --s;
        FPhases[s].append(onset);
    }
    QStringList seen;
    for (const auto& phase : std::as_const(FPhases))
        seen << QString::number(phase.size());
    qInfo("clicks heard per sequence: %s (1, 5, 10, up to 15, 1, then %d pairs, 1 expected)",
          qPrintable(seen.join(u' ')), kCutPairs);
}

void TestClickRecording::cleanupTestCase()
{
    if (FPoller.joinable()) {
        FPolling = false;
        FPoller.join();
    }
    stop(FRecorder);
    stop(FServer);
}

void TestClickRecording::startUpClickIsHeard()
{
    // The first refresh comes with the window, before the sound server is open; its click
    // waits for the server, but not for long.
    QCOMPARE(FPhases[StartUp].size(), 1);
    QVERIFY(FPhases[StartUp][0].whole);
    const qint64 latency = (FPhases[StartUp][0].arrived - FPlays[StartUp][0]) / 1'000'000;
    qInfo("start-up click: %lld ms after the player was made", latency);
    QVERIFY2(latency <= kStartUpMs, qPrintable(QStringLiteral("%1 ms").arg(latency)));
}

void TestClickRecording::everyPlayIsHeard()
{
    // Restarted clicks that are not heard are what a stream torn down per click does.
    QCOMPARE(FPhases[Spaced].size(), 5);   // 150 ms apart
    QCOMPARE(FPhases[Apart30].size(), 10); // 30 ms apart, longer than the click
    for (const auto& phase : std::as_const(FPhases)) {
        for (const Onset& onset : phase)
            QVERIFY2(onset.clean, "a click was mixed with other sound or began elsewhere than its start");
    }
}

void TestClickRecording::clicksApartPlayWhole()
{
    // 30 ms apart is not enough: when the stream is written decides where a click lands, so two
    // of those clicks may start closer than the click lasts.
    for (int p : {StartUp, Spaced, OneEvent, AfterIdle}) {
        for (const Onset& onset : std::as_const(FPhases[p]))
            QVERIFY2(onset.whole, qPrintable(QStringLiteral("sequence %1: a click was cut").arg(p)));
    }
}

void TestClickRecording::restartCutsTheClickShort()
{
    // Plays 10 ms apart, faster than the click lasts: each onset restarts the click, none
    // waits for the one before to finish.
    const auto& burst = FPhases[Burst];
    QVERIFY2(burst.size() >= 2, "a burst of restarts was heard as one click");
    QVERIFY(burst.size() <= 15);
    int cut = 0;
    for (qsizetype k = 0; k + 1 < burst.size(); ++k)
        cut += burst[k + 1].at - burst[k].at < FClick.size();
    QVERIFY2(cut > 0, "every click of the burst played to its end: restarts were queued");
    QVERIFY(burst.last().whole);
}

void TestClickRecording::newClickCutsTheOldAtOnce()
{
    // A second play while the first click sounds: the first stops where the second begins,
    // and the second plays whole from its start.
    for (int p = FirstCut; p < FirstCut + kCutPairs; ++p) {
        const auto& pair = FPhases[p];
        QCOMPARE(pair.size(), 2);
        QVERIFY2(!pair[0].whole, "the first click played out before the second began");
        QVERIFY(pair[0].clean);
        QVERIFY(pair[1].whole);
        QVERIFY(pair[1].at - pair[0].at < FClick.size());
    }
}

void TestClickRecording::clickStartsSoonAfterPlay()
{
    // Every click that starts on a running stream: alone, cutting another, or cut itself, and
    // the first after the stream was idle, from the last play() before it was heard. Judged by
    // when it had surely been mixed, an upper bound that the recorder's delivery adds a few
    // milliseconds to.
    QStringList shown;
    qint64 worst = 0;
    for (int p = Spaced; p <= AfterIdle; ++p) {
        if (p == Apart30 || p == Burst || p == OneEvent) // plays closer than the sink's blocks, or merged
            continue;
        for (const Onset& onset : std::as_const(FPhases[p])) {
            const auto& plays = FPlays[p];
            const auto after = std::upper_bound(plays.begin(), plays.end(), onset.arrived);
            QVERIFY2(after != plays.begin(), "a click heard before its play()");
            const qint64 play = *(after - 1);
            const qint64 mixed = (FStartNs + onset.at * 1'000'000'000 / FRate - play) / 1'000'000;
            const qint64 arrived = (onset.arrived - play) / 1'000'000;
            shown << QStringLiteral("%1..%2").arg(mixed).arg(arrived);
            worst = std::max(worst, arrived);
        }
    }
    qInfo("from play() to the click, ms (mixed about .. arrived): %s", qPrintable(shown.join(u' ')));
    // The figures show the goal; the check only catches a click that waits for something (a
    // queued restart, a blocking call), with room for a machine busy with other work.
    QVERIFY2(worst <= 3 * kCutLatencyMs,
             qPrintable(QStringLiteral("a click %1 ms after its play()").arg(worst)));
}

void TestClickRecording::playsInOneEventGiveOneClick() { QCOMPARE(FPhases[OneEvent].size(), 1); }

void TestClickRecording::idleStreamSleepsAndWakes()
{
    // While clicks play the process wakes a few hundred times a second; once idle, hardly at all.
    qInfo("%ld wake-ups in an idle second", FIdleWakeUps);
    QVERIFY2(FIdleWakeUps >= 0 && FIdleWakeUps < 30,
             qPrintable(QStringLiteral("%1 wake-ups in an idle second").arg(FIdleWakeUps)));
    QCOMPARE(FPhases[AfterIdle].size(), 1);
    QVERIFY(FPhases[AfterIdle].first().whole);
    // Corked, the stream lets the server suspend the sink; left running it keeps the server busy.
    QCOMPARE(FCorkedPlaying, QStringList {QStringLiteral("no")});
    QCOMPARE(FCorkedIdle, QStringList {QStringLiteral("yes")});
}

void TestClickRecording::audioThreadEndsAtOnceWithTheProgram()
{
    const qsizetype before = threads();
    QElapsedTimer ending;
    {
        orlet::ClickPlayer player;
        player.play();
        player.open();
        spin(300); // the stream is open and the click plays
        QVERIFY(threads() > before);
        ending.start();
    }
    qInfo("the player ended in %lld ms", ending.elapsed());
    // Joined: a thread that did not end in time would be left running.
    QCOMPARE(threads(), before);
}

void TestClickRecording::lostServerLeavesNothingRunningAndComesBack()
{
    orlet::ClickPlayer player;
    player.play();
    player.open();
    spin(500);
    // Killed while the stream is open and a click plays.
    player.play();
    spin(5);
    FServer.kill();
    QVERIFY(FServer.waitForFinished(3000));
    stop(FRecorder);
    spin(500);
    const long before = wakeUps();
    spin(2000);
    const long idle = wakeUps() - before;
    qInfo("%ld wake-ups in 2 s with the server gone", idle);
    QVERIFY2(idle < 30, qPrintable(QStringLiteral("%1 wake-ups in 2 s with the server gone").arg(idle)));

    // Clicks while the server is gone are silent and cheap; once it is back, one of them brings
    // the click back, however long the player has waited between tries.
    QElapsedTimer played;
    played.start();
    for (int i = 0; i < 5; ++i) {
        player.play();
        spin(50);
    }
    QVERIFY(played.elapsed() < 3 * 5 * 50);
    QVERIFY2(startServer(), "the sound server did not start again; see server.log");
    QVERIFY2(startRecorder(QStringLiteral("returned.raw")), "the recorder did not start");
    const qint64 back = nowNs();
    for (int i = 0; i < 30; ++i) {
        player.play();
        spin(300);
    }
    stopTiming();
    stop(FRecorder);
    const QVector<Onset> heard = findOnsets(FRaw);
    QVERIFY2(!heard.isEmpty(), "no click after the server came back");
    qInfo("the click came back %lld ms after the server did; %lld of 30 heard",
          (heard.first().arrived - back) / 1'000'000, qint64(heard.size()));
    for (const Onset& onset : heard)
        QVERIFY(onset.whole);
}

void TestClickRecording::silentServerIsGivenUpAndTheClickComesBack()
{
    // A server that takes the connection and never answers: a socket that listens and never
    // accepts.
    const QByteArray path = FDir.filePath(QStringLiteral("silent")).toUtf8();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(silent >= 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    QVERIFY(bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(listen(silent, 8) == 0);

    const QByteArray good = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + path);
    orlet::ClickPlayer player;
    player.play();
    player.open();
    // The player's connection waits in the backlog; tries from here on go to the good server.
    pollfd called {silent, POLLIN, 0};
    const bool connected = poll(&called, 1, 10000) == 1;
    qputenv("PULSE_SERVER", good);
    QVERIFY2(connected, "the player never called the silent server: nothing was tested");
    const qint64 calledAt = nowNs();

    QVERIFY2(startRecorder(QStringLiteral("after-silent.raw")), "the recorder did not start");
    while (nowNs() - calledAt < 3 * kConnectDeadlineMs * 1'000'000) {
        player.play();
        spin(300);
    }
    stopTiming();
    stop(FRecorder);
    const QVector<Onset> heard = findOnsets(FRaw);
    QVERIFY2(!heard.isEmpty(), "no click after a server that never answered");
    const qint64 back = (heard.first().arrived - calledAt) / 1'000'000;
    qInfo("the click came back %lld ms after the silent server was called", back);
    QVERIFY(back <= 3 * kConnectDeadlineMs);
    for (const Onset& onset : heard)
        QVERIFY(onset.whole);
}

QTEST_GUILESS_MAIN(TestClickRecording)
#include "tst_recording.moc"
