// Plays known sequences of clicks into a private sound server and counts the clicks that
// reach its null sink, recorded from the sink's monitor. The null sink at the click's own
// rate and unit volume passes samples through unchanged, so a click onset is found as an
// exact copy of the click's first samples.
#include "click/clickplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace {

constexpr qsizetype kHead = 64;  // samples compared to find an onset (1.5 ms)
constexpr int kTolerance = 2;    // in LSB; the path is bit-exact, this is only slack
constexpr int kPhaseGapMs = 300; // silence that separates one played sequence from the next
constexpr int kUnderrunMs = 100; // silence inside one click that is put down to underruns

// Runs the event loop for ms; unlike QTest::qWait it does not poll, so an idle process stays idle.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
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
    qsizetype at; // sample index in the recording
    bool whole;   // the click plays to its end
    bool clean;   // what plays is the click from its start, up to its end or the next onset
                  // (underrun gaps aside)
};

} // namespace

class TestClickRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPlayIsHeard();
    void clicksApartPlayWhole();
    void restartCutsTheClickShort();
    void playsInOneEventGiveOneClick();
    void idleStreamSleepsAndWakes();

private:
    bool startServer();
    bool startRecorder();
    void record();
    void findOnsets();
    void stop(QProcess& process);

    QTemporaryDir dir_;
    QProcess server_;
    QProcess recorder_;
    int rate_ = 0;
    QVector<qint16> click_;
    qsizetype lead_ = 0; // leading silent samples of the click
    QVector<QVector<Onset>> phases_;
    int plays_ = 0;
    long idleWakeUps_ = -1;
};

namespace {

// The child dies with the test, even when the test is killed on a timeout.
void dieWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

bool TestClickRecording::startServer()
{
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QFile config(dir_.filePath(QStringLiteral("server.pa")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(
        QStringLiteral("load-module module-null-sink sink_name=clickrec rate=%1 channels=1 norewinds=1\n"
                       "load-module module-native-protocol-unix socket=%2 auth-anonymous=1\n"
                       "set-default-sink clickrec\n")
            .arg(rate_)
            .arg(socket)
            .toUtf8());
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.filePath(QStringLiteral("state")));
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")));
    server_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    dieWithParent(server_);
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("-F"), config.fileName()});
    if (!server_.waitForStarted(5000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket) && server_.state() == QProcess::Running && waited.elapsed() < 10000)
        QTest::qSleep(20);
    // Every client from here on, the player included, talks to this server only.
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    return QFile::exists(socket);
}

bool TestClickRecording::startRecorder()
{
    const QString raw = dir_.filePath(QStringLiteral("monitor.raw"));
    recorder_.setStandardOutputFile(raw);
    recorder_.setStandardErrorFile(dir_.filePath(QStringLiteral("recorder.log")));
    dieWithParent(recorder_);
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=clickrec.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(rate_),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!recorder_.waitForStarted(5000))
        return false;
    // The monitor streams silence as soon as the recorder is attached.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(raw).size() < rate_ / 5 && recorder_.state() == QProcess::Running
           && waited.elapsed() < 10000)
        QTest::qSleep(20);
    return QFileInfo(raw).size() >= rate_ / 5;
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

// The sequences: each phase ends with a pause longer than kPhaseGapMs.
void TestClickRecording::record()
{
    orlet::ClickPlayer player;
    player.play(); // before open(): counted, never heard
    player.open();
    const auto play = [&] {
        player.play();
        ++plays_;
    };

    for (int i = 0; i < 5; ++i) {
        play();
        spin(150);
    }
    spin(400);
    for (int i = 0; i < 10; ++i) {
        play();
        spin(30);
    }
    spin(500);
    for (int i = 0; i < 15; ++i) {
        play();
        spin(10);
    }
    spin(500);
    play();
    play(); // one event: a refresh and its nested one
    // The stream pauses after a second of silence.
    spin(2500);
    const long before = wakeUps();
    spin(1000);
    idleWakeUps_ = wakeUps() - before;
    play();
    spin(500);
    QCOMPARE(player.starts(), plays_ + 1);
}

