/*
 * Helpers for PDF links. visible() writes hidden characters as [U+XXXX] so an address can be shown
 * as it really is. openable() lets only http, https and mailto through and cuts a mailto query
 * down to to, cc, subject and body. coversMostOfPage() tells whether a link rectangle covers more
 * than half a page.
 */
#include "feature/viewer/PDFLinkAddress.h"

#include <QStringList>

namespace PDFLinkAddress {

namespace {

bool isHidden(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString written(char32_t c) {
    // Uppercase hex padded to at least four digits: U+7 becomes [U+0007], and longer code points
    // keep all their digits.
    return QStringLiteral("[U+%1]").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// The mailto fields that may reach the mail client (RFC 6068 names; any case).
bool isKeptMailField(const QString& name) {
    const QString lower = name.toLower();
    return lower == QLatin1String("to") || lower == QLatin1String("cc") || lower == QLatin1String("subject") ||
           lower == QLatin1String("body");
}

} // namespace

QString visible(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        // A valid surrogate pair is judged as one code point. A lone surrogate stays one unit and,
        // being Other_Surrogate, is written out.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        if (isHidden(c))
            out += written(c);
        else
            out += text.mid(i, units);
        i += units - 1;
    }
    return out;
}

std::optional<QUrl> openable(const QString& uri) {
    QUrl url(uri.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return std::nullopt;
    if (scheme == QLatin1String("mailto") && url.hasQuery()) {
        QStringList kept;
        const QString query = url.query(QUrl::FullyEncoded);
        for (const QString& field : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            // Only the name is decoded for the comparison, while the kept field stays encoded, so
            // an encoded & or = inside a value never splits a field. For example,
            // subject=Hi&attach=x keeps only subject=Hi.
            const QString name = QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 0, 0).toLatin1());
            if (isKeptMailField(name))
                kept << field;
        }
        if (kept.isEmpty())
            url.setQuery(QString());
        else
            url.setQuery(kept.join(QLatin1Char('&')));
        if (!url.isValid())
            return std::nullopt;
    }
    return url;
}

bool coversMostOfPage(const QRectF& link, const QRectF& page) {
    const QRectF covered = link.normalized().intersected(page);
    if (covered.isEmpty() || page.isEmpty())
        return false;
    // The link must cover strictly more than half the page area. On a 600 × 800 page (480000), a
    // 500 × 500 link (250000) counts, but a link covering exactly 240000 does not.
    return covered.width() * covered.height() > 0.5 * page.width() * page.height();
}

} // namespace PDFLinkAddress
