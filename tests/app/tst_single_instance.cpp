/*
 * These tests cover how command-line words become open-request items, the bounded JSON encoding of
 * those items, and the local-socket handoff from a later launch to the running instance. The test
 * program can also act as that later launch: when the forward variable is set, main parses its own
 * arguments, passes them to SingleInstance::start, and exits with 0 only if they were forwarded.
 * On the socket, each message is a 4-byte big-endian length followed by the payload. A valid
 * message gets the single byte "A" back and raises requestReceived. A malformed or oversized
 * message makes the server disconnect without replying or raising anything.
 */
#include "TestEnvironment.h"
#include "app/OpenRequest.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using Item = OpenRequestItem;
// These declarations let the optional types serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<OpenRequestItem>)
Q_DECLARE_METATYPE(std::optional<QList<OpenRequestItem>>)

namespace {
// When set, this executable plays the later launch: it hands its arguments to
// the instance listening at the given socket and exits 0 when they were taken.
constexpr char forwardVariable[] = "FOLVIX_TEST_FORWARD_TO";

// The declared length is passed separately from the payload, so a test can write a header that
// contradicts the bytes that follow; framed("[]", 2) gives the header 00 00 00 02 followed by
// "[]".
QByteArray framed(const QByteArray& payload, quint32 declaredLength) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(declaredLength, out.data());
    return out + payload;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // Relative words are resolved against "/work/dir" and cleaned. File URLs are accepted only
    // with an empty host or localhost. The settings link allows a trailing slash or a query, but
    // its scheme and host must match exactly in lower case and carry no port. Every other word
    // yields no item.
    void parsesCommandLineWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<std::optional<OpenRequestItem>>("expected");
        const auto file = [](const char* p) { return std::optional(Item::file(QString::fromUtf8(p))); };
        const std::optional<Item> none;
        QTest::newRow("absolute path") << "/data/a.pdf" << file("/data/a.pdf");
        QTest::newRow("path is standardized") << "/data/x/../b/./c.pdf" << file("/data/b/c.pdf");
        QTest::newRow("relative path") << "plans/a.pdf" << file("/work/dir/plans/a.pdf");
        // "../a.pdf" resolved from /work/dir cleans to /work/a.pdf.
        QTest::newRow("dot-dot relative") << "../a.pdf" << file("/work/a.pdf");
        QTest::newRow("chinese name") << "图纸 一.pdf" << file("/work/dir/图纸 一.pdf");
        QTest::newRow("file url") << "file:///data/a%20b.pdf" << file("/data/a b.pdf");
        QTest::newRow("file url localhost") << "file://localhost/data/a.pdf" << file("/data/a.pdf");
        QTest::newRow("file url other host") << "file://server/data/a.pdf" << none;
        QTest::newRow("settings link") << "zavko-pdf://settings" << std::optional(Item::settings());
        QTest::newRow("settings link, slash") << "zavko-pdf://settings/" << std::optional(Item::settings());
        QTest::newRow("settings link, query")
            << "zavko-pdf://settings?x=1" << std::optional(Item::settings());
        QTest::newRow("upper-case scheme") << "ZAVKO-PDF://settings" << none;
        QTest::newRow("upper-case host") << "zavko-pdf://Settings" << none;
        QTest::newRow("longer host") << "zavko-pdf://settingsx" << none;
        QTest::newRow("host with port") << "zavko-pdf://settings:80" << none;
        QTest::newRow("other host") << "zavko-pdf://open?file=/a.pdf" << none;
        QTest::newRow("other scheme") << "https://example.com/a.pdf" << none;
        QTest::newRow("mailto") << "mailto:a@b.c" << none;
        QTest::newRow("empty") << "" << none;
    }
    // Only the kind (compared as an int) and the path are checked, not the whole item.
    void parsesCommandLineWords() {
        QFETCH(QString, word);
        QFETCH(std::optional<OpenRequestItem>, expected);
        const auto actual = OpenRequest::parseArgument(word, QStringLiteral("/work/dir"));
        QCOMPARE(actual.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(int(actual->kind), int(expected->kind));
            QCOMPARE(actual->path, expected->path);
        }
    }

    // "ab:c.pdf" could be read as a scheme "ab:" followed by text; it is a path here because a
    // file of that name exists in the base folder.
    void relativeWordNamingAnExistingFileIsAPath() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("ab:c.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto item = OpenRequest::parseArgument(QStringLiteral("ab:c.pdf"), dir.path());
        QVERIFY(item);
        QCOMPARE(item->path, QDir::cleanPath(dir.filePath(QStringLiteral("ab:c.pdf"))));
    }

    // The order is kept and the https word is dropped without leaving a gap; "b.pdf" resolves
    // against "/w".
    void keepsOrderAndDropsIgnoredWords() {
        const auto items =
            OpenRequest::parseArguments({QStringLiteral("b.pdf"), QStringLiteral("https://x"),
                                         QStringLiteral("zavko-pdf://settings"), QStringLiteral("/a.pdf")},
                                        QStringLiteral("/w"));
        const QList<Item> expected{Item::file(QStringLiteral("/w/b.pdf")), Item::settings(),
                                   Item::file(QStringLiteral("/a.pdf"))};
        QCOMPARE(items, expected);
    }

    // Decoding differs from command-line parsing. A relative path, an unknown link, a NUL or an
    // overlong path drops only that entry. A non-array, a non-text entry, too many items or an
    // oversized message rejects the whole message (nullopt).
    void decodesOnlyBoundedValidatedMessages_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<std::optional<QList<OpenRequestItem>>>("expected");
        using List = QList<Item>;
        QJsonArray tooMany;
        // The loop runs maxItems + 1 times, one more than the limit allows.
        for (int i = 0; i <= OpenRequest::maxItems; ++i)
            tooMany.append(QStringLiteral("/a.pdf"));
        // The run of 'a' alone is maxMessageBytes long, so the brackets, quotes and slash push the
        // message 5 bytes past the limit.
        const QByteArray huge = "[\"/" + QByteArray(OpenRequest::maxMessageBytes, 'a') + "\"]";
        QTest::newRow("paths and link")
            << QByteArray("[\"/a/../b.pdf\",\"zavko-pdf://settings\",\"file:///c.pdf\"]")
            << std::optional(List{Item::file("/b.pdf"), Item::settings(), Item::file("/c.pdf")});
        QTest::newRow("empty list") << QByteArray("[]") << std::optional(List{});
        QTest::newRow("relative path dropped")
            << QByteArray("[\"a.pdf\",\"/b.pdf\"]") << std::optional(List{Item::file("/b.pdf")});
        QTest::newRow("other links dropped")
            << QByteArray("[\"zavko-pdf://other\",\"https://x/a.pdf\",\"zavko-pdf://settings/x\",\"/b.pdf\"]")
            << std::optional(List{Item::file("/b.pdf")});
        QTest::newRow("nul in path dropped") << QByteArray("[\"/a\\u0000b.pdf\"]") << std::optional(List{});
        // The slash plus maxPathLength letters make a path one character over the limit.
        QTest::newRow("overlong path dropped")
            << QByteArray("[\"/" + QByteArray(OpenRequest::maxPathLength, 'p') + "\"]")
            << std::optional(List{});
        QTest::newRow("not json") << QByteArray("/a.pdf") << std::optional<List>();
        QTest::newRow("object") << QByteArray("{\"open\":\"/a.pdf\"}") << std::optional<List>();
        QTest::newRow("non-text entry") << QByteArray("[\"/a.pdf\",1]") << std::optional<List>();
        QTest::newRow("too many items") << QJsonDocument(tooMany).toJson() << std::optional<List>();
        QTest::newRow("too large") << huge << std::optional<List>();
    }
    void decodesOnlyBoundedValidatedMessages() {
        QFETCH(QByteArray, message);
        QFETCH(std::optional<QList<OpenRequestItem>>, expected);
        QCOMPARE(OpenRequest::decode(message), expected);
    }

    void encodingRoundTripsAndStaysWithinBounds() {
        const QList<Item> items{Item::file(QStringLiteral("/图纸/a b.pdf")), Item::settings()};
        QCOMPARE(OpenRequest::decode(OpenRequest::encode(items)), std::optional(items));

        // Encoding 10 more items than allowed still decodes, with exactly maxItems items, so
        // encode trims to the limit that decode enforces.
        QList<Item> many(OpenRequest::maxItems + 10, Item::file(QStringLiteral("/a.pdf")));
        const auto decoded = OpenRequest::decode(OpenRequest::encode(many));
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), OpenRequest::maxItems);
    }

    // A real second process hands its command line to this one.
    void laterLaunchHandsItsFilesToTheRunningInstance() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("s.sock"));
        SingleInstance first(name);
        // No one is listening at the fresh socket path, so this instance becomes the primary one.
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QVERIFY(first.isListening());
        QSignalSpy received(&first, &SingleInstance::requestReceived);

        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(forwardVariable), name);
        later.setProcessEnvironment(env);
        // The child's working directory is the temporary folder, so "drawing.pdf" resolves inside
        // it.
        later.setWorkingDirectory(dir.path());
        later.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("drawing.pdf"), QStringLiteral("zavko-pdf://settings"),
                     QStringLiteral("zavko-pdf://elsewhere"), QStringLiteral("/abs/two.pdf")});
        QVERIFY(later.waitForStarted());
        // The child is a separate process, so up to 10 s is allowed for its message to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QTRY_COMPARE(later.state(), QProcess::NotRunning);
        // An exit code of 0 means the child's start reported Forwarded, as main below decides.
        QCOMPARE(later.exitCode(), 0);

        const auto items = received.at(0).at(0).value<QList<OpenRequestItem>>();
        const QList<Item> expected{Item::file(QDir::cleanPath(dir.filePath(QStringLiteral("drawing.pdf")))),
                                   Item::settings(), Item::file(QStringLiteral("/abs/two.pdf"))};
        // The unknown "elsewhere" link is dropped, and the order of the remaining words is kept.
        QCOMPARE(items, expected);
    }

    // A plain file left at the socket path must not stop the instance from listening there; the
    // socket that replaces it must be readable by its owner and neither readable nor writable by
    // others.
    void staleSocketFileIsReplaced() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("s.sock"));
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(name);
        QCOMPARE(instance.start({}), SingleInstance::Role::Primary);
        QVERIFY(instance.isListening());
        QVERIFY(QFileInfo(name).permissions() & QFile::ReadOwner);
        QVERIFY(!(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther)));
    }

    // The four rows are: a declared length one byte over the limit; a well-framed 8-byte payload
    // that is not JSON; extra bytes after a complete 2-byte frame; and a header at exactly the
    // limit followed by 64 more bytes than it declares.
    void refusesMalformedOrOversizedMessages_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("declared length too large") << framed("[]", quint32(OpenRequest::maxMessageBytes + 1));
        QTest::newRow("garbage payload") << framed("not json", 8);
        QTest::newRow("trailing bytes") << framed("[]", 2) + "xyz";
        QTest::newRow("more than a frame can hold") << framed(
            QByteArray(OpenRequest::maxMessageBytes + 64, ' '), quint32(OpenRequest::maxMessageBytes));
    }
    void refusesMalformedOrOversizedMessages() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("s.sock")));
        QCOMPARE(instance.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&instance, &SingleInstance::requestReceived);

        QLocalSocket peer;
        QSignalSpy disconnected(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(instance.serverName());
        QTRY_COMPARE(peer.state(), QLocalSocket::ConnectedState);
        peer.write(bytes);
        // In each case the server closes the connection itself; the test never disconnects.
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(peer.bytesAvailable(), 0);
        QCOMPARE(received.size(), 0);
    }

    // The frame is split after 3 bytes, inside the 4-byte header. `["/x.pdf"]` is 10 bytes,
    // matching the declared length.
    void acknowledgesAValidMessage() {
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("s.sock")));
        QCOMPARE(instance.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&instance, &SingleInstance::requestReceived);

        QLocalSocket peer;
        peer.connectToServer(instance.serverName());
        QTRY_COMPARE(peer.state(), QLocalSocket::ConnectedState);
        // Sent in two pieces: a frame may arrive split.
        const QByteArray bytes = framed("[\"/x.pdf\"]", 10);
        peer.write(bytes.left(3));
        peer.flush();
        // Letting the event loop run between the two writes gives the server a chance to see the
        // partial header on its own.
        QTest::qWait(0);
        peer.write(bytes.mid(3));
        QTRY_COMPARE(received.size(), 1);
        QTRY_VERIFY(peer.bytesAvailable() > 0);
        QCOMPARE(peer.readAll(), QByteArray("A"));
        QCOMPARE(received.at(0).at(0).value<QList<OpenRequestItem>>(),
                 QList<Item>{Item::file(QStringLiteral("/x.pdf"))});
    }

    // A peer that connects and sends nothing is dropped once connectionTimeoutMs passes; the extra
    // 3 s covers scheduling delay.
    void idleConnectionIsDroppedAfterTimeout() {
        QTemporaryDir dir;
        SingleInstance instance(dir.filePath(QStringLiteral("s.sock")));
        QCOMPARE(instance.start({}), SingleInstance::Role::Primary);
        QLocalSocket peer;
        QSignalSpy disconnected(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(instance.serverName());
        QTRY_COMPARE(peer.state(), QLocalSocket::ConnectedState);
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, SingleInstance::connectionTimeoutMs + 3000);
    }

    // Different suite identifiers must give different absolute socket paths, so separate suites
    // never share a primary instance.
    void defaultNameIsPerUserAndPerSuite() {
        const QString a = SingleInstance::defaultServerName(QStringLiteral("a.feature.folvix-pdf"));
        const QString b = SingleInstance::defaultServerName(QStringLiteral("b.feature.folvix-pdf"));
        QVERIFY(a != b);
        QVERIFY(QDir::isAbsolutePath(a));
        QVERIFY(a.toUtf8().size() < 100); // fits a sockaddr_un path
    }
};

// A custom main is used instead of QTEST_MAIN, so the same binary can run as the forwarding child.
int main(int argc, char* argv[]) {
    const QString forwardTo = qEnvironmentVariable(forwardVariable);
    if (!forwardTo.isEmpty()) {
        QCoreApplication application(argc, argv);
        QStringList words = application.arguments();
        // The first argument is the program path, which is not a word to open.
        words.removeFirst();
        SingleInstance instance(forwardTo);
        // Relative words resolve against the current directory, which the parent set through
        // QProcess.
        const auto role = instance.start(OpenRequest::parseArguments(words, QDir::currentPath()));
        return role == SingleInstance::Role::Forwarded ? 0 : 1;
    }
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
