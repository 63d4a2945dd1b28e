/*
 * Tests the shortcut settings view over a real PDFViewerShortcutStore. The fixture opens a
 * preference suite in a TestEnvironment, can seed stored JSON, then builds the store and the view
 * with recording doubles and makes the view the active window. Rows are found by object names made
 * of a prefix and action.rawValue(), so those names are part of what is tested. record() clicks a
 * row's recorder and sends a key through QTest, driving the full path from recorder to store to
 * row feedback. Each test then checks row widgets, feedback colours, announcements, the footer and
 * the stored configuration.
 */
#include "CountingSystemAlert.h"
#include "RecordingAccessibilityAnnouncer.h"
#include "TestEnvironment.h"
#include "feature/shortcuts/PDFShortcutSettingsRow.h"
#include "feature/shortcuts/PDFViewerShortcutSettingsView.h"
#include "feature/ui/PDFPalette.h"
#include "platform/NotificationCenter.h"
#include "platform/PreferenceSuite.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using A = PDFViewerShortcutAction;

namespace {
// The suite the store's preferences live in; storageKey is the key of its JSON document.
const QString suiteName = QStringLiteral("org.folvix.hotkey.feature.folvix-pdf");
const QString storageKey = QStringLiteral("feature.folvix-pdf.shortcut-configuration-v1");
// Turns single quotes into double quotes so JSON can be written without escapes; an apostrophe
// meant as content would be changed too.
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

// A settings window over a store on a real preference file.
struct SettingsFixture {
    // Members are built in order: env before suite, which opens through it, and center before the
    // store that subscribes to it.
    TestEnvironment env;
    NotificationCenter center;
    std::shared_ptr<PreferenceSuite> suite = env.openSuite(suiteName);
    std::unique_ptr<PDFViewerShortcutStore> store;
    RecordingAccessibilityAnnouncer announcer;
    CountingSystemAlert alert;
    // Declared after store so it is destroyed first, since the view holds a reference to *store.
    std::unique_ptr<PDFViewerShortcutSettingsView> view;

    // Seeded data is written before the store is built so that its first load sees it; embedded
    // selects the embedded layout.
    explicit SettingsFixture(bool embedded = false, const QByteArray& stored = QByteArray()) {
        if (!stored.isEmpty())
            suite->setData(storageKey, stored);
        store = std::make_unique<PDFViewerShortcutStore>(suite, storageKey, center);
        view = std::make_unique<PDFViewerShortcutSettingsView>(*store, embedded, announcer, alert);
        view->show();
        QApplication::setActiveWindow(view.get());
    }
    // qFatal stops the whole run when a named child is missing, instead of returning null and
    // crashing later on a dereference.
    template <typename T> T* find(const QString& name) const {
        T* child = view->findChild<T*>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    PDFShortcutRecorderButton* recorder(A action) const {
        return find<PDFShortcutRecorderButton>(QStringLiteral("pdf-shortcut-recorder-") + action.rawValue());
    }
    QToolButton* resetButton(A action) const {
        return find<QToolButton>(QStringLiteral("pdf-shortcut-reset-") + action.rawValue());
    }
    QLabel* rowFeedback(A action) const {
        return find<QLabel>(QStringLiteral("pdf-shortcut-feedback-") + action.rawValue());
    }
    QLabel* footer() const { return find<QLabel>(QStringLiteral("pdf-shortcuts-footer")); }
    QPushButton* resetAll() const { return find<QPushButton>(QStringLiteral("pdf-shortcuts-reset-all")); }
    // Returns false only when the view never became active or the click did not start recording.
    // It returns true even when the key is refused, so the result is checked through the row.
    bool record(A action, int key, Qt::KeyboardModifiers modifiers) {
        if (!QTest::qWaitForWindowActive(view.get()))
            return false;
        QTest::mouseClick(recorder(action), Qt::LeftButton);
        if (!recorder(action)->isRecordingShortcut())
            return false;
        QTest::keyClick(recorder(action), Qt::Key(key), modifiers);
        return true;
    }
    // Looks only inside the recorder's parent, the row, for the first label beginning with the
    // default prefix, and reports whether it would show within the view. A row without such a
    // label counts as not showing it.
    bool rowShowsDefaultLine(A action) const {
        const auto labels = recorder(action)->parentWidget()->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->text().startsWith(QStringLiteral("默认：")))
                return label->isVisibleTo(view.get());
        }
        return false;
    }
    // Same search, returning the label's text or an empty string.
    QString defaultLine(A action) const {
        for (QLabel* label : recorder(action)->parentWidget()->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("默认：")))
                return label->text();
        }
        return QString();
    }
};

