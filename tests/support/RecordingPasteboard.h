/*
 * Test pasteboard that records copies: declareTypes sets which types setData accepts, setData
 * stores bytes per type, and clearContents counts its calls and drops stored data.
 */
#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// A pasteboard that keeps what was written, by type, for tests of copying.
class RecordingPasteboard : public Pasteboard {
public:
    void clearContents() override {
        ++clears;
        data.clear();
    }
    void declareTypes(const QStringList& types) override { declared = types; }
    // Refuses any type missing from the last declareTypes list; a repeated type overwrites its
    // earlier bytes.
    bool setData(const QByteArray& bytes, const QString& type) override {
        if (!declared.contains(type))
            return false;
        data.insert(type, bytes);
        return true;
    }
    QString text() const { return QString::fromUtf8(data.value(QStringLiteral("text/plain"))); }

    int clears = 0;
    QStringList declared;
    QHash<QString, QByteArray> data;
};
