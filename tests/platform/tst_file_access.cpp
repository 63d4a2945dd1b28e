/*
 * Tests FileAccess on local file URLs. It covers purely lexical path standardization, splitting a
 * name from its extension, existence and resource values, and counting of security-scoped accesses
 * keyed by the standardized URL. Most tests cover bookmark data: a header line followed by a JSON
 * object holding path, device and inode as decimal strings, plus size and nanosecond modification
 * time in the newer format. Resolution tries the recorded path first, then searches the same
 * folder for the inode, accepting a match only when size and time agree. The helpers write files,
 * read their stat, set modification times and hand-craft bookmark bytes to stage inode reuse or
 * the first format.
 */
#include "TestEnvironment.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// A failed open records a test failure but returns only from this helper, so the calling test goes
// on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The result of stat is not checked: on failure the caller gets the zero-initialised structure.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Bookmark bytes written by hand: the record of `recordedPath` that names the
// device and inode of `identity` (so an inode reused by another file can be
// staged), with size and time of `stamp` when given (else the first format).
QByteArray handMadeBookmark(const QString& recordedPath, const struct stat& identity,
                            const std::optional<struct stat>& stamp) {
    // Device and inode are written as quoted decimal strings. A bare JSON number for the device is
    // rejected, as a row of the malformed-bytes test shows.
    QByteArray json = "{\"path\":\"" + recordedPath.toUtf8() + "\",\"device\":\"" +
                      QByteArray::number(quint64(identity.st_dev)) + "\",\"inode\":\"" +
                      QByteArray::number(quint64(identity.st_ino)) + "\"";
    if (stamp) {
        // The modification time is in nanoseconds: 1700000000 s with 0 ns gives
        // 1700000000000000000.
        json += ",\"size\":\"" + QByteArray::number(qint64(stamp->st_size)) + "\",\"mtime\":\"" +
                QByteArray::number(qint64(stamp->st_mtim.tv_sec) * 1000000000LL + stamp->st_mtim.tv_nsec) +
                "\"";
    }
    // The header line comes before the JSON object, whose closing brace is added here after the
    // optional fields.
    return "folvix-bookmark-1\n" + json + "}";
}

void setModificationTime(const QString& path, qint64 seconds) {
    // Both access and modification time are set to whole seconds, so recorded and staged times are
    // known exactly.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}
} // namespace

