/*
 * Assembles a PDF in memory. reserve hands out object numbers, setObject and setStream append
 * bodies and record their byte offsets, and finish appends the cross-reference table and trailer
 * and hands back the bytes, which save then writes to a file.
 */
#include "RawPdfWriter.h"

#include <QFile>

int RawPdfWriter::reserve() {
    // Object numbers are 1-based positions in m_offsets, and -1 marks a number that has not been
    // written yet.
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void RawPdfWriter::setObject(int number, const QByteArray& body) {
    // The offset is where the object starts in the output, so after reserve, objects can be
    // written in any order.
    m_offsets[size_t(number - 1)] = m_out.size();
    m_out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

void RawPdfWriter::setStream(int number, const QByteArray& data, const QByteArray& dictionaryExtras) {
    m_offsets[size_t(number - 1)] = m_out.size();
    // /Length is the raw size of data, and the extras go into the same dictionary.
    m_out += QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(data.size()) + " " +
             dictionaryExtras + " >>\nstream\n";
    m_out += data;
    m_out += "\nendstream\nendobj\n";
}

int RawPdfWriter::addObject(const QByteArray& body) {
    const int n = reserve();
    setObject(n, body);
    return n;
}

int RawPdfWriter::addStream(const QByteArray& data, const QByteArray& dictionaryExtras) {
    const int n = reserve();
    setStream(n, data, dictionaryExtras);
    return n;
}

QByteArray RawPdfWriter::finish(int catalog) {
    const qint64 xref = m_out.size();
    QByteArray table =
        "xref\n0 " + QByteArray::number(qint64(m_offsets.size()) + 1) + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes.
    table.reserve(table.size() + qsizetype(m_offsets.size()) * 20);
    for (qint64 offset : m_offsets) {
        if (offset < 0)
            table += "0000000000 65535 f \n";
        else
            table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    m_out += table;
    m_out += "trailer\n<< /Size " + QByteArray::number(qint64(m_offsets.size()) + 1) + " /Root " +
             QByteArray::number(catalog) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QByteArray out;
    // Swapping hands over the bytes and leaves m_out empty.
    out.swap(m_out);
    return out;
}

bool RawPdfWriter::save(const QString& path, int catalog) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = finish(catalog);
    return file.write(bytes) == bytes.size() && file.flush();
}
