// The measuring feature's plain parts: the list of measurements as copied
// text, and the calibrations remembered per file in a real preferences file
// (identity by path, size and modification time; unreadable values; bounds).

#include "TestEnvironment.h"
#include "feature/measure/MeasurementList.h"
#include "feature/measure/PDFMeasureCalibrations.h"
#include "feature/measure/PDFMeasureGeometry.h"
#include "platform/PreferenceSuite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Calibration = PDFMeasureCalibrations::Calibration;
using Identity = PDFMeasureCalibrations::FileIdentity;

namespace {

// Checks two windowless parts of the measuring feature. MeasurementList turns its items into
// tab-separated rows and drops items on pages that are gone, emitting changed only when something
// actually goes. PDFMeasureCalibrations keeps per-page calibrations under one preferences key as a
// JSON array of file entries. Each entry is matched by path, size and modification time;
// unreadable entries or pages are skipped, and the number of files kept is bounded, newest first.
// Each store test opens a suite under its own name, so values from one test don't reach another.
PDFMeasurement measurement(PDFMeasurement::Kind kind, int page, const QString& text, const QString& unit) {
    PDFMeasurement item;
    item.kind = kind;
    item.page = page;
    item.points = {QPointF(0, 0), QPointF(1, 0)};
    item.valueText = text;
    item.unit = unit;
    return item;
}

const QString kKey = QStringLiteral("feature.test.measure-calibrations-v1");

} // namespace

// Qt Test runs each private slot in turn, and a _data slot feeds rows to the slot of the same
// name. m_env supplies the temporary paths and preference suites.
class TestMeasurementStore : public QObject {
    Q_OBJECT
    TestEnvironment m_env;

private slots:
    void copyTextIsTabSeparated();
    void pagesBeyondANewVersionGo();
    void fifteenDegreeConstraint_data();
    void fifteenDegreeConstraint();
    void calibrationsFollowTheFileIdentity();
    void unreadableValuesReadAsNone_data();
    void unreadableValuesReadAsNone();
    void storeIsBounded();
};

void TestMeasurementStore::copyTextIsTabSeparated() {
    MeasurementList list;
    // An empty list copies to an empty string, with no trailing newline.
    QCOMPARE(list.copyText(), QString());
    list.add(measurement(PDFMeasurement::Kind::Distance, 0, QStringLiteral("8.41 m"), QStringLiteral("m")));
    list.add(measurement(PDFMeasurement::Kind::Polyline, 2, QStringLiteral("1,234.50 m"), QStringLiteral("m")));
    list.add(measurement(PDFMeasurement::Kind::Area, 0, QStringLiteral("49.96 m²"), QStringLiteral("m²")));
    // A chain of units is copied as written, with its first unit.
    list.add(measurement(PDFMeasurement::Kind::Distance, 4, QStringLiteral("12 ft 6 in"), QStringLiteral("ft")));
    // Each row is kind, number, unit and one-based page, ended by a newline, so page 0 prints 1
    // and page 2 prints 3. The unit is split off the value: "8.41 m" gives 8.41 then m. The
    // separator in 1,234.50 stays.
    QCOMPARE(list.copyText(), QStringLiteral("距离\t8.41\tm\t1\n"
                                             "折线长度\t1,234.50\tm\t3\n"
                                             "面积\t49.96\tm²\t1\n"
                                             "距离\t12 ft 6 in\tft\t5\n"));
}

void TestMeasurementStore::pagesBeyondANewVersionGo() {
    MeasurementList list;
    QSignalSpy changed(&list, &MeasurementList::changed);
    for (int page : {0, 3, 1, 5})
        list.add(measurement(PDFMeasurement::Kind::Distance, page, QStringLiteral("1 m"), QStringLiteral("m")));
    // Adding also emitted changed; clearing the spy leaves only the trimming to count.
    changed.clear();
    // No page is 6 or higher, so nothing goes and no signal is expected.
    list.keepPagesBelow(6);
    QCOMPARE(changed.count(), 0);
    // Pages 3 and 5 go in one call, which emits changed once; 0 and 1 keep their order.
    list.keepPagesBelow(3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0).page, 0);
    QCOMPARE(list.at(1).page, 1);
}

void TestMeasurementStore::fifteenDegreeConstraint_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");
    // Traced: (100, 6) is about 3.4° off the x axis, so y drops to 0. (70, 72) is near 45.8° and
    // lands on the 45° line at (71, 71). (-3, -50) is about 3.4° off the negative y axis and lands
    // on x = 0.
    QTest::newRow("near horizontal") << QPointF(100, 6) << QPointF(100, 0);
    QTest::newRow("near 45°") << QPointF(70, 72) << QPointF(71, 71);
    QTest::newRow("near vertical, up") << QPointF(-3, -50) << QPointF(0, -50);
    QTest::newRow("on the anchor") << QPointF(0, 0) << QPointF(0, 0);
}

void TestMeasurementStore::fifteenDegreeConstraint() {
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);
    const QPointF constrained = PDFMeasureGeometry::constrainedTo15Degrees(QPointF(0, 0), point);
    QVERIFY2(QLineF(constrained, expected).length() < 0.5,
             qPrintable(QStringLiteral("%1,%2").arg(constrained.x()).arg(constrained.y())));
    // The anchor row is skipped, since a null vector has no direction to check.
    if (!point.isNull()) {
        const double degrees = std::atan2(constrained.y(), constrained.x()) * 180.0 / M_PI;
        // remainder gives the distance to the nearest multiple of 15, so 45 or -90 give zero.
        QVERIFY(std::abs(std::remainder(degrees, 15.0)) < 1e-9);
    }
}

