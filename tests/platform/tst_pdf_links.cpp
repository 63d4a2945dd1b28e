#include "DrawingFixtures.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace DrawingFixtures;

namespace {

// The link whose rectangle is `rect` (within a point), or none.
std::optional<PdfLink> linkWithRect(const QList<PdfLink>& links, const QRectF& rect) {
    for (const PdfLink& link : links) {
        if (std::abs(link.rect.left() - rect.left()) < 1 && std::abs(link.rect.top() - rect.top()) < 1 &&
            std::abs(link.rect.width() - rect.width()) < 1 && std::abs(link.rect.height() - rect.height()) < 1)
            return link;
    }
    return std::nullopt;
}

// The process's peak resident memory, in bytes (0 when unknown).
qint64 peakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Starts the peak over from what is resident now; false when the system does not let it.
bool resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 addressBytes(const QList<PdfLink>& links) {
    qint64 bytes = 0;
    for (const PdfLink& link : links)
        bytes += link.uri.toUtf8().size();
    return bytes;
}

} // namespace

class TstPdfLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void targetsResolved_data();
    void targetsResolved();
    void neverFollowedKinds();
    void brokenDestinations();
    void absurdRectangleDropped();
    void pagesWithoutLinks();
    void addressBudgets_data();
    void addressBudgets();
    void sharedHugeAddressCostsNoMemory();

private:
    PdfEngine m_engine; // first member: outlives the document
    QTemporaryDir m_dir;
    std::shared_ptr<PdfDocument> m_document;
};

void TstPdfLinks::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("linked.pdf");
    QVERIFY(writeLinkedDrawing(path));
    m_document = PdfDocument::load(m_engine, path).document;
    QVERIFY(m_document);
}

void TstPdfLinks::targetsResolved_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("targetPage");
    QTest::addColumn<double>("targetY"); // page space; -1 = no point
    QTest::addColumn<QString>("uri");
    QTest::newRow("explicit destination") << 0 << int(PdfLink::Kind::Page) << 2 << 150.0 << QString();
    QTest::newRow("named destination") << 1 << int(PdfLink::Kind::Page) << 1 << 0.0 << QString();
    QTest::newRow("web address") << 2 << int(PdfLink::Kind::Web) << -1 << -1.0
                                 << QStringLiteral("https://example.com/drawing");
}

void TstPdfLinks::targetsResolved() {
    QFETCH(int, index);
    QFETCH(int, kind);
    QFETCH(int, targetPage);
    QFETCH(double, targetY);
    QFETCH(QString, uri);
    const QList<PdfLink> links = m_document->links(0);
    const std::optional<PdfLink> link = linkWithRect(links, linkRect(index));
    QVERIFY(link);
    QCOMPARE(int(link->kind), kind);
    QCOMPARE(link->targetPage, targetPage);
    if (targetY >= 0) {
        QVERIFY(link->targetPoint);
        QVERIFY2(std::abs(link->targetPoint->y() - targetY) < 1, qPrintable(QString::number(link->targetPoint->y())));
    }
    if (!uri.isEmpty())
        QCOMPARE(link->uri, uri);
}

void TstPdfLinks::neverFollowedKinds() {
    const QList<PdfLink> links = m_document->links(0);
    // A launch action is kept as a link that is never followed; a script is
    // either not a link at all or one of the same kind.
    const std::optional<PdfLink> launch = linkWithRect(links, linkRect(3));
    QVERIFY(launch);
    QCOMPARE(launch->kind, PdfLink::Kind::Blocked);
    if (const std::optional<PdfLink> script = linkWithRect(links, linkRect(4)))
        QVERIFY(script->kind == PdfLink::Kind::Blocked || script->kind == PdfLink::Kind::Broken);
}

void TstPdfLinks::brokenDestinations() {
    const QList<PdfLink> links = m_document->links(0);
    // The engine drops links to an unknown name or a page beyond the end when
    // it reads them; whatever it keeps of them leads nowhere.
    for (int index : {5, 6}) {
        if (const std::optional<PdfLink> broken = linkWithRect(links, linkRect(index))) {
            QCOMPARE(broken->kind, PdfLink::Kind::Broken);
            QCOMPARE(broken->targetPage, -1);
        }
    }
}