class TestShortcutSettingsView : public QObject {
    Q_OBJECT
private slots:
    // With no stored data, every row hides its reset button, default line and feedback, and shows
    // the policy default at 142×30. Its delete button is disabled with an explaining tooltip.
    // Reset-all is disabled, restore-deleted is hidden, and the title, the count line and the four
    // group headings are present.
    void freshConfiguration() {
        SettingsFixture f;
        QCOMPARE(f.view->size(), QSize(620, 720));
        for (A action : A::allCases()) {
            QVERIFY(!f.resetButton(action)->isVisibleTo(f.view.get()));
            QVERIFY(!f.rowShowsDefaultLine(action));
            QVERIFY(!f.rowFeedback(action)->isVisibleTo(f.view.get()));
            QCOMPARE(f.recorder(action)->text(),
                     PDFViewerShortcutPolicy::shortcut(action).shortcut.displayText());
            QCOMPARE(f.recorder(action)->size(), QSize(142, 30));
            auto* trash = f.find<QToolButton>(QStringLiteral("pdf-shortcut-delete-") + action.rawValue());
            QVERIFY(!trash->isEnabled());
            QCOMPARE(trash->toolTip(), QStringLiteral("内置功能，可修改按键，不能删除。"));
            QCOMPARE(trash->accessibleName(), QStringLiteral("删除“%1”快捷键").arg(action.displayName()));
        }
        QVERIFY(!f.resetAll()->isEnabled());
        QCOMPARE(f.footer()->text(), QStringLiteral("至少包含 Ctrl、Alt 或 Super · Esc 取消录制"));
        QVERIFY(
            !f.find<QPushButton>(QStringLiteral("pdf-shortcuts-restore-deleted"))->isVisibleTo(f.view.get()));
        const auto labels = f.view->findChildren<QLabel*>();
        const auto has = [&](const QString& text) {
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
        };
        QVERIFY(has(QStringLiteral("PDF 浏览器快捷键")));
        QVERIFY(has(QStringLiteral("PDF 阅读 · 10 条快捷键")));
        // The group names are UTF-8 literals, so they are converted with fromUtf8 before
        // comparing.
        for (const char* group : {"翻页", "缩放", "方向", "投影"})
            QVERIFY(has(QString::fromUtf8(group)));
    }

    void recordingANewCombination() {
        SettingsFixture f;
        // Alt+Q on fitPage is displayed "Alt+Q" but stored with key "q". The row then shows its
        // old default, a reset button and feedback in the secondary colour, and the same text is
        // announced.
        QVERIFY(f.record(A::fitPage, Qt::Key_Q, Qt::AltModifier));
        QCOMPARE(f.recorder(A::fitPage)->text(), QStringLiteral("Alt+Q"));
        QVERIFY(f.rowShowsDefaultLine(A::fitPage));
        QCOMPARE(f.defaultLine(A::fitPage), QStringLiteral("默认：Alt+↓"));
        QVERIFY(f.resetButton(A::fitPage)->isVisibleTo(f.view.get()));
        QCOMPARE(f.resetButton(A::fitPage)->accessibleName(), QStringLiteral("恢复“适合页面”默认快捷键"));
        QLabel* feedback = f.rowFeedback(A::fitPage);
        QVERIFY(feedback->isVisibleTo(f.view.get()));
        QCOMPARE(feedback->text(), QStringLiteral("已把“适合页面”改为 Alt+Q。"));
        QCOMPARE(feedback->palette().color(QPalette::WindowText),
                 PDFShortcutSettingsRow::secondaryColour(f.view->palette()));
        QCOMPARE(f.announcer.messages().last(), QStringLiteral("已把“适合页面”改为 Alt+Q。"));
        QVERIFY(f.resetAll()->isEnabled());
        QCOMPARE(f.footer()->text(), QStringLiteral("至少包含 Ctrl、Alt 或 Super · Esc 取消录制"));
        QCOMPARE(f.store->configuration().activeShortcut(A::fitPage),
                 std::optional(
                     PDFViewerShortcut(PDFViewerShortcutKey("q"), PDFViewerShortcutModifiers::option())));
    }

