#pragma once

#include <QObject>
#include <QString>

// The in-process notification centre: any component may post a named
// notification, and any QObject may listen for names it cares about.
//
// Thread: the object lives on the main thread. post() may be called from any
// thread; a receiver on the main thread connected with the default connection
// type then gets the notification on the main thread (directly when posted
// there, queued otherwise). Ownership: the host creates one and passes it to
// everything that posts or listens; a connection ends with either side.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    explicit NotificationCenter(QObject* parent = nullptr) : QObject(parent) {}

    void post(const QString& name) { emit notificationPosted(name); }

signals:
    void notificationPosted(const QString& name);
};