void TstPdfLinks::absurdRectangleDropped() {
    const QList<PdfLink> links = m_document->links(0);
    const QRectF media = m_document->page(0)->boundsForBox(PdfDisplayBox::Media);
    for (const PdfLink& link : links) {
        QVERIFY(media.contains(link.rect));
        QVERIFY(link.rect.width() < media.width()); // nothing covers the whole sheet
    }
}

void TstPdfLinks::pagesWithoutLinks() {
    QCOMPARE(m_document->links(2).size(), 0);
    QCOMPARE(m_document->links(1).size(), 1);
    QCOMPARE(m_document->links(1).first().targetPage, 0);
    QCOMPARE(m_document->links(-1).size(), 0);
    QCOMPARE(m_document->links(3).size(), 0);
}

// A page's links are measured by the lengths of the file's own strings
// before the engine copies any: a longer address than 8 KiB is left out, and
// a page's links stop at 1 MiB of addresses.
void TstPdfLinks::addressBudgets_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("kept");
    QTest::newRow("8 KiB address") << 1 << PdfLink::kMaximumAddressBytes << 1;
    QTest::newRow("a byte more") << 1 << PdfLink::kMaximumAddressBytes + 1 << 0;
    QTest::newRow("many short addresses") << 1000 << 100 << 1000;
    // 8,000-byte addresses: only the first ones within the page's budget.
    QTest::newRow("more than a page's budget") << 200 << 8000 << -1;
}

void TstPdfLinks::addressBudgets() {
    QFETCH(int, count);
    QFETCH(int, bytes);
    QFETCH(int, kept);
    const QString path = m_dir.filePath(QStringLiteral("budget-%1-%2.pdf").arg(count).arg(bytes));
    QVERIFY(writeLongAddressLinks(path, count, bytes, false));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    const QList<PdfLink> links = loaded.document->links(0);
    if (kept >= 0) {
        QCOMPARE(links.size(), kept);
    } else {
        QVERIFY2(links.size() > 100 && links.size() < count, qPrintable(QString::number(links.size())));
        QVERIFY(addressBytes(links) <= PdfLink::kMaximumPageAddressBytes);
        // The first ones in the file's order are the ones kept.
        for (int i = 0; i < links.size(); ++i)
            QVERIFY(links[i].uri.startsWith(QStringLiteral("https://example.com/%1a").arg(i)));
    }
    for (const PdfLink& link : links)
        QCOMPARE(link.kind, PdfLink::Kind::Web);
    // Drawing the page (the engine reads the links again) stays within it too.
    QVERIFY(!loaded.document->buildDisplayList(0).isNull());
    QCOMPARE(loaded.document->links(0).size(), links.size());
}

// 500 links sharing one 1 MiB address: the file holds the address once, and
// reading the page's links or drawing the page must not copy it per link
// (that once took 2 GB).
void TstPdfLinks::sharedHugeAddressCostsNoMemory() {
    const QString path = m_dir.filePath(QStringLiteral("shared-huge.pdf"));
    QVERIFY(writeLongAddressLinks(path, 500, 1 << 20, true));
    QVERIFY(QFileInfo(path).size() < 2 * (1 << 20));
    if (!resetPeakResident())
        QSKIP("the peak of resident memory cannot be reset here");
    const qint64 before = peakResident();
    QVERIFY(before > 0);
    {
        const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.document->links(0).size(), 0);
        QVERIFY(!loaded.document->buildDisplayList(0).isNull());
        QVERIFY(!loaded.document->page(0)->text().isNull());
        QCOMPARE(loaded.document->links(0).size(), 0);
    }
    const qint64 grown = peakResident() - before;
    qInfo("the peak grew by %lld KiB", grown >> 10);
    QVERIFY2(grown < 64 * (1 << 20), qPrintable(QStringLiteral("the peak grew by %1 MiB").arg(grown >> 20)));
}

QTEST_GUILESS_MAIN(TstPdfLinks)
#include "tst_pdf_links.moc"