void TestClickRecording::findOnsets()
{
    QFile raw(dir_.filePath(QStringLiteral("monitor.raw")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QVector<qint16> rec = toSamples(raw.readAll());
    const QVector<qint16> head = click_.mid(lead_, kHead);
    const qsizetype slack = qsizetype(rate_) * kUnderrunMs / 1000;
    QVector<qsizetype> starts;
    for (qsizetype i = 0; i + kHead <= rec.size(); ++i) {
        if (std::abs(rec[i] - head[0]) <= kTolerance
            && follow(rec, i, i + kHead + slack, head).first == kHead) {
            starts.append(i - lead_);
            i += kHead - 1;
        }
    }
    const qsizetype gap = qsizetype(rate_) * kPhaseGapMs / 1000;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype at = std::max<qsizetype>(starts[k], 0);
        const qsizetype next = k + 1 < starts.size() ? starts[k + 1] : rec.size();
        const auto [heard, stop] = follow(rec, at, std::min(next, at + click_.size() + slack), click_);
        const bool whole = heard == click_.size();
        const Onset onset {starts[k], whole, whole || stop == next};
        if (phases_.isEmpty() || starts[k] - phases_.last().last().at > gap)
            phases_.append(QVector<Onset>());
        phases_.last().append(onset);
    }
}

void TestClickRecording::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        QSKIP("needs pulseaudio and parec");
    QVERIFY(dir_.isValid());
    QVERIFY2(loadClick(rate_, click_), ":/click.wav is not 16-bit PCM");
    while (lead_ < click_.size() && std::abs(click_[lead_]) <= kTolerance)
        ++lead_;
    QVERIFY2(click_.size() - lead_ >= kHead, "the click is too short to be told from silence");

    QVERIFY2(startServer(), "the sound server did not start; see server.log");
    QVERIFY2(startRecorder(), "the recorder did not start");
    record();
    stop(recorder_);
    if (QTest::currentTestFailed())
        return;
    findOnsets();

    QStringList seen;
    for (const auto& phase : std::as_const(phases_))
        seen << QString::number(phase.size());
    qInfo("onsets per sequence: %s (sequences of 5, 10, up to 15, 1, 1 expected)",
          qPrintable(seen.join(u' ')));
    QCOMPARE(phases_.size(), 5);
}

void TestClickRecording::cleanupTestCase()
{
    stop(recorder_);
    stop(server_);
}

void TestClickRecording::everyPlayIsHeard()
{
    // Restarted clicks that are not heard are what a stream torn down per click does.
    QCOMPARE(phases_[0].size(), 5);  // 150 ms apart
    QCOMPARE(phases_[1].size(), 10); // 30 ms apart, longer than the click
    for (const auto& phase : std::as_const(phases_)) {
        for (const Onset& onset : phase)
            QVERIFY2(onset.clean, "a click was mixed with other sound or began elsewhere than its start");
    }
}

void TestClickRecording::clicksApartPlayWhole()
{
    // 30 ms apart is not enough: the stream is written in chunks of 10 to 15 ms, so two of
    // those clicks may start closer than the click lasts.
    for (int p : {0, 3, 4}) {
        for (const Onset& onset : std::as_const(phases_[p]))
            QVERIFY2(onset.whole, qPrintable(QStringLiteral("sequence %1: a click was cut").arg(p)));
    }
}

void TestClickRecording::restartCutsTheClickShort()
{
    // Plays 10 ms apart, faster than the click lasts: each onset restarts the click, none
    // waits for the one before to finish.
    const auto& burst = phases_[2];
    QVERIFY2(burst.size() >= 2, "a burst of restarts was heard as one click");
    QVERIFY(burst.size() <= 15);
    int cut = 0;
    for (qsizetype k = 0; k + 1 < burst.size(); ++k)
        cut += burst[k + 1].at - burst[k].at < click_.size();
    QVERIFY2(cut > 0, "every click of the burst played to its end: restarts were queued");
    QVERIFY(burst.last().whole);
}

void TestClickRecording::playsInOneEventGiveOneClick() { QCOMPARE(phases_[3].size(), 1); }

void TestClickRecording::idleStreamSleepsAndWakes()
{
    // While clicks play the process wakes a few hundred times a second; once idle, hardly at all.
    QVERIFY2(idleWakeUps_ >= 0 && idleWakeUps_ < 30,
             qPrintable(QStringLiteral("%1 wake-ups in an idle second").arg(idleWakeUps_)));
    QCOMPARE(phases_[4].size(), 1);
    QVERIFY(phases_[4].first().whole);
}

QTEST_GUILESS_MAIN(TestClickRecording)
#include "tst_recording.moc"
