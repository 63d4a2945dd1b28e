#include "DrawingFixtures.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfDocument.h"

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

QTEST_GUILESS_MAIN(TstPdfLinks)
#include "tst_pdf_links.moc"
