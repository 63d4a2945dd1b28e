// The document shown and the search scan read the file that was opened,
// whatever happens to its path: real files renamed, deleted and rewritten
// under a loaded document.

#include "PdfFixtures.h"
#include "feature/viewer/PDFDocumentPreparation.h"
#include "feature/viewer/PDFSearchScan.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfFile.h"

#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>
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

// Makes the PDF at `path` exactly `bytes` long without writing the bytes: a
// comment whose body is a hole in the file (zeros, no disk space), then the
// file's own "startxref" pointer again, so the file still opens at once and
// without repair. False when the file is already larger.
bool padSparsely(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    file.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = file.read(1024);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    const QByteArray trailer = "\nstartxref\n" + tail.mid(at + 9).simplified().split(' ').value(0) + "\n%%EOF\n";
    if (size + 2 + trailer.size() > bytes)
        return false;
    file.seek(size);
    file.write("\n%");
    if (!file.resize(bytes - trailer.size()))
        return false;
    file.seek(bytes - trailer.size());
    file.write(trailer);
    return file.flush() && file.size() == bytes;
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
    void sizeLimitHoldsForTheFileRead();

private:
    PdfEngine m_engine; // outlives every document a test loads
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
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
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
    const PDFSearchScan scan = scanPDF(m_engine, document.duplicateFile(), QStringLiteral("first"), cancelled);
    QVERIFY(!scan.fileChanged);
    QCOMPARE(scan.hits.size(), 3);
}

void TestViewerFileIdentity::rewriteInPlaceIsNoticed() {
    const QString path = m_dir.filePath(QStringLiteral("inplace.pdf"));
    const QString other = m_dir.filePath(QStringLiteral("inplace-other.pdf"));
    QVERIFY(writeVersion(path, QStringLiteral("first")));
    QVERIFY(writeVersion(other, QStringLiteral("second"), 5));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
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
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    PdfFile duplicate = loaded.document->duplicateFile();
    QVERIFY(duplicate.isValid());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytesOf(other));
    file.close();

    std::atomic_bool cancelled{false};
    const PDFSearchScan scan = scanPDF(m_engine, std::move(duplicate), QStringLiteral("first"), cancelled);
    QVERIFY(scan.fileChanged);
    QVERIFY(scan.hits.isEmpty());
}

void TestViewerFileIdentity::notRegularFilesAreRefusedAtOnce() {
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!PdfFile::open(fifo).isValid()); // would block forever if opened for reading plainly
    QVERIFY(!PdfDocument::load(m_engine, fifo).ok());
    QVERIFY(!PdfFile::open(m_dir.path()).isValid());
    const QString loop = m_dir.filePath(QStringLiteral("loop.pdf"));
    QCOMPARE(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    QVERIFY(!PdfFile::open(loop).isValid());
    QVERIFY(!PdfFile::stampAtPath(loop));
    QVERIFY(PdfFile::somethingAtPath(loop));
    QVERIFY(!PdfFile::somethingAtPath(m_dir.filePath(QStringLiteral("none.pdf"))));
    QVERIFY(timer.elapsed() < 5000);
}

// The size limit is checked on the file the engine reads, not on whatever
// the path named a moment before: while another process swaps a small PDF
// and one over the limit at the path as fast as it can, no preparation
// returns a document read from the large one.
void TestViewerFileIdentity::sizeLimitHoldsForTheFileRead() {
    const QString small = m_dir.filePath(QStringLiteral("swap-small.pdf"));
    const QString large = m_dir.filePath(QStringLiteral("swap-large.pdf"));
    const QString path = m_dir.filePath(QStringLiteral("swap.pdf"));
    const QString staging = m_dir.filePath(QStringLiteral("swap.tmp"));
    QVERIFY(writeVersion(small, QStringLiteral("small"), 1));
    QVERIFY(writeVersion(large, QStringLiteral("large"), 1));
    QVERIFY(padSparsely(large, kPDFMaximumFileSize + 1));
    // The large file would open (quickly) if it were read.
    QCOMPARE(PdfDocument::load(m_engine, large).document->fileStamp().size, kPDFMaximumFileSize + 1);
    QVERIFY(QFile::copy(small, path));

    std::atomic_bool stop{false};
    std::thread swapper([&] {
        const QByteArray names[2] = {QFile::encodeName(large), QFile::encodeName(small)};
        const QByteArray target = QFile::encodeName(path);
        const QByteArray temporary = QFile::encodeName(staging);
        for (unsigned i = 0; !stop.load(); ++i) {
            ::unlink(temporary.constData());
            if (::link(names[i % 2].constData(), temporary.constData()) == 0)
                ::rename(temporary.constData(), target.constData());
        }
    });
    const QUrl location = QUrl::fromLocalFile(path);
    std::atomic_bool cancelled{false};
    int opened = 0;
    int tooLarge = 0;
    int readLarge = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        const PDFOpenOutcome outcome = preparePDFDocument(m_engine, location, cancelled);
        if (outcome.succeeded()) {
            ++opened;
            const PdfDocument& document = *outcome.prepared->document;
            const std::optional<PdfFileStamp> read = document.duplicateFile().stampNow();
            if (!read || read->size > kPDFMaximumFileSize || document.fileStamp().size > kPDFMaximumFileSize)
                ++readLarge;
        } else if (outcome.failure == QStringLiteral("PDF 超过 256 MB 安全上限。")) {
            ++tooLarge;
        }
    }
    stop = true;
    swapper.join();
    qInfo("%d opened, %d refused as too large, %d read from the large file", opened, tooLarge, readLarge);
    QVERIFY(opened > 0);
    QVERIFY(tooLarge > 0);
    QCOMPARE(readLarge, 0);
}

QTEST_MAIN(TestViewerFileIdentity)
#include "tst_viewer_file_identity.moc"
