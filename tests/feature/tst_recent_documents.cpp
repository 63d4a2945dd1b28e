/*
 * Checks the recent-documents list. RecentPDFPolicy::updating puts an opened file at the top,
 * removes every stored entry whose standardized path matches it, keeps the old bookmark unless a
 * new one is given, and cuts the list to a maximum. RecentPDFDocument::encodeList and decodeList
 * store the list as a JSON array of objects, with times as fractional seconds from a reference
 * date and bookmarks as Base64. Decoding rejects only a value that is not a readable array and
 * otherwise drops bad entries one by one. The last case creates, renames and removes a real file
 * to show entryLocation preferring a resolved bookmark and falling back to the stored path.
 */
#include "TestEnvironment.h"
#include "feature/memory/RecentPDFPolicy.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Turns a count of seconds relative to the reference date into a UTC time; negative counts fall
// before that date.
QDateTime at(qint64 secondsSince2001) {
    return QDateTime::fromSecsSinceEpoch(kRecentDocumentsReferenceDateUnixSeconds + secondsSince2001,
                                         Qt::UTC);
}

// The display name is the last path component without its extension, so /d/plan.pdf gives plan.
// The path is stored exactly as passed, not standardized, which the duplicate case relies on.
RecentPDFDocument entry(const QString& path, qint64 openedAt = 0,
                        std::optional<QByteArray> bookmark = std::nullopt) {
    const QUrl url = QUrl::fromLocalFile(path);
    return RecentPDFDocument{path, FileAccess::lastPathComponentWithoutExtension(url), at(openedAt),
                             std::move(bookmark)};
}

QStringList paths(const QList<RecentPDFDocument>& list) {
    QStringList out;
    for (const auto& e : list)
        out << e.path;
    return out;
}

// Builds /d/0.pdf upward with times 100, 99, 98 and so on, so the list runs newest first and its
// last entry is the oldest.
QList<RecentPDFDocument> numbered(int count) {
    QList<RecentPDFDocument> list;
    for (int i = 0; i < count; ++i)
        list << entry(QStringLiteral("/d/%1.pdf").arg(i), 100 - i);
    return list;
}
} // namespace

class TestRecentDocuments : public QObject {
    Q_OBJECT
private slots:
    // --- updating ---------------------------------------------------------------------
    void reopeningMovesTheEntryToTheTop() {
        const QList<RecentPDFDocument> list = numbered(5);
        const auto updated =
            RecentPDFPolicy::updating(list, QUrl::fromLocalFile("/d/2.pdf"), std::nullopt, at(500), 10);
        QCOMPARE(paths(updated), (QStringList{"/d/2.pdf", "/d/0.pdf", "/d/1.pdf", "/d/3.pdf", "/d/4.pdf"}));
        QCOMPARE(updated.first().openedAt, at(500));
        QCOMPARE(updated.first().displayName, QStringLiteral("2"));
        // Everything else unchanged, in order.
        QCOMPARE(updated.mid(1), (QList<RecentPDFDocument>{list[0], list[1], list[3], list[4]}));
    }

    void keepsAtMostTheMaximum_data() {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("expectedCount");
        // Ten entries plus a new file make eleven, so the last and oldest, /d/9.pdf, is cut.
        QTest::newRow("eleventh distinct file drops the oldest") << 10 << 10 << 10;
        QTest::newRow("room left") << 3 << 10 << 4;
        // A stored list already past the maximum is cut as well: 14 existing gives 10, the new
        // file followed by /d/0.pdf through /d/8.pdf.
        QTest::newRow("stored list longer than the maximum") << 14 << 10 << 10;
        QTest::newRow("maximum one") << 5 << 1 << 1;
        // A maximum of zero or less yields an empty list, with no room even for the new file.
        QTest::newRow("maximum zero") << 5 << 0 << 0;
        QTest::newRow("negative maximum") << 5 << -3 << 0;
    }
    void keepsAtMostTheMaximum() {
        QFETCH(int, existing);
        QFETCH(int, maximum);
        QFETCH(int, expectedCount);
        const auto list = numbered(existing);
        const auto updated = RecentPDFPolicy::updating(list, QUrl::fromLocalFile("/new/x.pdf"),
                                                       QByteArray("b"), at(1000), maximum);
        QCOMPARE(updated.size(), expectedCount);
        if (expectedCount > 0) {
            QCOMPARE(updated.first().path, QStringLiteral("/new/x.pdf"));
            // The others follow in their old order, trimmed from the end: with 3 existing and a
            // maximum of 10, all three follow the new file.
            QCOMPARE(updated.mid(1), list.mid(0, expectedCount - 1));
        }
    }

