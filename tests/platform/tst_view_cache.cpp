// The view cache on real files in a private folder: what a stored first view
// brings back, which changes of a document make it unusable, what happens to
// bad entries and foreign folders, the byte bound and concurrent writers.

#include "Sanitizers.h"
#include "platform/FastPng.h"
#include "platform/ViewCache.h"
#include "platform/ViewCacheEntry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

// The key samples a window at the start, middle and end of the file. The SampleStart, SampleMiddle
// and SampleEnd rows patch bytes 100, 512 KiB and 1 MiB - 100, so each lands in a different
// window.
constexpr qint64 kDocumentBytes = 1 << 20; // larger than the three windows together

// The bytes are fully determined by the seed, so documents written with equal sizes and seeds have
// equal contents and can differ only in path, inode or mtime.
QByteArray pattern(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if the file opens and every byte is written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, and the decode checks reject that like
    // any other bad entry.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct stat statOf(const QString& path) {
    // If stat fails, its result is ignored and the zeroed struct comes back, so a later comparison
    // fails instead of reading garbage.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Puts the modification time of `path` back to `time` (nanoseconds kept).
void setMtime(const QString& path, const struct timespec& time) {
    // The first timespec is the access time, left alone by UTIME_OMIT; the second sets the mtime
    // exactly. Flags 0 follow symbolic links. The QCOMPARE records a failure and returns from this
    // helper only.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A picture with something on it (opaque), deterministic per seed.
QImage picture(QSize size, quint32 seed) {
    // Dots fall on every third row at random gaps, with alpha forced opaque, so an image survives
    // PNG storage unchanged and two seeds give visibly different pictures.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRandomGenerator generator(seed);
    for (int y = 0; y < size.height(); y += 3)
        for (int x = generator.bounded(7); x < size.width(); x += 1 + generator.bounded(11))
            image.setPixel(x, y, generator.generate() | 0xff000000u);
    return image;
}

// The fields are chosen to test the round trip. The page size and scroll origin are fractional,
// pages 3 and 11 are turned, and the picture carries a device pixel ratio of 1.5. So pictureRect
// is in logical units: 320 / 1.5 by 200 / 1.5, about 213.3 by 133.3. Thumbnails of pages 0 and 7
// use seeds one and two above the picture's.
CachedView viewFor(const ViewCacheKey& key, quint32 seed = 1, QSize pictureSize = QSize(320, 200)) {
    CachedView view;
    view.key = key;
    view.pageCount = 12;
    view.page = 7;
    view.pageSize = QSizeF(3370.39, 2383.94);
    view.scale = 0.4375;
    view.autoScales = false;
    view.displayMode = 1;
    view.scrollOrigin = QPointF(1234.5, 98765.25);
    view.rotations = QVector<int>(12, 0);
    view.rotations[3] = 90;
    view.rotations[11] = 270;
    view.windowSize = QSize(1600, 1000);
    view.devicePixelRatio = 1.5;
    view.picture = picture(pictureSize, seed);
    view.picture.setDevicePixelRatio(view.devicePixelRatio);
    view.pictureRect = QRectF(0, 40, pictureSize.width() / 1.5, pictureSize.height() / 1.5);
    view.thumbnails = {{0, picture(QSize(40, 28), seed + 1)}, {7, picture(QSize(40, 28), seed + 2)}};
    return view;
}

// Images read back are converted to RGB32 before they are compared with the originals. The device
// pixel ratio of the picture is checked on its own, and thumbnails are compared pairwise in order.
void compareViews(const CachedView& actual, const CachedView& expected) {
    QCOMPARE(actual.key, expected.key);
    QCOMPARE(actual.pageCount, expected.pageCount);
    QCOMPARE(actual.page, expected.page);
    QCOMPARE(actual.pageSize, expected.pageSize);
    QCOMPARE(actual.scale, expected.scale);
    QCOMPARE(actual.autoScales, expected.autoScales);
    QCOMPARE(actual.displayMode, expected.displayMode);
    QCOMPARE(actual.scrollOrigin, expected.scrollOrigin);
    QCOMPARE(actual.rotations, expected.rotations);
    QCOMPARE(actual.windowSize, expected.windowSize);
    QCOMPARE(actual.devicePixelRatio, expected.devicePixelRatio);
    QCOMPARE(actual.pictureRect, expected.pictureRect);
    QCOMPARE(actual.picture.convertToFormat(QImage::Format_RGB32), expected.picture);
    QCOMPARE(actual.picture.devicePixelRatio(), expected.devicePixelRatio);
    QCOMPARE(actual.thumbnails.size(), expected.thumbnails.size());
    for (qsizetype i = 0; i < expected.thumbnails.size(); ++i) {
        QCOMPARE(actual.thumbnails.at(i).first, expected.thumbnails.at(i).first);
        QCOMPARE(actual.thumbnails.at(i).second.convertToFormat(QImage::Format_RGB32), expected.thumbnails.at(i).second);
    }
}

QStringList filesIn(const QString& folder) {
    // Hidden and system files are listed too, so a leftover temporary file would show up; sorting
    // by name keeps lists comparable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A PNG whose header claims `size` (CRC recomputed), with no pixel data.
QByteArray pngClaiming(QSize size) {
    // Starts from a valid 1 x 1 PNG and overwrites the width and height in its IHDR chunk at bytes
    // 16 and 20. The CRC over the chunk type and data (17 bytes from byte 12) is recomputed and
    // stored at 29, so only the claimed size is wrong.
    QByteArray png = FastPng::write(picture(QSize(1, 1), 1));
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + 29);
    return png;
}

// Each KeyChange row alters exactly one part of a ViewCacheKey, either on disk or in the key
// itself.
enum class KeyChange { Size, Mtime, Inode, Device, Path, SampleStart, SampleMiddle, SampleEnd };
enum class BadFolder { File, GroupWritable, WorldWritable, NotOwnerWritable, OtherOwner, SymlinkToFile };

} // namespace

// Registered so that QFETCH can carry these enums through the data tables.
Q_DECLARE_METATYPE(KeyChange)
Q_DECLARE_METATYPE(BadFolder)

class TestViewCache : public QObject {
    Q_OBJECT

private:
    // A private temporary home for everything: the cache folder, through XDG_CACHE_HOME, and the
    // documents under docs/.
    QTemporaryDir m_home;
    QByteArray m_oldCacheHome;

    // This is where ViewCache::defaultFolder() must resolve once XDG_CACHE_HOME points into
    // m_home, as defaultFolderFollowsXdgCacheHome checks.
    QString cacheFolder() const { return m_home.filePath(QStringLiteral("cache/folvix-pdf")); }
    QString entryPath(const QString& documentPath) const {
        // The entry name depends only on the document's path, so a test can find or plant an entry
        // without a key.
        return cacheFolder() + QLatin1Char('/') + ViewCacheKey::entryNameForPath(documentPath);
    }
    QString document(const QString& name, qint64 size = kDocumentBytes, quint32 seed = 7) {
        const QString path = m_home.filePath(QStringLiteral("docs/") + name);
        QDir().mkpath(QFileInfo(path).path());
        // On a failed write the path comes back empty, and forFile then gives no key, as the
        // empty-path row shows.
        if (!writeFile(path, pattern(size, seed)))
            return {};
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // The variable is set before any test calls defaultFolder, and the old value is kept for
        // cleanupTestCase to put back.
        m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    }
    void cleanupTestCase() { qputenv("XDG_CACHE_HOME", m_oldCacheHome); }
    void init() {
        // Each test starts with neither cache folder nor documents, so folder creation and
        // permissions are seen fresh every time.
        QDir(m_home.filePath(QStringLiteral("cache"))).removeRecursively();
        QDir(m_home.filePath(QStringLiteral("docs"))).removeRecursively();
    }

    void defaultFolderFollowsXdgCacheHome() {
        QCOMPARE(ViewCache::defaultFolder(), cacheFolder());
    }

    void storedViewComesBackWhole() {
        const QString path = document(QStringLiteral("sheet.pdf"));
        const auto key = ViewCacheKey::forFile(path);
        QVERIFY(key);
        ViewCache cache(ViewCache::defaultFolder());
        // The miss comes before any store, and 462 checks that a lookup alone creates no folder.
        QVERIFY(!cache.lookup(*key)); // nothing yet, and no folder made by a lookup
        QVERIFY(!QFileInfo::exists(cacheFolder()));
        const CachedView view = viewFor(*key);
        QVERIFY(cache.store(view));
        const auto back = cache.lookup(*key);
        QVERIFY(back);
        compareViews(*back, view);

        // Only the turned pages are stored, read back as one entry per page.
        const QByteArray bytes = readFile(entryPath(path));
        const auto container = ViewCacheEntry::split(bytes);
        QVERIFY(container);
        // viewFor turns only pages 3 and 11, so two of the twelve rotations are stored.
        QCOMPARE(container->meta.value(QStringLiteral("rotations")).toArray().size(), 2);
        // Folder 0700 (created with its parent), entry 0600, one entry per path.
        QCOMPARE(statOf(cacheFolder()).st_mode & 07777, mode_t(0700));
        QCOMPARE(statOf(entryPath(path)).st_mode & 07777, mode_t(0600));
        QCOMPARE(filesIn(cacheFolder()), QStringList{ViewCacheKey::entryNameForPath(path)});
        // With a single entry in the folder, the cache's byte total equals that file's size.
        QCOMPARE(cache.totalBytes(), QFileInfo(entryPath(path)).size());

        // A second store of the same document replaces the entry.
        const CachedView other = viewFor(*key, 99);
        QVERIFY(cache.store(other));
        QCOMPARE(filesIn(cacheFolder()).size(), 1);
        compareViews(*cache.lookup(*key), other);
    }

    void viewWithoutPictureOrRotations() {
        const auto key = ViewCacheKey::forFile(document(QStringLiteral("plain.pdf")));
        // The picture, rotations and thumbnails are emptied; such a view still stores, and its
        // empty parts come back empty rather than failing the lookup.
        CachedView view = viewFor(*key);
        view.picture = QImage();
        view.pictureRect = QRectF();
        view.rotations.clear();
        view.thumbnails.clear();
        ViewCache cache(cacheFolder());
        QVERIFY(cache.store(view));
        const auto back = cache.lookup(*key);
        QVERIFY(back);
        QVERIFY(back->picture.isNull());
        QVERIFY(back->rotations.isEmpty());
        QVERIFY(back->thumbnails.isEmpty());
    }

    void keyOfTheFileItself() {
        // A symbolic link is followed, as opening does: the key describes the
        // file read, under the path asked for.
        const QString target = document(QStringLiteral("target.pdf"), 5000);
        const QString link = m_home.filePath(QStringLiteral("docs/link.pdf"));
        QVERIFY(QFile::link(target, link));
        const auto key = ViewCacheKey::forFile(link);
        QVERIFY(key);
        // Size, inode, device and mtime come from the target, while key->path keeps the link.
        const struct stat st = statOf(target);
        QCOMPARE(key->path, link);
        QCOMPARE(key->size, qint64(5000));
        QCOMPARE(key->inode, quint64(st.st_ino));
        QCOMPARE(key->device, quint64(st.st_dev));
        // For example, an mtime of 1 s and 500000000 ns gives mtimeNs 1500000000.
        QCOMPARE(key->mtimeNs, qint64(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec);
        QCOMPARE(key->sample.size(), 20);
        // Same content, same sample; the entry name depends on the path only.
        QCOMPARE(ViewCacheKey::forFile(target)->sample, key->sample);
        QCOMPARE(key->entryName(), ViewCacheKey::entryNameForPath(link));
        QVERIFY(key->entryName() != ViewCacheKey::entryNameForPath(target));
        QVERIFY(key->entryName().endsWith(QLatin1String(".fvview")));
        // An empty file has a key too.
        QCOMPARE(ViewCacheKey::forFile(document(QStringLiteral("empty.pdf"), 0))->size, qint64(0));
    }

    void noKeyForWhatCannotBeRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        // Opening a fifo for reading would wait for a writer, so forFile must turn it down without
        // blocking the test.
        QTest::newRow("fifo (must not block)") << QStringLiteral("fifo");
        QTest::newRow("empty path") << QStringLiteral("empty");
    }
    void noKeyForWhatCannotBeRead() {
        QFETCH(QString, kind);
        QString path = m_home.filePath(QStringLiteral("docs/thing.pdf"));
        QDir().mkpath(m_home.filePath(QStringLiteral("docs")));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("empty"))
            path.clear();
        QVERIFY(!ViewCacheKey::forFile(path));
    }

    void everyPartOfTheKeyCounts_data() {
        QTest::addColumn<KeyChange>("change");
        QTest::newRow("size") << KeyChange::Size;
        QTest::newRow("mtime (1 ns later)") << KeyChange::Mtime;
        QTest::newRow("inode (same bytes renamed over it)") << KeyChange::Inode;
        QTest::newRow("device") << KeyChange::Device;
        QTest::newRow("path (entry of another path)") << KeyChange::Path;
        QTest::newRow("start window, size and mtime kept") << KeyChange::SampleStart;
        QTest::newRow("middle window, size and mtime kept") << KeyChange::SampleMiddle;
        QTest::newRow("end window, size and mtime kept") << KeyChange::SampleEnd;
    }
    void everyPartOfTheKeyCounts() {
        QFETCH(KeyChange, change);
        const QString path = document(QStringLiteral("drawing.pdf"));
        const auto before = ViewCacheKey::forFile(path);
        QVERIFY(before);
        ViewCache cache(cacheFolder());
        QVERIFY(cache.store(viewFor(*before)));
        QVERIFY(cache.lookup(*before)); // unchanged: shown
        // The mtime is taken before any change so each case can put it back and alter only its own
        // part.
        const struct timespec mtime = statOf(path).st_mtim;

        QString lookedUpEntry = entryPath(path);
        std::optional<ViewCacheKey> after;
        // XOR with 0x5a always changes the byte. Restoring mtime afterwards keeps size and mtime
        // as they were, so only the sampled window differs.
        const auto patchByte = [&](qint64 offset) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(offset));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(offset));
            QVERIFY(file.putChar(char(byte ^ 0x5a)));
            file.close();
            setMtime(path, mtime);
        };
        switch (change) {
        case KeyChange::Size: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("x");
            file.close();
            setMtime(path, mtime);
            break;
        }
        case KeyChange::Mtime: {
            struct timespec later = mtime;
            // Adds 1 ns, wrapping to 0 at a full second without carrying, which still differs from
            // the stored mtime.
            later.tv_nsec = (later.tv_nsec + 1) % 1000000000;
            setMtime(path, later);
            break;
        }
        case KeyChange::Inode: {
            // An identical copy with the same mtime is renamed over the document in the same
            // folder, so only the inode changes.
            const QString copy = path + QStringLiteral(".new");
            QVERIFY(writeFile(copy, readFile(path)));
            setMtime(copy, mtime);
            QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
            break;
        }
        case KeyChange::Device:
            // A device cannot be changed on disk here, so the key itself is altered.
            after = before;
            after->device += 1;
            break;
        case KeyChange::Path: {
            // The document moved; its old entry, found under the new path's
            // name (as a digest collision would), must not be taken for it.
            const QString moved = m_home.filePath(QStringLiteral("docs/moved.pdf"));
            QVERIFY(QFile::rename(path, moved));
            lookedUpEntry = entryPath(moved);
            // The old entry is copied under the moved path's entry name, so the lookup finds an
            // entry whose stored path does not match.
            QVERIFY(QFile::copy(entryPath(path), lookedUpEntry));
            after = ViewCacheKey::forFile(moved);
            break;
        }
        case KeyChange::SampleStart:
            patchByte(100);
            break;
        case KeyChange::SampleMiddle:
            patchByte(kDocumentBytes / 2);
            break;
        case KeyChange::SampleEnd:
            patchByte(kDocumentBytes - 100);
            break;
        }
        if (!after)
            after = ViewCacheKey::forFile(path);
        QVERIFY(after);
        QVERIFY(*after != *before);
        // Exactly the part the row changes differs (a longer file also moves
        // its middle and end windows).
        const int differing = int(after->path != before->path) + int(after->size != before->size) +
                              int(after->mtimeNs != before->mtimeNs) + int(after->inode != before->inode) +
                              int(after->device != before->device) + int(after->sample != before->sample);
        // Appending a byte changes the size and also moves the middle and end windows, so the Size
        // row differs in two parts and every other row in one.
        QCOMPARE(differing, change == KeyChange::Size ? 2 : 1);

        QVERIFY(QFileInfo::exists(lookedUpEntry));
        QVERIFY(!cache.lookup(*after));
        // A lookup that finds a mismatching entry deletes the file; checking existence before and
        // after shows it was there.
        QVERIFY(!QFileInfo::exists(lookedUpEntry)); // removed, not just ignored
    }

    void badEntryIsRemoved_data() {
        QTest::addColumn<QString>("damage");
        for (const char* row : {"empty", "truncated in the header", "truncated in the metadata",
                                "truncated in an image", "one byte more", "garbage", "wrong magic", "wrong version",
                                "metadata not JSON", "image count too large", "lengths past the end",
                                "metadata size too large", "image is not PNG", "image size differs from metadata",
                                "picture header claims 30000 x 30000", "page out of range", "scale out of range",
                                "rotation of 45", "duplicate thumbnail page", "mtime not a string",
                                "huge (65 MiB, sparse)", "a folder", "a symbolic link", "owned by another user"})
            QTest::newRow(row) << QString::fromLatin1(row);
    }
    void badEntryIsRemoved() {
        QFETCH(QString, damage);
        const QString path = document(QStringLiteral("sheet.pdf"), 4096);
        const auto key = ViewCacheKey::forFile(path);
        ViewCache cache(cacheFolder());
        QVERIFY(cache.store(viewFor(*key)));
        const QByteArray good = readFile(entryPath(path));
        QVERIFY(!good.isEmpty());
        const auto container = ViewCacheEntry::split(good);
        QVERIFY(container);
        // Edits a copy of the split container and reassembles it, so the header lengths stay
        // consistent and only the edited content is wrong.
        const auto rebuilt = [&](const std::function<void(ViewCacheEntry::Container&)>& edit) {
            ViewCacheEntry::Container c = *container;
            edit(c);
            return ViewCacheEntry::assemble(c);
        };
        // Images come last in the entry, so the file size minus all image bytes is where the
        // metadata ends and the images begin.
        const qint64 metaEnd = good.size() - [&] {
            qint64 images = 0;
            for (const QByteArray& image : container->images)
                images += image.size();
            return images;
        }();

        QByteArray bad;
        const QString entry = entryPath(path);
        // Nothing is assigned, so an empty file is written as the entry.
        if (damage == QLatin1String("empty")) {
        } else if (damage == QLatin1String("truncated in the header")) {
            // Fourteen bytes cannot hold the header, which is at least 20 bytes long given where
            // the metadata starts at 697.
            bad = good.left(14);
        } else if (damage == QLatin1String("truncated in the metadata")) {
            bad = good.left(metaEnd - 10);
        } else if (damage == QLatin1String("truncated in an image")) {
            bad = good.left(good.size() - 7);
        } else if (damage == QLatin1String("one byte more")) {
            bad = good + "x";
        } else if (damage == QLatin1String("garbage")) {
            bad = pattern(65536, 3);
        } else if (damage == QLatin1String("wrong magic")) {
            bad = good;
            bad[0] = 'X';
        } else if (damage == QLatin1String("wrong version")) {
            bad = good;
            bad[8] = 2;
        } else if (damage == QLatin1String("metadata not JSON")) {
            bad = good;
            // The metadata starts after 20 header bytes plus one 4-byte field per image; turning
            // its first byte into '!' makes it invalid JSON.
            bad[20 + 4 * container->images.size()] = '!';
        } else if (damage == QLatin1String("image count too large")) {
            // These rows put huge values in header fields, and decode must catch them by bounds
            // checks instead of allocating or reading past the end.
            bad = good;
            qToLittleEndian<quint32>(0x7fffffff, bad.data() + 16);
        } else if (damage == QLatin1String("lengths past the end")) {
            bad = good;
            qToLittleEndian<quint32>(0xfffffff0u, bad.data() + 20);
        } else if (damage == QLatin1String("metadata size too large")) {
            bad = good;
            qToLittleEndian<quint32>(0xffffffffu, bad.data() + 12);
        } else if (damage == QLatin1String("image is not PNG")) {
            bad = rebuilt([](auto& c) { c.images[0] = pattern(c.images[0].size(), 5); });
        } else if (damage == QLatin1String("image size differs from metadata")) {
            bad = rebuilt([](auto& c) {
                QJsonObject picture = c.meta.value(QStringLiteral("picture")).toObject();
                picture.insert(QStringLiteral("width"), picture.value(QStringLiteral("width")).toInt() + 1);
                c.meta.insert(QStringLiteral("picture"), picture);
            });
        } else if (damage == QLatin1String("picture header claims 30000 x 30000")) {
            // The PNG header and the metadata agree on 30000 x 30000, so only a limit on picture
            // size can turn the entry down before pixels are decoded.
            bad = rebuilt([](auto& c) {
                c.images[0] = pngClaiming(QSize(30000, 30000));
                QJsonObject picture = c.meta.value(QStringLiteral("picture")).toObject();
                picture.insert(QStringLiteral("width"), 30000);
                picture.insert(QStringLiteral("height"), 30000);
                c.meta.insert(QStringLiteral("picture"), picture);
            });
        } else if (damage == QLatin1String("page out of range")) {
            // viewFor has twelve pages, numbered 0 to 11, so page 12 is one past the end.
            bad = rebuilt([](auto& c) { c.meta.insert(QStringLiteral("page"), 12); });
        } else if (damage == QLatin1String("scale out of range")) {
            bad = rebuilt([](auto& c) { c.meta.insert(QStringLiteral("scale"), 80.0); });
        } else if (damage == QLatin1String("rotation of 45")) {
            // The rotations are written as [page, angle] pairs; page 1 at 45 degrees is not a
            // quarter turn.
            bad = rebuilt([](auto& c) { c.meta.insert(QStringLiteral("rotations"), QJsonArray{QJsonArray{1, 45}}); });
        } else if (damage == QLatin1String("duplicate thumbnail page")) {
            bad = rebuilt([](auto& c) {
                QJsonArray thumbs = c.meta.value(QStringLiteral("thumbnails")).toArray();
                QJsonObject second = thumbs.at(1).toObject();
                // The second thumbnail is given page 0, which the first thumbnail already has.
                second.insert(QStringLiteral("page"), 0);
                thumbs[1] = second;
                c.meta.insert(QStringLiteral("thumbnails"), thumbs);
            });
        } else if (damage == QLatin1String("mtime not a string")) {
            bad = rebuilt([&](auto& c) {
                QJsonObject k = c.meta.value(QStringLiteral("key")).toObject();
                // The mtime is written as a JSON number, which is a double and cannot hold every
                // integer above 2^53, and nanosecond mtimes are that large.
                k.insert(QStringLiteral("mtimeNs"), double(key->mtimeNs));
                c.meta.insert(QStringLiteral("key"), k);
            });
        }

        if (damage == QLatin1String("huge (65 MiB, sparse)")) {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A 65 MiB sparse file costs almost no disk, and it must be turned down by its size
            // before being read.
            QVERIFY(file.resize(65ll << 20));
        } else if (damage == QLatin1String("a folder")) {
            QVERIFY(QFile::remove(entry));
            // A folder at the entry path makes the lookup miss, and 769 checks the cache leaves it
            // in place.
            QVERIFY(QDir().mkdir(entry));
        } else if (damage == QLatin1String("owned by another user")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            // Changes the entry's owner and group to another user's ids; only root may do this,
            // hence the skip.
            QCOMPARE(::chown(QFile::encodeName(entry).constData(), 65534, 65534), 0);
        } else if (damage == QLatin1String("a symbolic link")) {
            QVERIFY(QFile::remove(entry));
            const QString elsewhere = m_home.filePath(QStringLiteral("docs/elsewhere.fvview"));
            QVERIFY(writeFile(elsewhere, good));
            // The link points at a valid copy of the entry; the lookup must refuse it and remove
            // the link.
            QVERIFY(QFile::link(elsewhere, entry));
        } else {
            QVERIFY(writeFile(entry, bad));
        }
        // The symbolic-link and other-owner rows still hold a valid entry's bytes, so their
        // refusal has to come from checks on the file, not from decode.
        if (damage != QLatin1String("a symbolic link") && damage != QLatin1String("owned by another user"))
            QVERIFY(!ViewCacheEntry::decode(readFile(entry)));

        QVERIFY(!cache.lookup(*key));
        if (damage == QLatin1String("a folder")) {
            QVERIFY(QFileInfo(entry).isDir()); // never removes what it did not write
            return;
        }
        // exists() follows links and is false for a dangling one, so isSymLink also checks that
        // the link itself is gone.
        QVERIFY(!QFileInfo::exists(entry) && !QFileInfo(entry).isSymLink());
        // The cache works again for the same document.
        QVERIFY(cache.store(viewFor(*key)));
        QVERIFY(cache.lookup(*key));
    }

    void storeRefusesViewsOutsideTheLimits_data() {
        QTest::addColumn<QString>("fault");
        for (const char* row : {"no pages", "page past the end", "scale 9", "scroll not finite", "rotation 45",
                                "rotations not one per page", "thumbnail page out of range",
                                "two thumbnails of one page", "no window size", "picture too large"})
            QTest::newRow(row) << QString::fromLatin1(row);
    }
    void storeRefusesViewsOutsideTheLimits() {
        QFETCH(QString, fault);
        const auto key = ViewCacheKey::forFile(document(QStringLiteral("a.pdf"), 100));
        CachedView view = viewFor(*key);
        if (fault == QLatin1String("no pages"))
            view.pageCount = 0;
        else if (fault == QLatin1String("page past the end"))
            view.page = view.pageCount;
        else if (fault == QLatin1String("scale 9"))
            view.scale = 9;
        else if (fault == QLatin1String("scroll not finite"))
            view.scrollOrigin.setY(qQNaN());
        else if (fault == QLatin1String("rotation 45"))
            view.rotations[2] = 45;
        else if (fault == QLatin1String("rotations not one per page"))
            view.rotations.resize(3);
        else if (fault == QLatin1String("thumbnail page out of range"))
            view.thumbnails[1].first = 12;
        else if (fault == QLatin1String("two thumbnails of one page"))
            view.thumbnails[1].first = 0;
        else if (fault == QLatin1String("no window size"))
            view.windowSize = QSize();
        else if (fault == QLatin1String("picture too large"))
            view.picture = QImage(40000, 1, QImage::Format_Mono);
        ViewCache cache(cacheFolder());
        // Each faulty view is refused, and the miss at 811 shows no entry was written.
        QVERIFY(!cache.store(view));
        QVERIFY(!cache.lookup(*key));
    }

    void foreignFolderTurnsTheCacheOff_data() {
        QTest::addColumn<BadFolder>("kind");
        QTest::newRow("a file") << BadFolder::File;
        QTest::newRow("group-writable") << BadFolder::GroupWritable;
        QTest::newRow("world-writable") << BadFolder::WorldWritable;
        QTest::newRow("not writable by its owner") << BadFolder::NotOwnerWritable;
        QTest::newRow("owned by another user") << BadFolder::OtherOwner;
        QTest::newRow("a symbolic link to a file") << BadFolder::SymlinkToFile;
    }
    void foreignFolderTurnsTheCacheOff() {
        QFETCH(BadFolder, kind);
        const QString path = document(QStringLiteral("sheet.pdf"), 4096);
        const auto key = ViewCacheKey::forFile(path);
        ViewCache cache(cacheFolder());
        // The first store creates the folder with the right permissions; each row then spoils it.
        QVERIFY(cache.store(viewFor(*key)));
        const QString entry = entryPath(path);
        const QByteArray folder = QFile::encodeName(cacheFolder());
        switch (kind) {
        case BadFolder::File:
        case BadFolder::SymlinkToFile:
            QVERIFY(QDir(cacheFolder()).removeRecursively());
            // For SymlinkToFile the file goes to a sibling path, and cacheFolder itself becomes a
            // link to it.
            QVERIFY(writeFile(kind == BadFolder::File ? cacheFolder() : cacheFolder() + QStringLiteral(".file"),
                              "not a folder"));
            if (kind == BadFolder::SymlinkToFile)
                QVERIFY(QFile::link(cacheFolder() + QStringLiteral(".file"), cacheFolder()));
            break;
        case BadFolder::GroupWritable:
            QCOMPARE(::chmod(folder.constData(), 0770), 0);
            break;
        case BadFolder::WorldWritable:
            QCOMPARE(::chmod(folder.constData(), 0707), 0);
            break;
        case BadFolder::NotOwnerWritable:
            QCOMPARE(::chmod(folder.constData(), 0500), 0);
            break;
        case BadFolder::OtherOwner:
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);
            break;
        }
        // A snapshot of the folder's files is taken before the calls, so 864 can show they changed
        // nothing.
        const QStringList before = QFileInfo(cacheFolder()).isDir() ? filesIn(cacheFolder()) : QStringList();
        QVERIFY(!cache.isUsable());
        QVERIFY(!cache.lookup(*key));
        QVERIFY(!cache.store(viewFor(*key, 3)));
        QCOMPARE(cache.totalBytes(), qint64(0));
        // remove and clear on an unusable cache must leave the entry and all other files where
        // they are.
        cache.remove(path);
        cache.clear();
        // Nothing was touched.
        if (QFileInfo(cacheFolder()).isDir()) {
            QCOMPARE(filesIn(cacheFolder()), before);
            QVERIFY(QFileInfo::exists(entry));
            ::chmod(folder.constData(), 0700);
            ::chown(folder.constData(), ::geteuid(), ::getegid());
        } else {
            QCOMPARE(readFile(cacheFolder()), QByteArray("not a folder"));
            QFile::remove(cacheFolder());
        }
    }

    void fullDiskKeepsTheOldEntry() {
        // A file-size limit makes every write past 16 KiB fail as a full disk would.
        const QString path = document(QStringLiteral("sheet.pdf"), 4096);
        const auto key = ViewCacheKey::forFile(path);
        ViewCache cache(cacheFolder());
        const CachedView small = viewFor(*key, 1, QSize(16, 16));
        QVERIFY(cache.store(small));
        // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of ending
        // the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit old {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit limited = old;
        limited.rlim_cur = 16 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // A 16 x 16 entry fits under the limit and a 400 x 400 random picture does not. The limit
        // and handler are restored before any check can return early.
        const bool stored = cache.store(viewFor(*key, 2, QSize(400, 400)));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!stored);
        // Only the old entry's file remains, so the failed store removed its temporary file, and
        // 892 shows the old view is still whole.
        QCOMPARE(filesIn(cacheFolder()), QStringList{key->entryName()}); // no temporary file left
        compareViews(*cache.lookup(*key), small);
    }

    void boundHoldsLeastRecentlyUsedGoFirst() {
        // 200 documents in a cache bounded to about 40 of their entries.
        ViewCache probe(m_home.filePath(QStringLiteral("probe")));
        const auto probeKey = ViewCacheKey::forFile(document(QStringLiteral("probe.pdf"), 100));
        QVERIFY(probe.store(viewFor(*probeKey, 1, QSize(96, 64))));
        const qint64 entryBytes = probe.totalBytes();
        QVERIFY(entryBytes > 0);
        const qint64 bound = entryBytes * 40;
        ViewCache cache(cacheFolder(), bound);

        std::vector<ViewCacheKey> keys;
        for (int i = 0; i < 200; ++i) {
            const auto key = ViewCacheKey::forFile(document(QStringLiteral("doc-%1.pdf").arg(i), 100 + i, quint32(i)));
            QVERIFY(key);
            keys.push_back(*key);
            QVERIFY(cache.store(viewFor(*key, quint32(i), QSize(96, 64))));
            QVERIFY2(cache.totalBytes() <= bound, qPrintable(QString::number(cache.totalBytes())));
            // Looking up document 0 after every tenth store makes it recently used again, so it
            // survives while others of its age go.
            if (i % 10 == 9)
                QVERIFY(cache.lookup(keys.front())); // document 0 stays in use
        }
        QVERIFY(cache.lookup(keys.front()));
        QVERIFY(!cache.lookup(keys.at(1)));   // never used again: gone
        // About 39 entries fit beside document 0, so document 150, stored 49 stores before the
        // end, has been evicted, while 170 to 199 remain.
        QVERIFY(!cache.lookup(keys.at(150))); // older than the last ~39 stored
        for (int i = 170; i < 200; ++i)
            QVERIFY2(cache.lookup(keys.at(size_t(i))), qPrintable(QString::number(i)));
        // Eviction stops once the total is under the bound, so it stays within two entries of it.
        QVERIFY(cache.totalBytes() >= bound - 2 * entryBytes); // trimmed to the bound, not far below

        // An entry larger than the bound is not written.
        ViewCache tiny(m_home.filePath(QStringLiteral("tiny")), 1000);
        // An entry larger than the whole 1000-byte bound is refused, not written and then evicted.
        QVERIFY(!tiny.store(viewFor(keys.front())));
        QCOMPARE(tiny.totalBytes(), qint64(0));
    }

    void concurrentWritersLeaveOneWholeEntry() {
        const QString path = document(QStringLiteral("shared.pdf"), 4096);
        const auto key = ViewCacheKey::forFile(path);
        const CachedView a = viewFor(*key, 11, QSize(300, 200));
        const CachedView b = viewFor(*key, 22, QSize(200, 300));
        ViewCache cache(cacheFolder());
        std::atomic<int> failures{0};
        std::atomic<int> torn{0};
        std::atomic<bool> writing{true};
        const auto writer = [&](const CachedView& view) {
            // Each thread has its own ViewCache on the same folder, as separate program instances
            // would.
            ViewCache own(cacheFolder()); // as another instance would
            for (int i = 0; i < 25; ++i)
                if (!own.store(view))
                    ++failures;
        };
        std::thread reader([&] {
            // Once there is an entry there always is one, whole.
            ViewCache own(cacheFolder());
            bool seenOnce = false;
            while (writing) {
                const auto seen = own.lookup(*key);
                // An entry is torn if its picture has neither writer's size or if it vanishes
                // after once being seen.
                if (seen && seen->picture.size() != a.picture.size() && seen->picture.size() != b.picture.size())
                    ++torn;
                if (seenOnce && !seen)
                    ++torn;
                seenOnce = seenOnce || seen;
            }
        });
        std::thread first(writer, std::cref(a));
        std::thread second(writer, std::cref(b));
        first.join();
        second.join();
        // The reader keeps looking until both writers have finished their 25 stores each.
        writing = false;
        reader.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(torn.load(), 0);
        // One entry file and no temporary files are left once both writers are done.
        QCOMPARE(filesIn(cacheFolder()), QStringList{key->entryName()});
        const auto last = cache.lookup(*key);
        QVERIFY(last);
        // The picture size shows which writer stored last, and the whole view must match that
        // writer's.
        const CachedView& expected = last->picture.size() == a.picture.size() ? a : b;
        compareViews(*last, expected);
    }

    void removeAndClearTouchOnlyEntries() {
        ViewCache cache(cacheFolder());
        std::vector<ViewCacheKey> keys;
        for (int i = 0; i < 3; ++i) {
            keys.push_back(*ViewCacheKey::forFile(document(QStringLiteral("d%1.pdf").arg(i), 100 + i)));
            QVERIFY(cache.store(viewFor(keys.back())));
        }
        // A file and a folder the cache did not write sit in its folder; remove and clear must
        // leave both alone.
        QVERIFY(writeFile(cacheFolder() + QStringLiteral("/notes.txt"), "mine"));
        QVERIFY(QDir().mkdir(cacheFolder() + QStringLiteral("/sub")));
        // remove takes a document path and drops only that document's entry.
        cache.remove(keys.at(1).path);
        QVERIFY(!cache.lookup(keys.at(1)));
        QVERIFY(cache.lookup(keys.at(0)));
        QVERIFY(cache.lookup(keys.at(2)));
        cache.remove(m_home.filePath(QStringLiteral("docs/never-cached.pdf"))); // nothing to do
        QVERIFY(cache.totalBytes() > 0);
        cache.clear();
        QCOMPARE(cache.totalBytes(), qint64(0));
        QVERIFY(!cache.lookup(keys.at(0)));
        QCOMPARE(filesIn(cacheFolder()), QStringList{QStringLiteral("notes.txt")});
        QVERIFY(QFileInfo(cacheFolder() + QStringLiteral("/sub")).isDir());
    }

    void crashLeftoversGoOldOnesOnly() {
        // Temporary files of a store that never finished: removed by a later
        // store once ten minutes old (a younger one may be another writer's),
        // and by clear().
        const auto key = ViewCacheKey::forFile(document(QStringLiteral("a.pdf"), 100));
        ViewCache cache(cacheFolder());
        QVERIFY(cache.store(viewFor(*key)));
        // Leftovers are named as an entry name plus .tmp- and a suffix, as an unfinished store
        // would leave them.
        const QString old = entryPath(QStringLiteral("/x/old.pdf")) + QStringLiteral(".tmp-1");
        const QString young = entryPath(QStringLiteral("/x/young.pdf")) + QStringLiteral(".tmp-2");
        QVERIFY(writeFile(old, "half an entry"));
        QVERIFY(writeFile(young, "half an entry"));
        struct timespec longAgo {};
        clock_gettime(CLOCK_REALTIME, &longAgo);
        // Eleven minutes old is past the ten-minute age after which a later store removes a
        // leftover.
        longAgo.tv_sec -= 11 * 60;
        setMtime(old, longAgo);
        QVERIFY(cache.store(viewFor(*key, 5)));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo::exists(young));
        cache.clear();
        // clear removes leftovers of any age, including the young one.
        QVERIFY(filesIn(cacheFolder()).isEmpty());
    }

    void lookupsAreQuick() {
        // 200 entries in the folder; what an open pays before it knows there
        // is nothing to show (the key, then a miss), with a 256 MiB document.
        ViewCache cache(cacheFolder());
        for (int i = 0; i < 200; ++i) {
            const auto key = ViewCacheKey::forFile(document(QStringLiteral("doc-%1.pdf").arg(i), 64, quint32(i)));
            QVERIFY(cache.store(viewFor(*key, quint32(i), QSize(32, 32))));
        }
        const QString big = m_home.filePath(QStringLiteral("docs/big.pdf"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Resizing a fresh file leaves it sparse, so 256 MiB costs no disk while forFile still
            // reads its three sample windows.
            QVERIFY(file.resize(256ll << 20)); // sparse: the sample reads three windows of it
        }
        // One untimed call before the runs, so none of the 21 timed key computations is the first
        // on this file.
        ViewCacheKey::forFile(big);
        std::vector<double> keyAndMiss;
        std::vector<double> hits;
        const auto hitKey = ViewCacheKey::forFile(m_home.filePath(QStringLiteral("docs/doc-7.pdf")));
        for (int run = 0; run < 21; ++run) {
            QElapsedTimer clock;
            clock.start();
            const auto key = ViewCacheKey::forFile(big);
            QVERIFY(key && !cache.lookup(*key));
            keyAndMiss.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            QVERIFY(cache.lookup(*hitKey));
            hits.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(keyAndMiss.begin(), keyAndMiss.end());
        std::sort(hits.begin(), hits.end());
        qInfo("key of a 256 MiB file + miss: median %.3f ms; hit (32 x 32 picture): median %.3f ms",
              keyAndMiss[10], hits[10]);
        // Each median must stay within 2 ms multiplied by the sanitizer slowdown factor.
        const double budget = 2.0 * Sanitizers::kSlowdown; // the sanitizer build checks everything it reads
        QVERIFY2(keyAndMiss[10] <= budget, qPrintable(QString::number(keyAndMiss[10])));
        QVERIFY2(hits[10] <= budget, qPrintable(QString::number(hits[10])));
    }
};

QTEST_GUILESS_MAIN(TestViewCache)
#include "tst_view_cache.moc"
