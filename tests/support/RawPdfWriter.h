#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Writes a PDF object by object, straight to bytes: for fixtures and
// benchmark files far too large or too plain to go through QPainter
// (thousands of pages, hundreds of thousands of strokes). No compression.
class RawPdfWriter {
public:
    // Reserves an object number so objects can refer to each other before
    // they are written.
    int reserve();
    // Writes object `number` with the given dictionary/value text.
    void setObject(int number, const QByteArray& body);
    // Writes a stream object; `dictionaryExtras` goes into its dictionary
    // next to /Length.
    void setStream(int number, const QByteArray& data, const QByteArray& dictionaryExtras = {});
    int addObject(const QByteArray& body);
    int addStream(const QByteArray& data, const QByteArray& dictionaryExtras = {});

    // Adds the cross-reference table and trailer naming `catalog` as /Root.
    QByteArray finish(int catalog);
    // finish() into a file; false when it cannot be written.
    bool save(const QString& path, int catalog);

private:
    QByteArray m_out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qint64> m_offsets; // by object number - 1; -1 = reserved, not written
};

// Pieces of PDF syntax for writing objects by hand.
namespace RawPdfSyntax {
inline QByteArray num(qint64 n) {
    return QByteArray::number(n);
}
// An indirect reference to object `n`, generation 0.
inline QByteArray ref(int n) {
    return num(n) + " 0 R";
}
// Raw zlib data (what /FlateDecode expects): qCompress minus its length prefix.
inline QByteArray deflate(const QByteArray& data) {
    return qCompress(data, 9).mid(4);
}
} // namespace RawPdfSyntax
