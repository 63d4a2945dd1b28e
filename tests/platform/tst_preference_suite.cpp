#include "TestEnvironment.h"
#include "platform/PreferenceSuite.h"

#include <QFile>
#include <QTest>

class TestPreferenceSuite : public QObject {
    Q_OBJECT
private slots:
    void roundTripsBytesUnderFlatKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("feature key") << "feature.folvix-pdf.recent-documents-v1" << QByteArray("[1,2]");
        QTest::newRow("slash and percent") << "a/b%c\\d" << QByteArray("{\"x\":\"中文\"}");
        QTest::newRow("empty value") << "k" << QByteArray();
    }
    void roundTripsBytesUnderFlatKeys() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        suite->setData(key, value);
        auto reopened = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        QCOMPARE(reopened->data(key), std::optional<QByteArray>(value));
        reopened->remove(key);
        QCOMPARE(suite->data(key), std::nullopt);
    }

    void fileLivesUnderXdgConfigHome() {
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("s.feature.f"));
        suite->setData(QStringLiteral("k"), "v");
        QVERIFY(QFile::exists(env.filePath(QStringLiteral("config/s.feature.f.conf"))));
    }

    void seesWritesOfAnotherInstance() {
        TestEnvironment env;
        auto a = env.openSuite(QStringLiteral("shared"));
        auto b = env.openSuite(QStringLiteral("shared"));
        a->setData(QStringLiteral("k"), "1");
        QCOMPARE(b->data(QStringLiteral("k")), std::optional<QByteArray>("1"));
        b->setData(QStringLiteral("k"), "2");
        QCOMPARE(a->data(QStringLiteral("k")), std::optional<QByteArray>("2"));
    }

    // Written behind: visible in the same store at once, in the file moments
    // later, never overtaken by an older value, and never lost on exit.
    void writesBehindInOrder() {
        TestEnvironment env;
        const QString k = QStringLiteral("k");
        auto suite = env.openSuite(QStringLiteral("behind"));
        auto other = env.openSuite(QStringLiteral("behind"));
        for (int i = 0; i < 50; ++i)
            suite->setDataSoon(k, QByteArray::number(i));
        QCOMPARE(suite->data(k), std::optional<QByteArray>("49"));
        QTRY_COMPARE(other->data(k), std::optional<QByteArray>("49"));

        suite->setDataSoon(k, "soon");
        suite->setData(QStringLiteral("j"), "now"); // waits for the pending write first
        QCOMPARE(other->data(k), std::optional<QByteArray>("soon"));
        QCOMPARE(other->data(QStringLiteral("j")), std::optional<QByteArray>("now"));

        other->setData(k, "from another store");
        QCOMPARE(suite->data(k), std::optional<QByteArray>("from another store"));

        suite->setDataSoon(k, "last");
        suite.reset(); // the store writes what is pending before it goes
        QCOMPARE(env.openSuite(QStringLiteral("behind"))->data(k), std::optional<QByteArray>("last"));
    }

    void garbageFileReadsAsAbsent() {
        TestEnvironment env;
        QFile f(PreferenceSuite::filePathForSuite(QStringLiteral("broken")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x00\xff[[[\n=\n@ByteArray(", 20);
        f.close();
        auto suite = env.openSuite(QStringLiteral("broken"));
        QCOMPARE(suite->data(QStringLiteral("k")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceSuite)
#include "tst_preference_suite.moc"
