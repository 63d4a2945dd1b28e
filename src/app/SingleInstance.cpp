/*
 * Decides at launch whether this process forwards its open requests to a listening instance or
 * becomes the listener itself. start refuses socket or lock files owned by another user, then
 * takes a lock file and tries forward. Only when no server answers does it remove the old socket
 * and listen. A message is a four-byte big-endian length followed by the encoded request, and the
 * server answers with one ack byte after decoding it. serve gives each connection its own buffer
 * and timer, while m_connections counts live sockets against maxConnections.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <unistd.h>

namespace {

constexpr char ackByte = 'A';
constexpr qsizetype headerBytes = 4;

// A 300-byte payload becomes the header 00 00 01 2C followed by those 300 bytes, 304 bytes in all.
QByteArray frame(const QByteArray& payload) {
    QByteArray out(headerBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// A socket file that belongs to someone else may be a trap that collects the
// paths we would send; treat it as if no instance were running and do not
// remove it either.
bool isForeignFile(const QString& path) {
    const QFileInfo info(path);
    // A missing file counts as not foreign, so a first launch with no socket yet goes on.
    return info.exists() && info.ownerId() != uint(::getuid());
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_serverName(serverName), m_server(new QLocalServer(this)) {
    // UserAccessOption restricts the socket file to its owner.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName(const QString& key) {
    // The first 16 hex characters of the SHA-256 of the key give a stable name, so every launch
    // with one key reaches one path. The runtime dir is used only if it is absolute, a directory
    // and owned by this user; otherwise the uid goes into the name in the temp folder.
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() &&
        QFileInfo(runtime).ownerId() == uint(::getuid()))
        return runtime + QStringLiteral("/folvix-pdf-") + QString::fromLatin1(digest) +
               QStringLiteral(".sock");
    return QDir::tempPath() + QStringLiteral("/folvix-pdf-%1-").arg(::getuid()) +
           QString::fromLatin1(digest) + QStringLiteral(".sock");
}

bool SingleInstance::isListening() const {
    return m_server->isListening();
}

SingleInstance::Role SingleInstance::start(const QList<OpenRequestItem>& items, int timeoutMs) {
    if (isForeignFile(m_serverName) || isForeignFile(m_serverName + QStringLiteral(".lock")))
        return Role::Standalone;

    QLockFile lock(m_serverName + QStringLiteral(".lock"));
    // A lock held for over 30 s counts as stale, so a launch that died holding it does not block
    // later ones.
    lock.setStaleLockTime(30 * 1000);
    if (!lock.tryLock(timeoutMs)) {
        // Another launch holds the lock for longer than a hand-over takes;
        // try to reach whoever is listening, but never take the name over.
        return forward(items, timeoutMs) == Delivery::Delivered ? Role::Forwarded : Role::Standalone;
    }

    // Even with the lock held, an instance may already be listening. Refused means a peer answered
    // badly or too slowly, so its socket file is left alone.
    switch (forward(items, timeoutMs)) {
    case Delivery::Delivered:
        return Role::Forwarded;
    case Delivery::Refused:
        return Role::Standalone;
    case Delivery::NoServer:
        break;
    }
    // Nobody answers: a socket file left by a crashed instance is removed.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName) ? Role::Primary : Role::Standalone;
}

SingleInstance::Delivery SingleInstance::forward(const QList<OpenRequestItem>& items, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    // Only a missing or refusing server maps to NoServer, the one case in which start deletes the
    // socket file; timeouts and other errors map to Refused.
    if (!socket.waitForConnected(timeoutMs))
        return socket.error() == QLocalSocket::ServerNotFoundError ||
                       socket.error() == QLocalSocket::ConnectionRefusedError
                   ? Delivery::NoServer
                   : Delivery::Refused;

    socket.write(frame(OpenRequest::encode(items)));
    // One deadline covers both writing and awaiting the reply, so everything after connecting is
    // bounded by timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Delivery::Refused;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return Delivery::Refused;
    }
    char reply = 0;
    socket.getChar(&reply);
    // Any reply other than the exact ack byte counts as refused.
    return reply == ackByte ? Delivery::Delivered : Delivery::Refused;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connections beyond the limit are aborted at once; the count falls through the destroyed
        // handler installed in serve.
        if (m_connections >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    ++m_connections;
    socket->setParent(this);
    // The buffer is held by the readyRead lambda through a shared pointer and lives as long as
    // that connection.
    auto buffer = std::make_shared<QByteArray>();

    // Decrementing on destruction covers every ending path: disconnect, drop and timeout all end
    // in deleteLater.
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };

    // The timer is a child of the socket and goes with it; a sender that has not finished within
    // connectionTimeoutMs is aborted.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, drop);
    timer->start(connectionTimeoutMs);

    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, drop] {
        // Read no more than one frame can hold; a sender that goes beyond it
        // is cut off without an answer.
        const qsizetype room = headerBytes + OpenRequest::maxMessageBytes - buffer->size();
        // Reading one byte past the room left exposes an oversized sender; with an empty buffer it
        // asks for 4 + max + 1 bytes, and receiving all of them triggers the drop below.
        buffer->append(socket->read(qMax<qsizetype>(room, 0) + 1));
        if (buffer->size() > headerBytes + OpenRequest::maxMessageBytes) {
            drop();
            return;
        }
        if (buffer->size() < headerBytes)
            return;
        const quint32 length = qFromBigEndian<quint32>(buffer->constData());
        // A declared length above the maximum is dropped before any body is awaited.
        if (length > quint32(OpenRequest::maxMessageBytes)) {
            drop();
            return;
        }
        if (buffer->size() < headerBytes + qsizetype(length))
            return;
        // Bytes past the declared frame are refused, so each connection carries exactly one
        // message.
        if (buffer->size() > headerBytes + qsizetype(length)) {
            drop();
            return;
        }
        const auto items = OpenRequest::decode(buffer->mid(headerBytes));
        if (!items) {
            drop();
            return;
        }
        // The ack goes out before the signal, so the sender can exit without waiting for the
        // request to be handled.
        socket->write(&ackByte, 1);
        socket->flush();
        socket->disconnectFromServer();
        emit requestReceived(*items);
    });
}