void TestMeasurementStore::calibrationsFollowTheFileIdentity() {
    const QString path = m_env.filePath(QStringLiteral("sheet.pdf"));
    {
        // Identity::of needs a real file; the QFile closes at the end of the block, so size and
        // time are final.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.7\n");
    }
    const std::optional<Identity> identity = Identity::of(path);
    QVERIFY(identity);
    QVERIFY(!Identity::of(m_env.filePath(QStringLiteral("missing.pdf"))));
    {
        // The first store saves and syncs inside this block. A fresh suite object and store then
        // load the values back.
        auto suite = m_env.openSuite(QStringLiteral("test.calibrations"));
        PDFMeasureCalibrations store(suite, kKey);
        store.save(*identity, {{0, Calibration{283.46, 10, CalibrationUnit::Metre}},
                               {2, Calibration{72, 12.5, CalibrationUnit::FootInch}}});
        suite->sync();
    }
    auto suite = m_env.openSuite(QStringLiteral("test.calibrations"));
    PDFMeasureCalibrations store(suite, kKey);
    const QHash<int, Calibration> loaded = store.load(*identity);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded.value(0), (Calibration{283.46, 10, CalibrationUnit::Metre}));
    QCOMPARE(loaded.value(2), (Calibration{72, 12.5, CalibrationUnit::FootInch}));

    // The same path with another size or time is another drawing.
    Identity changed = *identity;
    // One byte more in size is another file, so nothing loads.
    changed.size += 1;
    QVERIFY(store.load(changed).isEmpty());
    changed = *identity;
    // modifiedMs is in milliseconds; one second later is likewise a miss.
    changed.modifiedMs += 1000;
    QVERIFY(store.load(changed).isEmpty());

    // Saving nothing forgets the file.
    store.save(*identity, {});
    QVERIFY(store.load(*identity).isEmpty());
}

void TestMeasurementStore::unreadableValuesReadAsNone_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("pages");
    // Rows that reach a file entry use the identity loaded below, so only the value under test
    // decides the count.
    const QByteArray head = "[{\"path\":\"/d/a.pdf\",\"size\":10,\"modified\":20,\"pages\":[";
    QTest::newRow("not JSON") << QByteArray("{{{") << 0;
    QTest::newRow("an object") << QByteArray("{\"path\":\"/d/a.pdf\"}") << 0;
    QTest::newRow("good") << head + "{\"page\":0,\"pagePoints\":10,\"trueLength\":1,\"unit\":\"m\"}]}]" << 1;
    // An unknown unit, a zero page length, a negative true length or a non-integer page each drop
    // that page.
    QTest::newRow("unknown unit") << head + "{\"page\":0,\"pagePoints\":10,\"trueLength\":1,\"unit\":\"yd\"}]}]" << 0;
    QTest::newRow("zero length") << head + "{\"page\":0,\"pagePoints\":0,\"trueLength\":1,\"unit\":\"m\"}]}]" << 0;
    QTest::newRow("negative") << head + "{\"page\":0,\"pagePoints\":10,\"trueLength\":-1,\"unit\":\"m\"}]}]" << 0;
    QTest::newRow("fractional page") << head + "{\"page\":0.5,\"pagePoints\":10,\"trueLength\":1,\"unit\":\"m\"}]}]"
                                     << 0;
    // A bad page costs only itself: page 1 lacks lengths and goes, while page 3 in centimetres
    // stays.
    QTest::newRow("one bad, one good")
        << head + "{\"page\":1,\"unit\":\"m\"},{\"page\":3,\"pagePoints\":10,\"trueLength\":1,\"unit\":\"cm\"}]}]" << 1;
    // A size written as a string doesn't match the number 10, so the whole entry is ignored.
    QTest::newRow("size as text")
        << QByteArray("[{\"path\":\"/d/a.pdf\",\"size\":\"10\",\"modified\":20,\"pages\":[{\"page\":0,\"pagePoints\":10,"
                      "\"trueLength\":1,\"unit\":\"m\"}]}]")
        << 0;
}

void TestMeasurementStore::unreadableValuesReadAsNone() {
    QFETCH(QByteArray, stored);
    QFETCH(int, pages);
    auto suite = m_env.openSuite(QStringLiteral("test.unreadable"));
    // The raw bytes go under the key directly, without save.
    suite->setData(kKey, stored);
    PDFMeasureCalibrations store(suite, kKey);
    QCOMPARE(store.load(Identity{QStringLiteral("/d/a.pdf"), 10, 20}).size(), pages);
}

void TestMeasurementStore::storeIsBounded() {
    auto suite = m_env.openSuite(QStringLiteral("test.bounded"));
    PDFMeasureCalibrations store(suite, kKey);
    for (int i = 0; i < PDFMeasureCalibrations::kMaximumFiles + 20; ++i)
        store.save(Identity{QStringLiteral("/d/%1.pdf").arg(i), i, i}, {{0, Calibration{10, 1, CalibrationUnit::Metre}}});
    // This reads the stored JSON itself; a missing key becomes an empty array and fails the size
    // check.
    const QJsonArray files = QJsonDocument::fromJson(suite->data(kKey).value_or(QByteArray())).array();
    QCOMPARE(files.size(), PDFMeasureCalibrations::kMaximumFiles);
    // The latest first; the oldest went.
    const int last = PDFMeasureCalibrations::kMaximumFiles + 19;
    QCOMPARE(files.first().toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/d/%1.pdf").arg(last));
    // The first file saved was pushed out by the bound.
    QVERIFY(store.load(Identity{QStringLiteral("/d/0.pdf"), 0, 0}).isEmpty());
    QCOMPARE(store.load(Identity{QStringLiteral("/d/%1.pdf").arg(last), last, last}).size(), 1);
}

QTEST_GUILESS_MAIN(TestMeasurementStore)
#include "tst_measurement_store.moc"