    // Three refusals, each with its own message: Alt+0 is already another command's shortcut and
    // the message names it, Shift+A lacks a required modifier, and Ctrl+C is reserved.
    void refusedCombinationsShowInOrange_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("message");
        QTest::newRow("duplicate") << int(Qt::Key_0) << int(Qt::AltModifier)
                                   << QStringLiteral("这个组合已经用于“恢复原始方向”。");
        QTest::newRow("shift A") << int(Qt::Key_A) << int(Qt::ShiftModifier)
                                 << QStringLiteral("请至少按住 Ctrl、Alt 或 Super 中的一个，避免影响正常输入。");
        QTest::newRow("reserved") << int(Qt::Key_C) << int(Qt::ControlModifier)
                                  << QStringLiteral("这个组合已被应用或系统常用功能占用。");
    }
    // A refusal shows in the warning colour, is announced, and leaves the store at defaults and
    // the recorder showing fitPage's default.
    void refusedCombinationsShowInOrange() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, message);
        SettingsFixture f;
        QVERIFY(f.record(A::fitPage, key, Qt::KeyboardModifiers(modifiers)));
        QLabel* feedback = f.rowFeedback(A::fitPage);
        QCOMPARE(feedback->text(), message);
        QCOMPARE(feedback->palette().color(QPalette::WindowText),
                 PDFShortcutSettingsRow::warningColour(f.view->palette()));
        QCOMPARE(f.announcer.messages().last(), message);
        QCOMPARE(f.store->configuration(), PDFViewerShortcutConfiguration());
        QCOMPARE(f.recorder(A::fitPage)->text(), QStringLiteral("Alt+↓"));
    }

    void recorderCancellationAppearsInTheRow() {
        SettingsFixture f;
        // Escape puts the cancellation into the row's feedback, but the view must not add a second
        // announcement.
        QVERIFY(f.record(A::zoomIn, Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(f.rowFeedback(A::zoomIn)->text(), QStringLiteral("已取消录制。"));
        QVERIFY(f.rowFeedback(A::zoomIn)->isVisibleTo(f.view.get()));
        QCOMPARE(f.announcer.messages().count(QStringLiteral("已取消录制。")), 1); // the recorder's own
    }

    void resettingARow() {
        SettingsFixture f;
        // After Ctrl+Alt+= is recorded on zoomIn, the row's reset brings back Alt+=, hides the
        // button, and disables reset-all because no override remains.
        QVERIFY(f.record(A::zoomIn, Qt::Key_Equal, Qt::AltModifier | Qt::ControlModifier));
        QTest::mouseClick(f.resetButton(A::zoomIn), Qt::LeftButton);
        QCOMPARE(f.rowFeedback(A::zoomIn)->text(), QStringLiteral("已恢复“放大”的默认快捷键。"));
        QVERIFY(!f.resetButton(A::zoomIn)->isVisibleTo(f.view.get()));
        QCOMPARE(f.recorder(A::zoomIn)->text(), QStringLiteral("Alt+="));
        QVERIFY(!f.resetAll()->isEnabled());
    }

    void unassignedCommandAndAFailingReset() {
        // Sanitising leaves previousPage without shortcut: zoomIn took its default.
        SettingsFixture f(false, json("{'overrides':{'zoomIn':{'key':'[','modifiers':2}}}"));
        QCOMPARE(f.recorder(A::previousPage)->text(), QStringLiteral("未设置"));
        QVERIFY(f.rowShowsDefaultLine(A::previousPage));
        QCOMPARE(f.defaultLine(A::previousPage), QStringLiteral("默认：Alt+["));
        QVERIFY(f.resetButton(A::previousPage)->isVisibleTo(f.view.get()));
        // click() is synchronous. The reset is refused because zoomIn holds previousPage's
        // default, so the row shows the duplicate message naming zoomIn and stays unset.
        f.resetButton(A::previousPage)->click();
        QCOMPARE(f.rowFeedback(A::previousPage)->text(), QStringLiteral("这个组合已经用于“放大”。"));
        QCOMPARE(f.recorder(A::previousPage)->text(), QStringLiteral("未设置"));
    }

    void resetAllDisablesItself() {
        SettingsFixture f;
        QVERIFY(f.record(A::fitPage, Qt::Key_Q, Qt::AltModifier));
        QVERIFY(f.record(A::nextPage, Qt::Key_N, Qt::AltModifier));
        // Reset-all removes the stored key entirely rather than writing an empty document. It
        // hides every reset button, shows and announces its message in the footer in the accent
        // colour, and disables itself.
        QTest::mouseClick(f.resetAll(), Qt::LeftButton);
        QCOMPARE(f.store->configuration(), PDFViewerShortcutConfiguration());
        QCOMPARE(f.suite->data(storageKey), std::nullopt);
        for (A action : A::allCases())
            QVERIFY(!f.resetButton(action)->isVisibleTo(f.view.get()));
        QCOMPARE(f.footer()->text(), QStringLiteral("已恢复全部默认快捷键。"));
        QCOMPARE(f.footer()->palette().color(QPalette::WindowText), pdfAccent(f.view->palette()));
        QCOMPARE(f.announcer.messages().last(), QStringLiteral("已恢复全部默认快捷键。"));
        QVERIFY(!f.resetAll()->isEnabled());
        // Row feedback gave way to the general feedback.
        QVERIFY(!f.rowFeedback(A::nextPage)->isVisibleTo(f.view.get()));
    }

    void followsTheStoreWhenTheHostRestores() {
        SettingsFixture f;
        // The document is changed behind the store, which reloads only on the restore
        // notification; the view then follows the store's change signal.
        f.suite->setData(storageKey, json("{'overrides':{'rotateLeft':{'key':'l','modifiers':10}}}"));
        f.center.post(PDFViewerShortcutStore::restoreNotificationName());
        QCOMPARE(f.recorder(A::rotateLeft)->text(), QStringLiteral("Ctrl+Alt+L"));
        QVERIFY(f.resetAll()->isEnabled());
    }

    void embeddedLayout() {
        SettingsFixture f(true);
        QWidget host;
        // The view moves into a host layout with no margins, so it takes the host's full 900×800
        // size.
        f.view->setParent(&host);
        host.resize(900, 800);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f.view.get());
        host.show();
        QTRY_COMPARE(f.view->size(), QSize(900, 800));
        const auto labels = f.view->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("PDF 浏览器"); }));
        // A wide host gives a horizontal header, and the embedded title is the shorter one checked
        // above.
        QVERIFY(f.view->headerIsHorizontal());
        // A narrow container stacks the header's identity above its actions.
        host.resize(220, 800);
        // QTRY is needed because layout changes are applied through events after the resize.
        QTRY_VERIFY(!f.view->headerIsHorizontal());
        // Detaching before host is destroyed keeps host from deleting a view that the fixture's
        // unique_ptr also deletes.
        f.view->setParent(nullptr);
    }

    void deleteButtonDoesNothing() {
        SettingsFixture f;
        auto* trash = f.find<QToolButton>(QStringLiteral("pdf-shortcut-delete-zoomIn"));
        // The delete button is disabled, so the click changes nothing and posts no announcement.
        QTest::mouseClick(trash, Qt::LeftButton);
        QCOMPARE(f.store->configuration(), PDFViewerShortcutConfiguration());
        QVERIFY(f.announcer.messages().isEmpty());
    }
};

// QTEST_MAIN provides the QApplication the view needs.
QTEST_MAIN(TestShortcutSettingsView)
#include "tst_shortcut_settings_view.moc"
