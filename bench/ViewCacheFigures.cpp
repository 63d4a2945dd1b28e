// The view cache: the key's sampled hash on a 256 MiB file, encoding and
// decoding a 1920 × 1200 picture of the dense sheet with its thumbnails in each
// candidate image format, and lookups in a folder of 200 documents.

#include "Measurements.h"
#include "platform/ViewCache.h"
#include "platform/ViewCacheEntry.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {
namespace {

// The file of random bytes is 256 × 2^20 = 268,435,456 bytes; bigFile rewrites it whenever the
// size on disk differs from this by even one byte.
constexpr qint64 kBigFileBytes = 256ll << 20;
// Each timed figure takes the median of nine runs, except the key of the big file (21 runs) and
// the slower image encodings (3 runs).
constexpr int kRuns = 9;
// A first view as a 1920 × 1200 window at scale 1 shows it, with the
// thumbnails of a page set's sidebar.
constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1200;
constexpr int kThumbnails = 12;
constexpr int kDocuments = 200;

// Times each run separately with timeMs and returns the median of the run times, so a single slow
// run does not move the figure.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(timeMs(work));
    return median(std::move(values));
}

// Milliseconds of this thread's CPU time spent in `work`: on a machine shared
// with other work the wall time also counts waiting for a core. (Qt converts
// large images on its thread pool; that share is not counted.)
double cpuMs(const std::function<void()>& work) {
    // CLOCK_THREAD_CPUTIME_ID counts only the CPU time of the calling thread, and the sum converts
    // seconds and nanoseconds to milliseconds, e.g. 2 s + 500,000 ns gives 2000.5.
    const auto now = [] {
        struct timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const double start = now();
    work();
    return now() - start;
}

// The CPU-time counterpart of medianMs: each run is measured with cpuMs, and the median is taken
// of those runs.
double medianCpuMs(int runs, const std::function<void()>& work) {
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(cpuMs(work));
    return median(std::move(values));
}

// A 256 MiB file of random bytes beside the other inputs (reused between runs).
QString bigFile(const BenchFiles& files) {
    // The file sits in the folder of the text-pages input, so every run of the bench finds it in
    // the same place.
    const QString path = QFileInfo(files.textPages).dir().filePath(QStringLiteral("view-cache-256m.bin"));
    // Reused only when its size matches exactly; a file cut short by an interrupted write fails
    // this check and is truncated and written again.
    if (QFileInfo(path).size() == kBigFileBytes)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // One 1 MiB buffer is refilled and written 256 times; fillRange takes a count of 32-bit words,
    // so chunk.size() / 4 = 262,144 words cover the whole buffer.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < kBigFileBytes; written += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        // A short write returns an empty path, which the caller treats as the file being unusable.
        if (file.write(chunk) != chunk.size())
            return {};
    }
    return path;
}

// Labels an encoding for the report. For QtPng the level maps to a zlib level by (100 − level) × 9
// / 91 in integers: 100 gives 0, 80 gives 180 / 91 = 1, and 0 would give 9. For WebP, 100 or above
// is named lossless.
QString encodingName(const ViewCacheEntry::ImageEncoding& e) {
    if (e.format == ViewCacheEntry::ImageFormat::Png)
        return QStringLiteral("PNG, own writer");
    if (e.format == ViewCacheEntry::ImageFormat::QtPng)
        return QStringLiteral("PNG via QImageWriter, zlib level %1").arg((100 - e.level) * 9 / 91);
    return e.level >= 100 ? QStringLiteral("WebP lossless") : QStringLiteral("WebP quality %1").arg(e.level);
}

} // namespace

