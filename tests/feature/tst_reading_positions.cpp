/*
 * Checks ReadingPositionLedger, a value that maps standardized local paths to page indices and can
 * be looked up by URL or by path string. recording returns a new ledger with one entry replaced
 * and leaves the old one as it was. encode writes a JSON object with a single pageIndexByPath
 * member. decode either rejects the whole value or keeps every good entry and reports how many it
 * dropped. The later cases push escaped paths, lone surrogates and a reopened preference suite
 * through encode and decode to show nothing changes on the way back.
 */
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
        // The URL is standardized before it is stored: /d/x/../plan.pdf becomes /d/plan.pdf, and
        // the /d/./plan.pdf lookup below resolves to the same key.
        ledger = ledger.recording(QUrl::fromLocalFile("/d/x/../plan.pdf"), 11);
        QCOMPARE(ledger.pageIndexByPath, (PageMap{{"/d/plan.pdf", 11}}));
        QCOMPARE(ledger.pageIndex(QUrl::fromLocalFile("/d/./plan.pdf")), std::optional<qint64>(11));
        // A plain path string finds the same entry as the URL did.
        QCOMPARE(ledger.pageIndex(QStringLiteral("/d/plan.pdf")), std::optional<qint64>(11));
        // Exact, case-sensitive paths: another spelling is another document.
        QCOMPARE(ledger.pageIndex(QStringLiteral("/d/Plan.pdf")), std::nullopt);
    }

    void recordingReplacesOneEntryAndNeverGoesBelowZero() {
        const ReadingPositionLedger ledger{PageMap{{"/a.pdf", 3}, {"/b.pdf", 7}}};
        const auto updated = ledger.recording(QUrl::fromLocalFile("/a.pdf"), 12);
        QCOMPARE(updated.pageIndexByPath, (PageMap{{"/a.pdf", 12}, {"/b.pdf", 7}}));
        // A negative page is stored as zero. Each recording on the const ledger returns its own
        // new value.
        QCOMPARE(ledger.recording(QUrl::fromLocalFile("/b.pdf"), -5).pageIndexByPath,
                 (PageMap{{"/a.pdf", 3}, {"/b.pdf", 0}}));
        // The original value is untouched.
        QCOMPARE(ledger.pageIndexByPath, (PageMap{{"/a.pdf", 3}, {"/b.pdf", 7}}));
    }

    void encodesTheDocumentedForm() {
        const ReadingPositionLedger ledger{PageMap{{"/图纸/总图.pdf", 11}}};
        const QJsonObject root = QJsonDocument::fromJson(ledger.encode()).object();
        // QJsonObject lists keys in sorted order, so any member besides pageIndexByPath would show
        // up in this list.
        QCOMPARE(root.keys(), QStringList{"pageIndexByPath"});
        const QJsonObject map = root.value("pageIndexByPath").toObject();
        QCOMPARE(map.keys(), QStringList{"/图纸/总图.pdf"});
        // The page is read back as an integer, not a double.
        QCOMPARE(map.value("/图纸/总图.pdf").toInteger(), 11);
        // An empty ledger still writes the member, as an empty object, byte for byte.
        QCOMPARE(ReadingPositionLedger{}.encode(), QByteArray(R"({"pageIndexByPath":{}})"));
    }

    // A value that cannot be read at all decodes to nothing; inside a readable
    // map a bad entry is dropped alone and every other entry kept.
    void decodes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<PageMap>("expected");
        // dropped is the count decode reports for entries it discarded from a readable map.
        QTest::addColumn<int>("dropped");
        QTest::newRow("one entry") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":11}})") << true
                                   << PageMap{{"/a.pdf", 11}} << 0;
        // Decoded values are kept as stored, so -4 survives here even though recording would clamp
        // it to zero.
        QTest::newRow("other members ignored")
            << QByteArray(R"({"v":2,"pageIndexByPath":{"/a.pdf":0,"/b.pdf":-4}})") << true
            << PageMap{{"/a.pdf", 0}, {"/b.pdf", -4}} << 0;
        QTest::newRow("empty map") << QByteArray(R"({"pageIndexByPath":{}})") << true << PageMap{} << 0;
        // 11.0 is a whole number and is accepted as 11; the 2.5 in a later row is not.
        QTest::newRow("integral number written with a fraction")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":11.0}})") << true << PageMap{{"/a.pdf", 11}} << 0;
        // 9007199254740993 is one above 2^53, past the point where a double holds every integer.
        // It only comes back exact if it is read as a 64-bit integer.
        QTest::newRow("large integer kept exactly")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":9007199254740993}})") << true
            << PageMap{{"/a.pdf", 9007199254740993LL}} << 0;
        QTest::newRow("member missing") << QByteArray("{}") << false << PageMap{} << 0;
        QTest::newRow("member not an object")
            << QByteArray(R"({"pageIndexByPath":[1]})") << false << PageMap{} << 0;
        QTest::newRow("fraction beside a good entry")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":1,"/b.pdf":2.5}})") << true
            << PageMap{{"/a.pdf", 1}} << 1;
        QTest::newRow("text value") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":"3","/b.pdf":4}})")
                                    << true << PageMap{{"/b.pdf", 4}} << 1;
        QTest::newRow("boolean value")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":true}})") << true << PageMap{} << 1;
        QTest::newRow("null value") << QByteArray(R"({"pageIndexByPath":{"/a.pdf":null,"/c.pdf":7}})")
                                    << true << PageMap{{"/c.pdf", 7}} << 1;
        // Both 1e30, too large for 64 bits, and the array [2] are dropped, giving a count of 2,
        // while /c.pdf is kept.
        QTest::newRow("beyond 64 bits")
            << QByteArray(R"({"pageIndexByPath":{"/a.pdf":1e30,"/b.pdf":[2],"/c.pdf":3}})") << true
            << PageMap{{"/c.pdf", 3}} << 2;
        // 100,000 nested brackets cannot be parsed, so the whole value fails and nothing counts as
        // dropped.
        QTest::newRow("deeply nested")
            << "{\"pageIndexByPath\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}" << false
            << PageMap{} << 0;
        QTest::newRow("array at the top") << QByteArray("[]") << false << PageMap{} << 0;
        QTest::newRow("garbage") << QByteArray("\x00\xff{{", 4) << false << PageMap{} << 0;
        QTest::newRow("empty bytes") << QByteArray() << false << PageMap{} << 0;
    }
    void decodes() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(PageMap, expected);
        QFETCH(int, dropped);
        // Starting at -1 shows that decode writes the count on every path, including the failing
        // rows that expect 0.
        int droppedEntries = -1;
        const auto ledger = ReadingPositionLedger::decode(json, &droppedEntries);
        QCOMPARE(ledger.has_value(), decodes);
        QCOMPARE(droppedEntries, dropped);
        if (decodes)
            QCOMPARE(ledger->pageIndexByPath, expected);
    }

    // The encoder is written by hand: paths with every character JSON escapes
    // come back unchanged through a standard parser.
    void encodedPathsRoundTrip() {
        // A quote, backslash, tab, newline and raw U+0001 all need escapes in JSON. The emoji lies
        // outside the Basic Multilingual Plane, so a QString holds it as a surrogate pair.
        const ReadingPositionLedger ledger{PageMap{{QStringLiteral("/d/\"quoted\" \\ back.pdf"), 1},
                                                   {QStringLiteral("/d/tab\tnew\nline\x01.pdf"), 2},
                                                   {QStringLiteral("/图纸/总图 😀.pdf"), 3}}};
        QCOMPARE(ReadingPositionLedger::decode(ledger.encode()), std::optional<ReadingPositionLedger>(ledger));
        // A standard parser must see three distinct keys, so no escaped path merged into another
        // or broke the object.
        QCOMPARE(QJsonDocument::fromJson(ledger.encode()).object().value("pageIndexByPath").toObject().size(),
                 3);
    }

    // A path may hold UTF-16 surrogates without their partner (a stored
    // "\ud800" decodes to one); UTF-8 cannot carry them, so the encoder writes
    // their escapes and the ledger decodes back to exactly what it was.
    void unpairedSurrogatesRoundTrip_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("lone high surrogate") << QByteArray("{\"pageIndexByPath\":{\"\\ud800\":1}}");
        QTest::newRow("lone low surrogate") << QByteArray("{\"pageIndexByPath\":{\"/d/\\udc00.pdf\":2}}");
        QTest::newRow("high surrogate at the end") << QByteArray("{\"pageIndexByPath\":{\"/d/a\\udbff\":3}}");
        // A low surrogate before a high one is not a pair, so both stay unpaired.
        QTest::newRow("pair in reverse order") << QByteArray("{\"pageIndexByPath\":{\"\\udc00\\ud800\":4}}");
        // A correctly escaped pair is one valid character and must round-trip as well.
        QTest::newRow("escaped pair") << QByteArray("{\"pageIndexByPath\":{\"/\\ud83d\\ude00.pdf\":5}}");
        QTest::newRow("lone surrogate beside text")
            << QByteArray("{\"pageIndexByPath\":{\"/图纸/\\ud800\\u00e9\\u0001.pdf\":6,\"/b.pdf\":7}}");
    }
    void unpairedSurrogatesRoundTrip() {
        QFETCH(QByteArray, stored);
        const auto ledger = ReadingPositionLedger::decode(stored);
        QVERIFY(ledger);
        const QByteArray encoded = ledger->encode();
        // Decoding the encoded bytes gives back the ledger that was first decoded.
        QCOMPARE(ReadingPositionLedger::decode(encoded), ledger);
        // Encoding a copy, decoding it and encoding again gives identical bytes, so the encoded
        // form is stable for these paths.
        QCOMPARE(ReadingPositionLedger::decode(ReadingPositionLedger(*ledger).encode())->encode(), encoded);
    }

    void roundTripsThroughThePreferenceSuite() {
        TestEnvironment env;
        const QString key = QStringLiteral("feature.folvix-pdf.reading-positions-v1");
        auto suite = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        ReadingPositionLedger ledger;
        ledger = ledger.recording(QUrl::fromLocalFile("/d/a.pdf"), 11)
                     .recording(QUrl::fromLocalFile("/d/b.pdf"), 0);
        suite->setData(key, ledger.encode());
        // sync writes the value out before a second suite on the same name is opened to read it.
        suite->sync();
        auto reopened = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        // data(key) is dereferenced directly; the stored value must be present after reopening.
        QCOMPARE(ReadingPositionLedger::decode(*reopened->data(key)),
                 std::optional<ReadingPositionLedger>(ledger));
    }
};

QTEST_GUILESS_MAIN(TestReadingPositions)
#include "tst_reading_positions.moc"
