#pragma once

#include "app/OpenRequest.h"

#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Keeps one running viewer per user: a later launch hands its open requests to
// the running process over a local socket and exits.
//
// The socket lives in $XDG_RUNTIME_DIR (private to the user) or, without one,
// in the temporary folder with user-only permissions; a socket file owned by
// another user is never connected to. Messages are length-prefixed, bounded in
// size and item count, and validated by OpenRequest::decode before anything is
// acted on. A lock file around "connect or listen" keeps two launches started
// together from both becoming the running instance.
//
// Thread: main thread only. Ownership: the server and its connections are
// children of this object.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process is now the running instance and listens
        Forwarded, // a running instance accepted the requests; this process should exit
        Standalone // no hand-over possible (socket taken by a hung or foreign peer): run on unlisted
    };

    // serverName: full path of the socket file.
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket path for the given key (the preference suite name).
    static QString defaultServerName(const QString& key);

    // Hands the requests to a running instance or becomes it. timeoutMs bounds
    // each blocking step of the hand-over.
    Role start(const QList<OpenRequestItem>& items, int timeoutMs = 3000);

    QString serverName() const { return m_serverName; }
    bool isListening() const;

    // How long a connection may take to deliver its message.
    static constexpr int connectionTimeoutMs = 5000;
    // Connections served at once; further ones are dropped.
    static constexpr int maxConnections = 8;

signals:
    // A validated message from a later launch (possibly with no items: then the
    // sender only asks to be brought to the front).
    void requestReceived(const QList<OpenRequestItem>& items);

private:
    enum class Delivery { Delivered, NoServer, Refused };
    Delivery forward(const QList<OpenRequestItem>& items, int timeoutMs);
    void acceptConnections();
    void serve(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    int m_connections = 0;
};