class TestFileAccess : public QObject {
    Q_OBJECT
private slots:
    void standardizesFileLocations_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent segment") << "/a/b/../c/Plan.pdf"
                                        << "/a/c/Plan.pdf";
        QTest::newRow("dot and double slash") << "/a/./b//c.pdf"
                                              << "/a/b/c.pdf";
        // Standardization is lexical. `..` above the root is dropped, and a relative path is
        // resolved against the current folder.
        QTest::newRow("above the root") << "/../../x.pdf"
                                        << "/x.pdf";
        QTest::newRow("trailing slash") << "/a/b/"
                                        << "/a/b";
        QTest::newRow("already clean, CJK and spaces") << "/图纸/总图 A0.pdf"
                                                       << "/图纸/总图 A0.pdf";
        QTest::newRow("hash and percent") << "/a/#1 100%.pdf"
                                          << "/a/#1 100%.pdf";
        QTest::newRow("relative against current folder")
            << "rel/../x.pdf" << QDir::currentPath() + QStringLiteral("/x.pdf");
    }
    void standardizesFileLocations() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QUrl standardized = FileAccess::standardized(QUrl::fromLocalFile(input));
        QVERIFY(FileAccess::isFileLocation(standardized));
        QCOMPARE(FileAccess::path(standardized), expected);
        QCOMPARE(FileAccess::standardizedPath(input), expected);
        // Standardizing twice changes nothing.
        QCOMPARE(FileAccess::standardized(standardized), standardized);
    }

    void keepsSymbolicLinks() {
        TestEnvironment env;
        writeFile(env.filePath("target.pdf"), "x");
        QVERIFY(QFile::link(env.filePath("target.pdf"), env.filePath("link.pdf")));
        // `sub` does not exist, and `./sub/..` is still removed. The result names the link itself,
        // not its target.
        const QUrl link = QUrl::fromLocalFile(env.path() + QStringLiteral("/./sub/../link.pdf"));
        QCOMPARE(FileAccess::path(FileAccess::standardized(link)), env.filePath("link.pdf"));
    }

    void leavesOtherLocationsAlone() {
        // Only file locations are standardized. A web URL keeps its `..`, yet its extension is
        // still read from its path.
        const QUrl web(QStringLiteral("https://example.com/a/../b.pdf"));
        QVERIFY(!FileAccess::isFileLocation(web));
        QCOMPARE(FileAccess::standardized(web), web);
        QCOMPARE(FileAccess::pathExtension(web), QStringLiteral("pdf"));
        QVERIFY(!FileAccess::isFileLocation(QUrl()));
    }

    void splitsNameAndExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << "/x/Plan.pdf"
                             << "pdf"
                             << "Plan";
        QTest::newRow("upper case kept") << "/x/Plan.PDF"
                                         << "PDF"
                                         << "Plan";
        QTest::newRow("last dot only") << "/x/a.tar.gz"
                                       << "gz"
                                       << "a.tar";
        // Only the text after the last dot of the last component is an extension. A leading dot
        // alone, or a trailing dot, leaves the extension empty and the whole component as the
        // name.
        QTest::newRow("hidden file") << "/x/.pdf"
                                     << ""
                                     << ".pdf";
        QTest::newRow("no extension") << "/x/noext"
                                      << ""
                                      << "noext";
        QTest::newRow("trailing dot") << "/x/name."
                                      << ""
                                      << "name.";
        QTest::newRow("dot in folder only") << "/x.d/file"
                                            << ""
                                            << "file";
        QTest::newRow("CJK") << "/图纸/总图.pdf"
                             << "pdf"
                             << "总图";
    }
    void splitsNameAndExtension() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        const QUrl url = QUrl::fromLocalFile(path);
        QCOMPARE(FileAccess::pathExtension(url), extension);
        QCOMPARE(FileAccess::lastPathComponentWithoutExtension(url), name);
    }

    void reportsExistenceAndResourceValues() {
        TestEnvironment env;
        writeFile(env.filePath("doc.pdf"), QByteArray(1234, 'a'));
        QVERIFY(QDir(env.path()).mkdir("folder"));
        QVERIFY(QFile::link(env.filePath("doc.pdf"), env.filePath("link.pdf")));
        QVERIFY(QFile::link(env.filePath("gone.pdf"), env.filePath("dangling.pdf")));

        QVERIFY(FileAccess::fileExists(env.filePath("doc.pdf")));
        QVERIFY(FileAccess::fileExists(env.filePath("folder")));
        QVERIFY(!FileAccess::fileExists(env.filePath("missing.pdf")));
        // Existence follows symbolic links, so a link whose target is gone counts as missing.
        // Folders count as existing and an empty path does not.
        QVERIFY(!FileAccess::fileExists(env.filePath("dangling.pdf")));
        QVERIFY(!FileAccess::fileExists(QString()));

        const auto file = FileAccess::resourceValues(QUrl::fromLocalFile(env.filePath("doc.pdf")));
        QCOMPARE(file, (FileResourceValues{true, 1234}));
        const auto link = FileAccess::resourceValues(QUrl::fromLocalFile(env.filePath("link.pdf")));
        // The link reports its target's values, a regular file of 1234 bytes. The folder reports
        // false with no size.
        QCOMPARE(link, (FileResourceValues{true, 1234}));
        const auto folder = FileAccess::resourceValues(QUrl::fromLocalFile(env.filePath("folder")));
        QCOMPARE(folder, (FileResourceValues{false, std::nullopt}));

        QString error;
        // A missing file yields nothing and fills the error text; a non-file URL yields nothing.
        QCOMPARE(FileAccess::resourceValues(QUrl::fromLocalFile(env.filePath("missing.pdf")), &error),
                 std::nullopt);
        QVERIFY(!error.isEmpty());
        QCOMPARE(FileAccess::resourceValues(QUrl(QStringLiteral("https://example.com/a.pdf"))), std::nullopt);
    }

    void balancesSecurityScopedAccess() {
        FileAccess access;
        const QUrl a = QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"));
        const QUrl aAgain = QUrl::fromLocalFile(QStringLiteral("/tmp/x/../a.pdf"));
        const QUrl b = QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"));

        QVERIFY(access.startAccessingSecurityScopedResource(a));
        // aAgain standardizes to a's URL, so both starts count under a: 2 open for a and 3 in all.
        // Neither file needs to exist.
        QVERIFY(access.startAccessingSecurityScopedResource(aAgain));
        QVERIFY(access.startAccessingSecurityScopedResource(b));
        QCOMPARE(access.openAccessCount(), 3);
        QCOMPARE(access.openAccessCount(a), 2);

        access.stopAccessingSecurityScopedResource(a);
        access.stopAccessingSecurityScopedResource(b);
        QCOMPARE(access.openAccessCount(a), 1);
        QCOMPARE(access.openAccessCount(b), 0);
        access.stopAccessingSecurityScopedResource(aAgain);
        QCOMPARE(access.openAccessCount(), 0);
        QCOMPARE(access.startedAccessCount(), 3);
        QCOMPARE(access.stoppedAccessCount(), 3);
        QCOMPARE(access.unbalancedStopCount(), 0);

        // A second stop of the same access is an imbalance, not a negative count.
        access.stopAccessingSecurityScopedResource(b);
        // The extra stop of b is tallied as unbalanced. The open and stopped counts stay as they
        // were.
        QCOMPARE(access.unbalancedStopCount(), 1);
        QCOMPARE(access.openAccessCount(), 0);
        QCOMPARE(access.stoppedAccessCount(), 3);

        const QUrl web(QStringLiteral("https://example.com/a.pdf"));
        // A start on a non-file URL fails and is not counted as started.
        QVERIFY(!access.startAccessingSecurityScopedResource(web));
        QCOMPARE(access.startedAccessCount(), 3);
    }

    void bookmarkResolvesToItsFile() {
        TestEnvironment env;
        writeFile(env.filePath("plan.pdf"), "x");
        FileAccess access;
        const auto data =
            access.bookmarkData(QUrl::fromLocalFile(env.path() + QStringLiteral("/./plan.pdf")));
        QVERIFY(data.has_value());
        const auto resolved = access.resolveBookmarkData(*data);
        // A bookmark taken through `./` resolves to the standardized path, not stale.
        QCOMPARE(resolved, (ResolvedFileBookmark{QUrl::fromLocalFile(env.filePath("plan.pdf")), false}));
    }

    void bookmarkFollowsARenameInItsFolder() {
        TestEnvironment env;
        writeFile(env.filePath("plan.pdf"), "x");
        FileAccess access;
        const auto data = access.bookmarkData(QUrl::fromLocalFile(env.filePath("plan.pdf")));
        QVERIFY(data.has_value());
        QVERIFY(QFile::rename(env.filePath("plan.pdf"), env.filePath("总图 v2.pdf")));
        // The original path is gone, so the folder search finds the renamed file by its inode and
        // marks the result stale.
        QCOMPARE(access.resolveBookmarkData(*data),
                 (ResolvedFileBookmark{QUrl::fromLocalFile(env.filePath("总图 v2.pdf")), true}));

        // The path comes first: a new file under the old name is what the name
        // means now (stale), whatever became of the original.
        writeFile(env.filePath("plan.pdf"), "new");
        // With a file at the old path again, the path wins over the inode match, and the result is
        // still stale.
        QCOMPARE(access.resolveBookmarkData(*data),
                 (ResolvedFileBookmark{QUrl::fromLocalFile(env.filePath("plan.pdf")), true}));
    }

    // The path first; an inode match in the folder counts only when size and
    // modification time match too (inode numbers are reused at once); a record
    // without size and time resolves by its path alone.
    void bookmarkResolution_data() {
        QTest::addColumn<QString>("scenario");
        // An empty expected name means resolution must yield nothing.
        QTest::addColumn<QString>("expected"); // file name, or empty: nothing
        QTest::addColumn<bool>("stale");
        QTest::newRow("unchanged at its path") << "unchanged" << "plan.pdf" << false;
        QTest::newRow("renamed in its folder") << "renamed" << "plan v2.pdf" << true;
        QTest::newRow("inode reused by a file of another size") << "reused-size" << "" << false;
        QTest::newRow("inode reused by a file of the same size") << "reused-time" << "" << false;
        QTest::newRow("first format, renamed: path only") << "old-renamed" << "" << false;
        QTest::newRow("first format at its path") << "old-at-path" << "plan.pdf" << false;
        QTest::newRow("save by rename keeps the original under another name")
            << "save-by-rename" << "plan.pdf" << true;
    }
    void bookmarkResolution() {
        QFETCH(QString, scenario);
        QFETCH(QString, expected);
        QFETCH(bool, stale);
        TestEnvironment env;
        const QString plan = env.filePath("plan.pdf");
        writeFile(plan, "original");
        // The time is fixed before the bookmark is taken, so the record holds 1700000000 s. The
        // stat taken next matches what was recorded.
        setModificationTime(plan, 1700000000);
        FileAccess access;
        QByteArray bookmark = *access.bookmarkData(QUrl::fromLocalFile(plan));
        const struct stat original = statOf(plan);
        if (scenario == "renamed") {
            QVERIFY(QFile::rename(plan, env.filePath("plan v2.pdf")));
        } else if (scenario == "reused-size" || scenario == "reused-time") {
            // The file is deleted and another one gets its inode number: staged
            // by a record that names the other file's inode with the original's
            // size and time.
            QVERIFY(QFile::remove(plan));
            const QString other = env.filePath("other.pdf");
            // "another document" differs from "original" in size. "original" matches the size, but
            // the time 1700000999 does not match, so both reused rows must fail.
            writeFile(other, scenario == "reused-size" ? "another document" : "original");
            setModificationTime(other, 1700000999);
            bookmark = handMadeBookmark(plan, statOf(other), original);
        } else if (scenario == "old-renamed") {
            // The first format carries no size or time, so after a rename there is nothing to
            // check an inode match against, and the folder is not searched.
            bookmark = handMadeBookmark(plan, original, std::nullopt);
            QVERIFY(QFile::rename(plan, env.filePath("plan v2.pdf")));
        } else if (scenario == "old-at-path") {
            bookmark = handMadeBookmark(plan, original, std::nullopt);
        } else if (scenario == "save-by-rename") {
            // The original survives under another name, but a new file now holds the path. The
            // path wins, with a different inode, so the result is stale.
            QVERIFY(QFile::rename(plan, env.filePath("plan.pdf~")));
            writeFile(plan, "new version");
        }
        // Only a record with size and time and nothing at its path is searched for.
        QCOMPARE(access.bookmarkNeedsFolderSearch(bookmark),
                 scenario == "renamed" || scenario.startsWith("reused"));
        const auto resolved = access.resolveBookmarkData(bookmark);
        if (expected.isEmpty()) {
            QCOMPARE(resolved, std::nullopt);
        } else {
            QCOMPARE(resolved, (ResolvedFileBookmark{QUrl::fromLocalFile(env.filePath(expected)), stale}));
        }
    }

    void bookmarkOfAReplacedFileResolvesStaleToItsPath() {
        TestEnvironment env;
        writeFile(env.filePath("plan.pdf"), "x");
        FileAccess access;
        const auto data = access.bookmarkData(QUrl::fromLocalFile(env.filePath("plan.pdf")));
        QVERIFY(data.has_value());
        // An editor's atomic save: a new file is renamed over the old one.
        writeFile(env.filePath("plan.pdf.tmp"), "y");
        // The rename is done with the system call so the new inode replaces the old entry at the
        // same path in one step.
        QVERIFY(::rename(QFile::encodeName(env.filePath("plan.pdf.tmp")).constData(),
                         QFile::encodeName(env.filePath("plan.pdf")).constData()) == 0);
        // The path still exists but now holds another inode, so it resolves to that path and is
        // marked stale.
        QCOMPARE(access.resolveBookmarkData(*data),
                 (ResolvedFileBookmark{QUrl::fromLocalFile(env.filePath("plan.pdf")), true}));
    }

    void bookmarkOfAVanishedFileFails() {
        TestEnvironment env;
        QVERIFY(QDir(env.path()).mkdir("elsewhere"));
        writeFile(env.filePath("plan.pdf"), "x");
        FileAccess access;
        const auto data = access.bookmarkData(QUrl::fromLocalFile(env.filePath("plan.pdf")));
        QVERIFY(data.has_value());
        // Moved out of its folder: not searched for.
        QVERIFY(QFile::rename(env.filePath("plan.pdf"), env.filePath("elsewhere/plan.pdf")));
        // Only the bookmark's own folder is searched, so a move into a subfolder is not found.
        // Removing the file changes nothing.
        QCOMPARE(access.resolveBookmarkData(*data), std::nullopt);
        QVERIFY(QFile::remove(env.filePath("elsewhere/plan.pdf")));
        QCOMPARE(access.resolveBookmarkData(*data), std::nullopt);
    }

    void noBookmarkWithoutAFile() {
        TestEnvironment env;
        FileAccess access;
        // No bookmark is made for a missing file or for a non-file URL.
        QCOMPARE(access.bookmarkData(QUrl::fromLocalFile(env.filePath("missing.pdf"))), std::nullopt);
        QCOMPARE(access.bookmarkData(QUrl(QStringLiteral("https://example.com/a.pdf"))), std::nullopt);
    }

    void malformedBookmarkBytesResolveToNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray header("folvix-bookmark-1\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x01garbage", 12);
        QTest::newRow("header only") << header;
        QTest::newRow("invalid JSON") << header + "{\"path\":";
        QTest::newRow("array") << header + "[1,2]";
        // Each row breaks one rule: the header, a JSON object, a present inode, string-typed
        // decimal non-negative numbers, or an absolute non-empty path.
        QTest::newRow("missing inode") << header + R"({"path":"/tmp","device":"1"})";
        QTest::newRow("numeric device") << header + R"({"path":"/tmp","device":1,"inode":"2"})";
        QTest::newRow("non-decimal inode") << header + R"({"path":"/tmp","device":"1","inode":"0x2"})";
        QTest::newRow("negative inode") << header + R"({"path":"/tmp","device":"1","inode":"-2"})";
        QTest::newRow("relative path") << header + R"({"path":"tmp","device":"1","inode":"2"})";
        QTest::newRow("empty path") << header + R"({"path":"","device":"1","inode":"2"})";
        QTest::newRow("other header") << QByteArray(R"({"path":"/tmp","device":"1","inode":"2"})");
        // Padding pushes the bytes past 70000, and they are rejected although the JSON itself
        // would parse.
        QTest::newRow("oversized") << header + QByteArray(70000, ' ') +
                                          R"({"path":"/","device":"1","inode":"2"})";
    }
    void malformedBookmarkBytesResolveToNothing() {
        QFETCH(QByteArray, bytes);
        FileAccess access;
        QCOMPARE(access.resolveBookmarkData(bytes), std::nullopt);
    }

    void truncatedBookmarkResolvesToNothing() {
        TestEnvironment env;
        writeFile(env.filePath("plan.pdf"), "x");
        FileAccess access;
        const QByteArray data = *access.bookmarkData(QUrl::fromLocalFile(env.filePath("plan.pdf")));
        // Every proper prefix of a valid bookmark resolves to nothing, from empty bytes through
        // the header alone to JSON cut off before its closing brace.
        for (qsizetype length = 0; length < data.size(); ++length)
            QCOMPARE(access.resolveBookmarkData(data.left(length)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_file_access.moc"
