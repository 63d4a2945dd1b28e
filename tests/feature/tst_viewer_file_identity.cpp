// The document shown and the search scan read the file that was opened,
// whatever happens to its path: real files renamed, deleted and rewritten
// under a loaded document.

#include "PdfFixtures.h"
#include "feature/viewer/PDFSearchScan.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFile.h"

#include <QtTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeVersion(const QString& path, const QString& word, int count = 3) {
    return PdfFixtures::writeTextPages(path, count, PdfFixtures::kLetter,
                                       [word](int i) { return QStringLiteral("%1 %2").arg(word).arg(i + 1); });
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestViewerFileIdentity : public QObject {
    Q_OBJECT
private slots:
    void pathChangesDoNotReachAnOpenDocument_data();
    void pathChangesDoNotReachAnOpenDocument();
    void rewriteInPlaceIsNoticed();
    void aScanRefusesARewrittenFile();
    void notRegularFilesAreRefusedAtOnce();

private:
    QTemporaryDir m_dir;
};

void TestViewerFileIdentity::pathChangesDoNotReachAnOpenDocument_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed over") << "over";
    QTest::newRow("renamed away") << "away";
    QTest::newRow("deleted") << "deleted";
}

void TestViewerFileIdentity::pathChangesDoNotReachAnOpenDocument() {
    QFETCH(QString, change);
    const QString path = m_dir.filePath(change + QStringLiteral(".pdf"));
    const QString other = m_dir.filePath(change + QStringLiteral("-other.pdf"));
    QVERIFY(writeVersion(path, QStringLiteral("first")));
    QVERIFY(writeVersion(other, QStringLiteral("second"), 5));
    const PdfLoadResult loaded = PdfDocument::load(path);
    QVERIFY(loaded.ok());
    const PdfDocument& document = *loaded.document;
    const PdfFileStamp stamp = document.fileStamp();
    QVERIFY(stamp.isRegularFile);
    QCOMPARE(stamp.size, QFileInfo(path).size());

    if (change == QLatin1String("over"))
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    else if (change == QLatin1String("away"))
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    else
        QVERIFY(QFile::remove(path));

    // Nothing was read of the pages before the change: all of it comes now.
    QCOMPARE(document.page(2)->text().trimmed(), QStringLiteral("first 3"));
    QVERIFY(!document.buildDisplayList(1).isNull());
    QVERIFY(!document.fileChangedOnDisk());

    // A scan on a duplicate of the descriptor reads the same file.
    std::atomic_bool cancelled{false};
    const PDFSearchScan scan = scanPDF(document.duplicateFile(), QStringLiteral("first"), cancelled);
    QVERIFY(!scan.fileChanged);
    QCOMPARE(scan.hits.size(), 3);
}

void TestViewerFileIdentity::rewriteInPlaceIsNoticed() {
    const QString path = m_dir.filePath(QStringLiteral("inplace.pdf"));
    const QString other = m_dir.filePath(QStringLiteral("inplace-other.pdf"));
    QVERIFY(writeVersion(path, QStringLiteral("first")));
    QVERIFY(writeVersion(other, QStringLiteral("second"), 5));
    const PdfLoadResult loaded = PdfDocument::load(path);
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.document->fileChangedOnDisk());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytesOf(other));
    file.close();
    QVERIFY(loaded.document->fileChangedOnDisk());
    const std::optional<PdfFileStamp> now = PdfFile::stampAtPath(path);
    QVERIFY(now);
    QCOMPARE(now->inode, loaded.document->fileStamp().inode);
    QVERIFY(*now != loaded.document->fileStamp());
}

void TestViewerFileIdentity::aScanRefusesARewrittenFile() {
    const QString path = m_dir.filePath(QStringLiteral("scan.pdf"));
    const QString other = m_dir.filePath(QStringLiteral("scan-other.pdf"));
    QVERIFY(writeVersion(path, QStringLiteral("first")));
    QVERIFY(writeVersion(other, QStringLiteral("first second"), 5));
    const PdfLoadResult loaded = PdfDocument::load(path);
    QVERIFY(loaded.ok());
    PdfFile duplicate = loaded.document->duplicateFile();
    QVERIFY(duplicate.isValid());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytesOf(other));
    file.close();

    std::atomic_bool cancelled{false};
    const PDFSearchScan scan = scanPDF(std::move(duplicate), QStringLiteral("first"), cancelled);
    QVERIFY(scan.fileChanged);
    QVERIFY(scan.hits.isEmpty());
}

void TestViewerFileIdentity::notRegularFilesAreRefusedAtOnce() {
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!PdfFile::open(fifo).isValid()); // would block forever if opened for reading plainly
    QVERIFY(!PdfDocument::load(fifo).ok());
    QVERIFY(!PdfFile::open(m_dir.path()).isValid());
    const QString loop = m_dir.filePath(QStringLiteral("loop.pdf"));
    QCOMPARE(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    QVERIFY(!PdfFile::open(loop).isValid());
    QVERIFY(!PdfFile::stampAtPath(loop));
    QVERIFY(PdfFile::somethingAtPath(loop));
    QVERIFY(!PdfFile::somethingAtPath(m_dir.filePath(QStringLiteral("none.pdf"))));
    QVERIFY(timer.elapsed() < 5000);
}

QTEST_MAIN(TestViewerFileIdentity)
#include "tst_viewer_file_identity.moc"
