#include "TestEnvironment.h"
#include "feature/memory/ReadingPositionLedger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using PageMap = QHash<QString, qint64>;

class TestReadingPositions : public QObject {
    Q_OBJECT
private slots:
    void looksUpByStandardizedPath() {
        ReadingPositionLedger ledger;
        QCOMPARE(ledger.pageIndex(QUrl::fromLocalFile("/d/plan.pdf")), std::nullopt);
        ledger = ledger.recording(QUrl::fromLocalFile("/d/x/../plan.pdf"), 11);
        QCOMPARE(ledger.pageIndexByPath, (PageMap{{"/d/plan.pdf", 11}}));
        QCOMPARE(ledger.pageIndex(QUrl::fromLocalFile("/d/./plan.pdf")), std::optional<qint64>(11));
        QCOMPARE(ledger.pageIndex(QStringLiteral("/d/plan.pdf")), std::optional<qint64>(11));
        // Exact, case-sensitive paths: another spelling is another document.
        QCOMPARE(ledger.pageIndex(QStringLiteral("/d/Plan.pdf")), std::nullopt);
    }

    void recordingReplacesOneEntryAndNeverGoesBelowZero() {
        const ReadingPositionLedger ledger{PageMap{{"/a.pdf", 3}, {"/b.pdf", 7}}};
        const auto updated = ledger.recording(QUrl::fromLocalFile("/a.pdf"), 12);
        QCOMPARE(updated.pageIndexByPath, (PageMap{{"/a.pdf", 12}, {"/b.pdf", 7}}));
        QCOMPARE(ledger.recording(QUrl::fromLocalFile("/b.pdf"), -5).pageIndexByPath,
                 (PageMap{{"/a.pdf", 3}, {"/b.pdf", 0}}));
        // The original value is untouched.
        QCOMPARE(ledger.pageIndexByPath, (PageMap{{"/a.pdf", 3}, {"/b.pdf", 7}}));
    }

    void encodesTheDocumentedForm() {
        const ReadingPositionLedger ledger{PageMap{{"/图纸/总图.pdf", 11}}};
        const QJsonObject root = QJsonDocument::fromJson(ledger.encode()).object();
        QCOMPARE(root.keys(), QStringList{"pageIndexByPath"});
        const QJsonObject map = root.value("pageIndexByPath").toObject();
        QCOMPARE(map.keys(), QStringList{"/图纸/总图.pdf"});
        QCOMPARE(map.value("/图纸/总图.pdf").toInteger(), 11);
        QCOMPARE(ReadingPositionLedger{}.encode(), QByteArray(R"({"pageIndexByPath":{}})"));
    }

    void decodes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<PageMap>("expected");
        QTest::newRow("one entry") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":11}})") << true
                                   << PageMap{{"/a.pdf", 11}};
        QTest::newRow("other members ignored")
            << QByteArray(R"({"v":2,"pageIndexByPath":{"/a.pdf":0,"/b.pdf":-4}})") << true
            << PageMap{{"/a.pdf", 0}, {"/b.pdf", -4}};
        QTest::newRow("empty map") << QByteArray(R"({"pageIndexByPath":{}})") << true << PageMap{};
        QTest::newRow("integral number written with a fraction")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":11.0}})") << true << PageMap{{"/a.pdf", 11}};
        QTest::newRow("large integer kept exactly")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":9007199254740993}})") << true
            << PageMap{{"/a.pdf", 9007199254740993LL}};
        QTest::newRow("member missing") << QByteArray("{}") << false << PageMap{};
        QTest::newRow("member not an object")
            << QByteArray(R"({"pageIndexByPath":[1]})") << false << PageMap{};
        QTest::newRow("fraction") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":1,"/b.pdf":2.5}})") << false
                                  << PageMap{};
        QTest::newRow("text value") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":"3"}})") << false
                                    << PageMap{};
        QTest::newRow("boolean value")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":true}})") << false << PageMap{};
        QTest::newRow("null value") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":null}})") << false
                                    << PageMap{};
        QTest::newRow("beyond 64 bits")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":1e30}})") << false << PageMap{};
        QTest::newRow("deeply nested")
            << "{\"pageIndexByPath\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false
            << PageMap{};
        QTest::newRow("array at the top") << QByteArray("[]") << false << PageMap{};
        QTest::newRow("garbage") << QByteArray("\x00\xff{{", 4) << false << PageMap{};
        QTest::newRow("empty bytes") << QByteArray() << false << PageMap{};
    }
    void decodes() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(PageMap, expected);
        const auto ledger = ReadingPositionLedger::decode(json);
        QCOMPARE(ledger.has_value(), decodes);
        if (decodes)
            QCOMPARE(ledger->pageIndexByPath, expected);
    }

    void roundTripsThroughThePreferenceSuite() {
        TestEnvironment env;
        const QString key = QStringLiteral("feature.folvix-pdf.reading-positions-v1");
        auto suite = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        ReadingPositionLedger ledger;
        ledger = ledger.recording(QUrl::fromLocalFile("/d/a.pdf"), 11)
                     .recording(QUrl::fromLocalFile("/d/b.pdf"), 0);
        suite->setData(key, ledger.encode());
        auto reopened = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        QCOMPARE(ReadingPositionLedger::decode(*reopened->data(key)),
                 std::optional<ReadingPositionLedger>(ledger));
    }
};

QTEST_GUILESS_MAIN(TestReadingPositions)
#include "tst_reading_positions.moc"