void measureViewCache(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "view cache: key of a 256 MiB file\n";
    log.flush();
    const QString big = bigFile(files);
    // The key must be computable before anything is timed; otherwise the whole view-cache section
    // stops here.
    if (big.isEmpty() || !ViewCacheKey::forFile(big)) {
        report.note(QStringLiteral("view cache: the 256 MiB file could not be written or read"));
        return;
    }
    // A first call outside the figure, so the 21 timed calls read the sampled regions from the
    // page cache.
    ViewCacheKey::forFile(big); // warm
    const double keyMs = medianMs(21, [&] { ViewCacheKey::forFile(big); });
    report.add({QStringLiteral("view cache: key of a 256 MiB file (identity + 3 × 64 KiB hashed, warm)"), keyMs,
                QStringLiteral("ms"), 0, 1, true});

    log << "view cache: a 1920 × 1200 picture of the dense sheet\n";
    log.flush();
    CachedView view;
    QImage textPicture;
    {
        PdfEngine engine;
        const PdfLoadResult loaded = PdfDocument::load(engine, files.denseA0);
        const PdfLoadResult text = PdfDocument::load(engine, files.textPages);
        if (!loaded.ok() || !text.ok()) {
            report.note(QStringLiteral("view cache: the dense sheet or the text file did not load"));
            return;
        }
        const PdfDisplayList list = loaded.document->buildDisplayList(0);
        const QRectF box = list.boundsForBox(PdfDisplayBox::Crop);
        // Page width across the window: what "fit width" shows of the sheet.
        const double scale = kPictureWidth / box.width();
        const QRect region(0, 0, kPictureWidth, kPictureHeight);
        view.picture = renderTile(list, PdfDisplayBox::Crop, scale, 0, region);
        // The thumbnail scale is 180 divided by the page width, so the thumbnail is 180 pixels
        // wide whatever the page size is.
        const QImage thumbnail = renderPage(list, PdfDisplayBox::Crop, 180 / box.width(), 0);
        for (int i = 0; i < kThumbnails; ++i)
            view.thumbnails.append({i, thumbnail});
        view.pageSize = box.size();
        // Only the stored scale is clamped to 0.1–8; the picture was rendered at the unclamped
        // scale. A page 200 units wide gives 9.6, which is stored as 8.0.
        view.scale = std::clamp(scale, 0.1, 8.0);
        const PdfDisplayList textList = text.document->buildDisplayList(0);
        textPicture = renderTile(textList, PdfDisplayBox::Crop,
                                 kPictureWidth / textList.boundsForBox(PdfDisplayBox::Crop).width(), 0, region);
    }
    if (view.picture.isNull()) {
        report.note(QStringLiteral("view cache: the picture did not render"));
        return;
    }
    // The key of the dense sheet's file; the loop over 200 documents later replaces view.key for
    // each stored document.
    const auto key = ViewCacheKey::forFile(files.denseA0);
    view.key = *key;
    view.pageCount = kThumbnails;
    view.windowSize = QSize(kPictureWidth, kPictureHeight);
    view.pictureRect = QRectF(0, 0, kPictureWidth, kPictureHeight);

    using ViewCacheEntry::ImageFormat;
    const std::vector<ViewCacheEntry::ImageEncoding> encodings = {
        {ImageFormat::Png, 0},   {ImageFormat::QtPng, 100}, {ImageFormat::QtPng, 80},
        {ImageFormat::WebP, 100}, {ImageFormat::WebP, 90},
    };
    // Both samples are copied before the folder loop changes view.key. They differ only in their
    // picture: the text sample swaps in the first page of the text file.
    const CachedView denseView = view;
    const CachedView textView = [&] {
        CachedView v = view;
        v.picture = textPicture;
        return v;
    }();
    // Each pair holds a pointer, so the loop walks the two samples without copying them.
    for (const auto& [subject, sample] : {std::pair{QStringLiteral("dense sheet"), &denseView},
                                          std::pair{QStringLiteral("text page"), &textView}}) {
        log << "view cache: encodings of the " << subject << "\n";
        log.flush();
        for (const auto& encoding : encodings) {
            QByteArray bytes;
            const int runs = encoding.format == ImageFormat::Png ? kRuns : 3;
            // bytes keeps the output of the last encode run, and that output is what the decode
            // runs read.
            const double encodeMs = medianMs(runs, [&] { bytes = ViewCacheEntry::encode(*sample, encoding); });
            // An empty result counts as an encoder that did not work; its row is noted and
            // skipped, and the other encodings still run.
            if (bytes.isEmpty()) {
                report.note(QStringLiteral("view cache: %1 did not encode (plugin missing?)").arg(encodingName(encoding)));
                continue;
            }
            std::optional<CachedView> back;
            const double decodeMs = medianMs(runs, [&] { back = ViewCacheEntry::decode(bytes); });
            // Both pictures are converted to RGB32 before the comparison, so a difference only in
            // pixel format is not counted as loss. A mismatch adds " (lossy)" to the size row.
            const bool exact = back && back->picture.convertToFormat(QImage::Format_RGB32) ==
                                           sample->picture.convertToFormat(QImage::Format_RGB32);
            // Only the format is compared, so both QtPng levels are marked chosen if the default
            // is QtPng, and both WebP rows if it is WebP.
            const bool chosen = encoding.format == ViewCacheEntry::defaultEncoding().format;
            const QString name = QStringLiteral("view cache: %1 1920 × 1200 + %2 thumbnails, %3%4")
                                     .arg(subject)
                                     .arg(kThumbnails)
                                     .arg(encodingName(encoding), chosen ? QStringLiteral(" (chosen)") : QString());
            report.add({name + QStringLiteral(": encode (worker)"), encodeMs, QStringLiteral("ms")});
            report.add({name + QStringLiteral(": decode"), decodeMs, QStringLiteral("ms")});
            if (chosen) {
                // CPU time is measured only for the chosen format, with nine fresh encodes and
                // decodes of the same bytes.
                report.add({name + QStringLiteral(": encode, CPU time of the worker"),
                            medianCpuMs(kRuns, [&] { ViewCacheEntry::encode(*sample, encoding); }),
                            QStringLiteral("ms"), 0, 30, true});
                report.add({name + QStringLiteral(": decode, CPU time"),
                            medianCpuMs(kRuns, [&] { ViewCacheEntry::decode(bytes); }), QStringLiteral("ms")});
            }
            report.add({name + QStringLiteral(": size") + (exact ? QString() : QStringLiteral(" (lossy)")),
                        bytes.size() / 1024.0, QStringLiteral("KiB")});
        }
    }

    log << "view cache: 200 documents\n";
    log.flush();
    QTemporaryDir folder;
    // The cache folder and the document folder are temporary directories, removed when they go out
    // of scope at the end of this function.
    ViewCache cache(folder.filePath(QStringLiteral("folvix-pdf")));
    QTemporaryDir documents;
    std::vector<ViewCacheKey> keys;
    double storeMs = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const QString path = documents.filePath(QStringLiteral("doc-%1.pdf").arg(i));
        QFile file(path);
        // Each file holds 1000 + i copies of one letter: doc-0 is 1000 × 'a' and doc-27 is 1027 ×
        // 'b'. The sizes therefore all differ. A failed write stops the loop early.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1000 + i, char('a' + i % 26))) < 0)
            break;
        file.close();
        // Each document is stored with the dense sheet's picture and thumbnails; only the key
        // changes from one store to the next.
        view.key = *ViewCacheKey::forFile(path);
        keys.push_back(view.key);
        // Keeps the slowest of the 200 stores, not the median.
        storeMs = std::max(storeMs, timeMs([&] { cache.store(view); }));
    }
    report.add({QStringLiteral("view cache: 200 documents stored: bytes in the folder"),
                cache.totalBytes() / 1048576.0, QStringLiteral("MiB"), 0, 256, true});
    report.add({QStringLiteral("view cache: slowest store of 200 (encode + write + fsync + trim, worker)"), storeMs,
                QStringLiteral("ms")});
    // The hit is looked up with the key stored last.
    const ViewCacheKey newest = keys.back();
    const double hitMs = medianMs(kRuns, [&] { cache.lookup(newest); });
    report.add({QStringLiteral("view cache: lookup hit, read + decode picture and thumbnails (worker)"), hitMs,
                QStringLiteral("ms")});
    report.add({QStringLiteral("view cache: lookup hit, CPU time"), medianCpuMs(kRuns, [&] { cache.lookup(newest); }),
                QStringLiteral("ms")});
    // The same key with a changed path, so the lookup finds no entry for it.
    ViewCacheKey absent = newest;
    absent.path += QStringLiteral(".absent");
    const double missMs = medianMs(kRuns, [&] { cache.lookup(absent); });
    report.add({QStringLiteral("view cache: lookup miss (no entry for the path)"), missMs, QStringLiteral("ms"), 0, 2,
                true});
    // Each run computes the big file's key again before the lookup, so the figure is the cost of
    // the key and the miss together.
    const double keyAndMissMs = medianMs(kRuns, [&] { cache.lookup(*ViewCacheKey::forFile(big)); });
    report.add({QStringLiteral("view cache: key of a 256 MiB file + lookup miss"), keyAndMissMs,
                QStringLiteral("ms"), 0, 2, true});
}

} // namespace bench