    void bookmarkIsReplacedOrKept_data() {
        QTest::addColumn<std::optional<QByteArray>>("oldBookmark");
        QTest::addColumn<std::optional<QByteArray>>("newBookmark");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        using B = std::optional<QByteArray>;
        QTest::newRow("new bookmark replaces the old") << B("old") << B("new") << B("new");
        // An absent new bookmark keeps the stored one.
        QTest::newRow("failed bookmark keeps the old") << B("old") << B() << B("old");
        QTest::newRow("no bookmark at all") << B() << B() << B();
        QTest::newRow("first bookmark") << B() << B("new") << B("new");
    }
    void bookmarkIsReplacedOrKept() {
        QFETCH(std::optional<QByteArray>, oldBookmark);
        QFETCH(std::optional<QByteArray>, newBookmark);
        QFETCH(std::optional<QByteArray>, expected);
        const QList<RecentPDFDocument> list{entry("/d/a.pdf"), entry("/d/plan.pdf", 0, oldBookmark)};
        const auto updated =
            RecentPDFPolicy::updating(list, QUrl::fromLocalFile("/d/plan.pdf"), newBookmark, at(9), 10);
        QCOMPARE(updated.size(), 2);
        QCOMPARE(updated.first().bookmarkData, expected);
    }

    void storesTheStandardizedPathAndName() {
        const auto updated =
            RecentPDFPolicy::updating({}, QUrl::fromLocalFile("/a/b/../c/Plan.pdf"), std::nullopt, at(1), 10);
        QCOMPARE(updated,
                 (QList<RecentPDFDocument>{RecentPDFDocument{"/a/c/Plan.pdf", "Plan", at(1), std::nullopt}}));
    }

    void duplicatesCollapseIntoOneEntry() {
        // The same file stored twice, once under a path that only standardizes to it;
        // the bookmark comes from the first match.
        const QList<RecentPDFDocument> list{entry("/d/a.pdf"),
                                            entry("/d/x/../plan.pdf", 0, QByteArray("first")),
                                            entry("/d/b.pdf"), entry("/d/plan.pdf", 0, QByteArray("second"))};
        // Both spellings of plan.pdf are removed and a single new entry leads, leaving three
        // entries instead of four.
        const auto updated =
            RecentPDFPolicy::updating(list, QUrl::fromLocalFile("/d/plan.pdf"), std::nullopt, at(7), 10);
        QCOMPARE(paths(updated), (QStringList{"/d/plan.pdf", "/d/a.pdf", "/d/b.pdf"}));
        QCOMPARE(updated.first().bookmarkData, std::optional<QByteArray>("first"));
    }

    void pathsCompareCaseSensitively() {
        const QList<RecentPDFDocument> list{entry("/d/Plan.pdf")};
        const auto updated =
            RecentPDFPolicy::updating(list, QUrl::fromLocalFile("/d/plan.pdf"), std::nullopt, at(7), 10);
        // Paths that differ only in case count as two files: the new one leads and the old one
        // stays behind it.
        QCOMPARE(paths(updated), (QStringList{"/d/plan.pdf", "/d/Plan.pdf"}));
    }

