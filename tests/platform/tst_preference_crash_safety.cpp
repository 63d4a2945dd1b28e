#include "TestEnvironment.h"
#include "platform/PreferenceSuite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <cstdio>
#include <cstring>

// Preference files under real processes: a writer killed with SIGKILL in the
// middle of writing, and two processes writing at once. The test binary
// re-runs itself in a child mode (first argument below) to get the writers.

namespace {

constexpr const char* kWriteLoopMode = "--write-loop";
constexpr const char* kWriteKeysMode = "--write-keys";
constexpr int kValueBytes = 1 << 20;

// Value number `n`: a header naming n, then a filler that depends on n, so a
// torn or mixed value is recognisable.
QByteArray valueFor(int n) {
    return "v" + QByteArray::number(n) + ":" + QByteArray(kValueBytes, char('a' + n % 26));
}

// The number of a well-formed value, or -1.
int numberOf(const QByteArray& value) {
    const qsizetype colon = value.indexOf(':');
    if (!value.startsWith('v') || colon < 0)
        return -1;
    bool ok = false;
    const int n = value.mid(1, colon - 1).toInt(&ok);
    if (!ok || value != valueFor(n))
        return -1;
    return n;
}

// Child: writes values 1, 2, ... under `key` forever, printing each number
// once its write has returned.
int writeLoop(const QString& file, const QString& key) {
    PreferenceSuite suite(QStringLiteral("crash"), file);
    for (int n = 1;; ++n) {
        suite.setData(key, valueFor(n));
        suite.sync(); // "done" means in the file
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

// Child: writes `count` keys "<prefix><i>", one write each.
int writeKeys(const QString& file, const QString& prefix, int count) {
    PreferenceSuite suite(QStringLiteral("crash"), file);
    for (int i = 0; i < count; ++i)
        suite.setData(prefix + QString::number(i), prefix.toUtf8() + QByteArray::number(i));
    return 0;
}

} // namespace

class TestPreferenceCrashSafety : public QObject {
    Q_OBJECT

private:
    static QString self() { return QCoreApplication::applicationFilePath(); }

private slots:
    void killedWriterLeavesOldOrNewValue();
    void processesWritingDifferentKeysLoseNothing();
    void instancesInOneProcessLoseNothing();
};

void TestPreferenceCrashSafety::killedWriterLeavesOldOrNewValue() {
    TestEnvironment env;
    const QString file = env.filePath(QStringLiteral("crash.conf"));
    const QString key = QStringLiteral("feature.folvix-pdf.recent-documents-v1");
    QRandomGenerator random(2024);
    const int kills = 8;
    for (int round = 0; round < kills; ++round) {
        QProcess child;
        child.start(self(), {QString::fromLatin1(kWriteLoopMode), file, key});
        QVERIFY(child.waitForStarted());
        // Let it finish a few writes, then kill it at an arbitrary moment of
        // the next ones.
        int lastDone = 0;
        const int target = 2 + int(random.bounded(3));
        QByteArray pending;
        while (lastDone < target) {
            QVERIFY2(child.waitForReadyRead(20000), "writer made no progress");
            pending += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                lastDone = pending.left(nl).toInt();
                pending.remove(0, nl + 1);
            }
        }
        QTest::qSleep(int(random.bounded(40))); // the kill lands anywhere in a write
        child.kill();
        QVERIFY(child.waitForFinished());
        pending += child.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n'))
            if (!line.isEmpty())
                lastDone = line.toInt();

        PreferenceSuite reader(QStringLiteral("crash"), file);
        const std::optional<QByteArray> value = reader.data(key);
        QVERIFY2(value.has_value(), "the preference file lost the key");
        const int n = numberOf(*value);
        QVERIFY2(n >= 0, "the stored value is torn");
        // The last write reported done, or the one in flight when killed.
        QVERIFY2(n == lastDone || n == lastDone + 1,
                 qPrintable(QStringLiteral("found value %1 after write %2").arg(n).arg(lastDone)));

        // A lock left behind by the dead writer must not block the next one.
        reader.setData(QStringLiteral("after-kill"), QByteArray::number(round));
        reader.sync();
        PreferenceSuite again(QStringLiteral("crash"), file);
        QCOMPARE(again.data(QStringLiteral("after-kill")),
                 std::optional<QByteArray>(QByteArray::number(round)));
    }
    qInfo("%d writers killed mid-write, the file stayed readable every time", kills);
}

void TestPreferenceCrashSafety::processesWritingDifferentKeysLoseNothing() {
    TestEnvironment env;
    const QString file = env.filePath(QStringLiteral("shared.conf"));
    const int count = 60;
    QProcess a, b;
    a.start(self(), {QString::fromLatin1(kWriteKeysMode), file, QStringLiteral("a"), QString::number(count)});
    b.start(self(), {QString::fromLatin1(kWriteKeysMode), file, QStringLiteral("b"), QString::number(count)});
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    PreferenceSuite reader(QStringLiteral("crash"), file);
    for (const QString& prefix : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < count; ++i)
            QCOMPARE(reader.data(prefix + QString::number(i)),
                     std::optional<QByteArray>(prefix.toUtf8() + QByteArray::number(i)));
}

void TestPreferenceCrashSafety::instancesInOneProcessLoseNothing() {
    TestEnvironment env;
    const QString file = env.filePath(QStringLiteral("two.conf"));
    PreferenceSuite first(QStringLiteral("crash"), file);
    PreferenceSuite second(QStringLiteral("crash"), file);
    for (int i = 0; i < 20; ++i) {
        first.setData(QStringLiteral("first%1").arg(i), QByteArray::number(i));
        second.setData(QStringLiteral("second%1").arg(i), QByteArray::number(i));
    }
    first.sync();
    second.sync();
    PreferenceSuite reader(QStringLiteral("crash"), file);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(reader.data(QStringLiteral("first%1").arg(i)),
                 std::optional<QByteArray>(QByteArray::number(i)));
        QCOMPARE(reader.data(QStringLiteral("second%1").arg(i)),
                 std::optional<QByteArray>(QByteArray::number(i)));
    }
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], kWriteLoopMode) == 0) {
        QCoreApplication app(argc, argv);
        return writeLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc >= 5 && std::strcmp(argv[1], kWriteKeysMode) == 0) {
        QCoreApplication app(argc, argv);
        return writeKeys(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestPreferenceCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preference_crash_safety.moc"
