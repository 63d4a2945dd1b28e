/*
 * Tests of XbelRecentFilesRegistry, which adds a noted local document to a shared XBEL list of
 * recent files, and of the recording double of the same interface. Each test points a registry at
 * a list file inside a fresh TestEnvironment, calls noteRecentDocument(), then checks the result
 * through readXbel(), a small reader that maps each bookmark's decoded local path to its title,
 * MIME type and use count per application. The cases cover where the list lives, a new list's
 * private mode, one entry counted per reopening, notes queued on a worker thread behind a held
 * lock, entries and modes of other applications kept, unreadable or empty lists, symbolic links,
 * lock timeouts and locations that are not local files.
 */
#include "RecordingRecentFilesRegistry.h"
#include "TestEnvironment.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/WorkerThreads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// What readXbel() collects for one bookmark; countByApplication maps each application element's
// name attribute to its count attribute.
struct Bookmark {
    QString title;
    QString mimeType;
    QMap<QString, int> countByApplication;
};

// The bookmarks of an XBEL file by local path (hrefs decoded), or nothing when
// the file is not well-formed XBEL.
std::optional<QMap<QString, Bookmark>> readXbel(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    QMap<QString, Bookmark> bookmarks;
    // Path of the most recent bookmark start; title, MIME type and application elements are
    // attached to it, and none are recorded before the first bookmark.
    QString current;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // name() is the local name, so the prefixed elements "mime:mime-type" and
        // "bookmark:application" in the sample list match "mime-type" and "application" here.
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        if (name == u"xbel") {
            sawRoot = true;
        } else if (name == u"bookmark" && attributes.hasAttribute("href")) {
            // The href is percent-decoded into a local path, so a document noted as "/图纸/总图 #1
            // 100%.pdf" is keyed by exactly that string.
            current = QUrl::fromEncoded(attributes.value("href").toUtf8()).toLocalFile();
            bookmarks.insert(current, Bookmark{});
        } else if (name == u"title" && !current.isEmpty()) {
            bookmarks[current].title = xml.readElementText();
        } else if (name == u"mime-type" && !current.isEmpty()) {
            bookmarks[current].mimeType = attributes.value("type").toString();
        } else if (name == u"application" && !current.isEmpty()) {
            // A missing or non-numeric count attribute reads as 0.
            bookmarks[current].countByApplication.insert(attributes.value("name").toString(),
                                                         attributes.value("count").toInt());
        }
    }
    // hasError() rejects bytes that are not XML and a document cut off before its end; sawRoot
    // rejects well-formed XML of another kind, as in the "other XML" row.
    if (xml.hasError() || !sawRoot)
        return std::nullopt;
    return bookmarks;
}

// Gives empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open is recorded as a test failure, and QVERIFY returns from this helper only, not
    // from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A list written by another application.
const QByteArray kOtherApplicationsList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2024-01-02T03:04:05Z\" "
    "modified=\"2024-01-02T03:04:05Z\" visited=\"2024-01-02T03:04:05Z\">\n"
    "    <title>Notes</title>\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2024-01-02T03:04:05Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

} // namespace

class TestRecentFilesRegistry : public QObject {
    Q_OBJECT
private slots:
    void livesUnderXdgDataHome() {
        TestEnvironment env;
        // Both the static default and a default-constructed registry resolve into the
        // environment's data directory.
        QCOMPARE(XbelRecentFilesRegistry::defaultFilePath(), env.filePath("data/recently-used.xbel"));
        QCOMPARE(XbelRecentFilesRegistry().filePath(), env.filePath("data/recently-used.xbel"));
    }