    void entriesCompareByAllFields() {
        const auto base = entry("/d/a.pdf", 5, QByteArray("b"));
        QCOMPARE(base, entry("/d/a.pdf", 5, QByteArray("b")));
        QVERIFY(base != entry("/d/a.pdf", 6, QByteArray("b")));
        QVERIFY(base != entry("/d/a.pdf", 5, QByteArray("c")));
        QVERIFY(base != entry("/d/a.pdf", 5));
        // An empty bookmark is a present value and differs from having no bookmark at all.
        QVERIFY(entry("/d/a.pdf", 5, QByteArray()) != entry("/d/a.pdf", 5));
        // id() is the stored path.
        QCOMPARE(base.id(), QStringLiteral("/d/a.pdf"));
    }

    // --- stored form ------------------------------------------------------------------
    void encodesTheDocumentedForm() {
        RecentPDFDocument withBookmark{
            "/图纸/总图.pdf", "总图",
            QDateTime::fromMSecsSinceEpoch((kRecentDocumentsReferenceDateUnixSeconds + 10) * 1000 + 500,
                                           Qt::UTC),
            QByteArray("\xfb\xff", 2)};
        // A time 20 seconds before the reference date is written as a negative number.
        RecentPDFDocument without{"/d/a.pdf", "a", at(-20), std::nullopt};
        const auto bytes = RecentPDFDocument::encodeList({withBookmark, without});
        QVERIFY(bytes.has_value());
        const QJsonArray array = QJsonDocument::fromJson(*bytes).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject first = array[0].toObject();
        QCOMPARE(first.value("path").toString(), QStringLiteral("/图纸/总图.pdf"));
        QCOMPARE(first.value("displayName").toString(), QStringLiteral("总图"));
        QCOMPARE(first.value("openedAt").toDouble(), 10.5);
        QCOMPARE(first.value("bookmarkData").toString(), QStringLiteral("+/8="));
        const QJsonObject second = array[1].toObject();
        QCOMPARE(second.value("openedAt").toDouble(), -20.0);
        // An entry with no bookmark leaves the member out rather than writing null.
        QVERIFY(!second.contains("bookmarkData"));
        // QJsonObject returns keys sorted, so this list shows the entry has exactly these three
        // members.
        QCOMPARE(second.keys(), (QStringList{"displayName", "openedAt", "path"}));

        // Decoding the same bytes gives both entries back, equal in every field.
        QCOMPARE(RecentPDFDocument::decodeList(*bytes), (QList<RecentPDFDocument>{withBookmark, without}));
        // An empty list encodes to an empty array.
        QCOMPARE(RecentPDFDocument::encodeList({}), std::optional<QByteArray>("[]"));
    }

    void anInvalidTimeIsNotEncoded() {
        RecentPDFDocument bad{"/d/a.pdf", "a", QDateTime(), std::nullopt};
        // One entry with an invalid QDateTime makes the whole list fail to encode, even though the
        // other entry is valid.
        QCOMPARE(RecentPDFDocument::encodeList({entry("/d/b.pdf"), bad}), std::nullopt);
    }