    void createsAPrivateListWithTheDocument() {
        TestEnvironment env;
        const QString list = env.filePath("data/new-folder/recently-used.xbel");
        XbelRecentFilesRegistry registry(list);
        // Non-ASCII letters, a space, '#' and '%' must survive percent-encoding in the href and
        // decoding in readXbel().
        const QString document = QStringLiteral("/图纸/总图 #1 100%.pdf");
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile(document)));

        const auto bookmarks = readXbel(list);
        QVERIFY(bookmarks.has_value());
        QCOMPARE(bookmarks->keys(), QStringList{document});
        QCOMPARE(bookmarks->value(document).mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(bookmarks->value(document).countByApplication, (QMap<QString, int>{{"folvix-pdf", 1}}));
        // None of the group or other read and write bits may be set on a list the registry
        // creates.
        QCOMPARE(QFile::permissions(list) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void reopeningCountsOnOneEntry() {
        TestEnvironment env;
        XbelRecentFilesRegistry registry(env.filePath("data/recently-used.xbel"));
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/a.pdf")));
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/b.pdf")));
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/a.pdf")));
        const auto bookmarks = readXbel(registry.filePath());
        QVERIFY(bookmarks.has_value());
        // Three notes of two paths give two bookmarks: a.pdf counted twice, b.pdf once.
        QCOMPARE(bookmarks->size(), 2);
        QCOMPARE(bookmarks->value("/d/a.pdf").countByApplication.value("folvix-pdf"), 2);
        QCOMPARE(bookmarks->value("/d/b.pdf").countByApplication.value("folvix-pdf"), 1);
    }

    // With a background thread the caller never waits for the lock, the parse
    // or the write; the notes are written there, in the order they were made.
    void notesOnABackgroundThreadReturnAtOnceAndKeepTheirOrder() {
        TestEnvironment env;
        const QString list = env.filePath("data/recently-used.xbel");
        // The folder must exist before the lock file beside the list can be taken below.
        QVERIFY(QDir().mkpath(env.filePath("data")));
        const auto background = WorkerThreads::start(1, nullptr);
        // The second argument is 20000 here against 50 in givesUpWhileAnotherWriterHoldsTheLock,
        // where the held lock makes a note fail.
        XbelRecentFilesRegistry registry(list, 20000, background);
        // Holding the list's ".lock" file keeps the registry from writing until unlock() further
        // down.
        QLockFile held(list + QStringLiteral(".lock")); // another instance is writing
        QVERIFY(held.tryLock(0));
        QElapsedTimer calls;
        calls.start();
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/a.pdf")));
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/b.pdf")));
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/a.pdf")));
        // The three calls must together return within 200 ms although none of them can write yet.
        QVERIFY2(calls.elapsed() < 200, qPrintable(QString::number(calls.elapsed())));
        QVERIFY(background->isBusy());
        // With the lock still held, the notes are queued and no list has been written.
        QVERIFY(!QFile::exists(list));
        held.unlock();
        // Waits up to 30 s for the queued notes to be written once the lock is free.
        QTRY_VERIFY_WITH_TIMEOUT(!background->isBusy(), 30000);
        const auto bookmarks = readXbel(list);
        QVERIFY(bookmarks.has_value());
        QCOMPARE(bookmarks->size(), 2);
        QCOMPARE(bookmarks->value("/d/a.pdf").countByApplication.value("folvix-pdf"), 2);
        QCOMPARE(bookmarks->value("/d/b.pdf").countByApplication.value("folvix-pdf"), 1);
        // The worker is stopped and joined within the test, while the registry and the list it
        // writes still exist.
        background->stop(WorkerThreads::Pending::Run);
        QVERIFY(background->join(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    }

    void keepsTheEntriesOfOtherApplications() {
        TestEnvironment env;
        const QString list = env.filePath("data/recently-used.xbel");
        writeAll(list, kOtherApplicationsList);
        // Group and other read bits differ from the private mode of a new list, so the check after
        // writing shows an existing file's mode is kept.
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                 QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(list, permissions));
        XbelRecentFilesRegistry registry(list);
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
        const auto bookmarks = readXbel(list);
        QVERIFY(bookmarks.has_value());
        QCOMPARE(bookmarks->size(), 2);
        const Bookmark other = bookmarks->value("/home/u/notes.txt");
        QCOMPARE(QFile::permissions(list), permissions);
        QCOMPARE(other.title, QStringLiteral("Notes"));
        QCOMPARE(other.mimeType, QStringLiteral("text/plain"));
        QCOMPARE(other.countByApplication, (QMap<QString, int>{{"gedit", 3}}));
    }

    void neverRewritesAListItCannotRead_data() {
        QTest::addColumn<QByteArray>("content");
        // Three unreadable lists: bytes that are not XML, the sample list cut in half, and
        // well-formed XML without an xbel root.
        QTest::newRow("garbage") << QByteArray("\x00\xff<xbel", 7);
        QTest::newRow("truncated list") << kOtherApplicationsList.left(kOtherApplicationsList.size() / 2);
        QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
    }
    void neverRewritesAListItCannotRead() {
        QFETCH(QByteArray, content);
        TestEnvironment env;
        const QString list = env.filePath("data/recently-used.xbel");
        writeAll(list, content);
        XbelRecentFilesRegistry registry(list);
        QVERIFY(!registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
        // The note fails and the file keeps its exact bytes.
        QCOMPARE(readAll(list), content);
    }

    void treatsAnEmptyFileAsNoList() {
        TestEnvironment env;
        const QString list = env.filePath("data/recently-used.xbel");
        writeAll(list, QByteArray());
        XbelRecentFilesRegistry registry(list);
        // An empty file counts as no list: the note succeeds and writes a list holding only this
        // document.
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
        QCOMPARE(readXbel(list)->keys(), QStringList{"/d/plan.pdf"});
    }

    void writesThroughASymbolicLink() {
        TestEnvironment env;
        QVERIFY(QDir(env.path()).mkpath("dotfiles"));
        const QString target = env.filePath("dotfiles/recently-used.xbel");
        writeAll(target, kOtherApplicationsList);
        const QString list = env.filePath("data/recently-used.xbel");
        // The list path is a link to the target; after the note the link is still a link and the
        // target holds both entries.
        QVERIFY(QFile::link(target, list));
        XbelRecentFilesRegistry registry(list);
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
        QVERIFY(QFileInfo(list).isSymLink());
        QCOMPARE(readXbel(target)->size(), 2);
    }

    void givesUpWhileAnotherWriterHoldsTheLock() {
        TestEnvironment env;
        const QString list = env.filePath("data/recently-used.xbel");
        writeAll(list, kOtherApplicationsList);
        QLockFile other(list + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        XbelRecentFilesRegistry registry(list, 50);
        // With the lock held and a 50 ms second argument, the note fails and leaves the file
        // untouched; once unlocked, the same registry succeeds.
        QVERIFY(!registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
        QCOMPARE(readAll(list), kOtherApplicationsList);
        other.unlock();
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/plan.pdf")));
    }

    void ignoresOtherLocations() {
        TestEnvironment env;
        XbelRecentFilesRegistry registry(env.filePath("data/recently-used.xbel"));
        // A remote URL and an empty URL are both refused, and no list file is created.
        QVERIFY(!registry.noteRecentDocument(QUrl(QStringLiteral("https://example.com/a.pdf"))));
        QVERIFY(!registry.noteRecentDocument(QUrl()));
        QVERIFY(!QFile::exists(registry.filePath()));
    }

    void recordingDoubleKeepsTheLocations() {
        RecordingRecentFilesRegistry recording;
        // Called through the base interface, the double records each noted URL and reports
        // success.
        RecentFilesRegistry& registry = recording;
        QVERIFY(registry.noteRecentDocument(QUrl::fromLocalFile("/d/a.pdf")));
        QCOMPARE(recording.notedLocations(), QList<QUrl>{QUrl::fromLocalFile("/d/a.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestRecentFilesRegistry)
#include "tst_recent_files_registry.moc"