    void decodesAcceptableValues_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<RecentPDFDocument>>("expected");
        QTest::newRow("empty array") << QByteArray("[]") << QList<RecentPDFDocument>{};
        QTest::newRow("no bookmark member")
            << QByteArray(R"([{"path":"/d/a.pdf","displayName":"a","openedAt":3}])")
            << QList<RecentPDFDocument>{RecentPDFDocument{"/d/a.pdf", "a", at(3), std::nullopt}};
        QTest::newRow("null bookmark reads as none")
            << QByteArray(R"([{"path":"/d/a.pdf","displayName":"a","openedAt":3,"bookmarkData":null}])")
            << QList<RecentPDFDocument>{RecentPDFDocument{"/d/a.pdf", "a", at(3), std::nullopt}};
        QTest::newRow("other members ignored")
            << QByteArray(
                   R"([{"x":[1],"path":"/d/a.pdf","displayName":"a","openedAt":3,"bookmarkData":"QUI="}])")
            << QList<RecentPDFDocument>{RecentPDFDocument{"/d/a.pdf", "a", at(3), QByteArray("AB")}};
        // An empty string is kept as an empty bookmark, distinct from the absent bookmark of the
        // rows above.
        QTest::newRow("empty bookmark string is an empty bookmark")
            << QByteArray(R"([{"path":"/d/a.pdf","displayName":"a","openedAt":3,"bookmarkData":""}])")
            << QList<RecentPDFDocument>{RecentPDFDocument{"/d/a.pdf", "a", at(3), QByteArray("")}};
        // -1.25 seconds is read as 1,250 milliseconds before the reference date.
        QTest::newRow("time before 2001 with fraction")
            << QByteArray(R"([{"path":"/d/a.pdf","displayName":"a","openedAt":-1.25}])")
            << QList<RecentPDFDocument>{
                   RecentPDFDocument{"/d/a.pdf", "a",
                                     QDateTime::fromMSecsSinceEpoch(
                                         kRecentDocumentsReferenceDateUnixSeconds * 1000 - 1250, Qt::UTC),
                                     std::nullopt}};
    }
    void decodesAcceptableValues() {
        QFETCH(QByteArray, json);
        QFETCH(QList<RecentPDFDocument>, expected);
        QCOMPARE(RecentPDFDocument::decodeList(json), std::optional<QList<RecentPDFDocument>>(expected));
    }

    // Only a value that is not a JSON array is rejected as a whole.
    void rejectsTheWholeValue_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray good = R"({"path":"/d/a.pdf","displayName":"a","openedAt":3})";
        QTest::newRow("empty bytes") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\xff{[", 4);
        QTest::newRow("truncated") << "[" + good;
        QTest::newRow("object instead of array") << good;
        // 100,000 nested arrays cannot be parsed, so this value is rejected like garbage.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') + QByteArray(100000, ']');
    }
    void rejectsTheWholeValue() {
        QFETCH(QByteArray, json);
        int dropped = -1;
        QCOMPARE(RecentPDFDocument::decodeList(json, &dropped), std::nullopt);
        // dropped starts at -1 and must come back as 0, so a rejected value still reports its
        // count and drops no single entries.
        QCOMPARE(dropped, 0);
    }

    // Inside an array, a bad entry is dropped alone; the others stay in order.
    void dropsOnlyTheBadEntries_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("lacks openedAt") << QByteArray(R"({"path":"/d/b.pdf","displayName":"b"})");
        QTest::newRow("lacks path") << QByteArray(R"({"displayName":"a","openedAt":3})");
        QTest::newRow("lacks displayName") << QByteArray(R"({"path":"/d/a.pdf","openedAt":3})");
        QTest::newRow("openedAt as text")
            << QByteArray(R"({"path":"/d/a.pdf","displayName":"a","openedAt":"3"})");
        QTest::newRow("path as number") << QByteArray(R"({"path":1,"displayName":"a","openedAt":3})");
        QTest::newRow("entry not an object") << QByteArray("1");
        QTest::newRow("bookmark not Base64")
            << QByteArray(R"({"path":"/d/a.pdf","displayName":"a","openedAt":3,"bookmarkData":"@@@@"})");
        QTest::newRow("bookmark not text")
            << QByteArray(R"({"path":"/d/a.pdf","displayName":"a","openedAt":3,"bookmarkData":[1]})");
        // 1e300 seconds is out of range for a time, so only this entry is dropped.
        QTest::newRow("time out of range")
            << QByteArray(R"({"path":"/d/a.pdf","displayName":"a","openedAt":1e300})");
    }
    void dropsOnlyTheBadEntries() {
        QFETCH(QByteArray, bad);
        const QByteArray first = R"({"path":"/d/first.pdf","displayName":"first","openedAt":5})";
        const QByteArray last = R"({"path":"/d/last.pdf","displayName":"last","openedAt":4})";
        int dropped = -1;
        // The bad entry appears twice, between and after the good ones. The count must be 2, and
        // first and last must keep their order.
        const auto list = RecentPDFDocument::decodeList("[" + first + "," + bad + "," + last + "," + bad + "]",
                                                        &dropped);
        QVERIFY(list.has_value());
        QCOMPARE(dropped, 2);
        QCOMPARE(*list, (QList<RecentPDFDocument>{{"/d/first.pdf", "first", at(5), std::nullopt},
                                                   {"/d/last.pdf", "last", at(4), std::nullopt}}));
    }

    void roundTripsThroughThePreferenceSuite() {
        TestEnvironment env;
        const QString key = QStringLiteral("feature.folvix-pdf.recent-documents-v1");
        auto suite = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        QList<RecentPDFDocument> list;
        for (int i = 0; i < 10; ++i)
            list = RecentPDFPolicy::updating(list, QUrl::fromLocalFile(QStringLiteral("/d/%1.pdf").arg(i)),
                                             QByteArray::number(i), QDateTime::currentDateTimeUtc(), 10);
        // encodeList is dereferenced because every time here is valid.
        suite->setData(key, *RecentPDFDocument::encodeList(list));
        // sync writes the list out before a second suite on the same name reads it back.
        suite->sync();
        auto reopened = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        QCOMPARE(RecentPDFDocument::decodeList(*reopened->data(key)), list);
    }

    // --- reopening an entry ------------------------------------------------------------
    void reopensThroughTheBookmarkOrThePath() {
        TestEnvironment env;
        FileAccess access;
        const QString original = env.filePath("plan.pdf");
        QFile file(original);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty file is created so there is something at the path to bookmark; the check after
        // bookmarkData confirms one was made.
        file.close();
        const auto bookmark = access.bookmarkData(QUrl::fromLocalFile(original));
        QVERIFY(bookmark.has_value());
        const RecentPDFDocument withBookmark{original, "plan", at(1), bookmark};
        const RecentPDFDocument withoutBookmark{original, "plan", at(1), std::nullopt};
        // These bytes are not a bookmark, to show that an unresolvable bookmark falls back to the
        // path.
        const RecentPDFDocument garbageBookmark{original, "plan", at(1), QByteArray("garbage")};

        // While the file is in place, the bookmark resolves to the same URL and is not stale.
        QCOMPARE(RecentPDFPolicy::resolveBookmark(*bookmark, access),
                 (PDFBookmarkResolution{QUrl::fromLocalFile(original), false}));
        QCOMPARE(RecentPDFPolicy::entryLocation(withBookmark, access), QUrl::fromLocalFile(original));
        QCOMPARE(RecentPDFPolicy::entryLocation(withoutBookmark, access), QUrl::fromLocalFile(original));

        // Renamed: the bookmark finds it, stale; the path alone no longer does.
        QVERIFY(QFile::rename(original, env.filePath("plan-renamed.pdf")));
        // After the rename, the bookmark follows the file to plan-renamed.pdf and reports itself
        // stale.
        QCOMPARE(RecentPDFPolicy::resolveBookmark(*bookmark, access),
                 (PDFBookmarkResolution{QUrl::fromLocalFile(env.filePath("plan-renamed.pdf")), true}));
        QCOMPARE(RecentPDFPolicy::entryLocation(withBookmark, access),
                 QUrl::fromLocalFile(env.filePath("plan-renamed.pdf")));
        // Without a usable bookmark the stored path is returned, even though nothing is there any
        // more.
        QCOMPARE(RecentPDFPolicy::entryLocation(withoutBookmark, access), QUrl::fromLocalFile(original));
        QCOMPARE(RecentPDFPolicy::entryLocation(garbageBookmark, access), QUrl::fromLocalFile(original));

        // Gone: resolution fails and the path is used.
        QVERIFY(QFile::remove(env.filePath("plan-renamed.pdf")));
        // With the file removed, resolution yields nothing and entryLocation returns the stored
        // path.
        QCOMPARE(RecentPDFPolicy::resolveBookmark(*bookmark, access), std::nullopt);
        QCOMPARE(RecentPDFPolicy::entryLocation(withBookmark, access), QUrl::fromLocalFile(original));
    }
};

QTEST_GUILESS_MAIN(TestRecentDocuments)
#include "tst_recent_documents.moc"
