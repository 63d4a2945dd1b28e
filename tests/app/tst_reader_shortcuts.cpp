/*
 * Drives the reader window's key binding from end to end. Each test builds a fresh Shell (a
 * PDFApplication with stubbed services) over one shared five-page fixture, opens a reader with
 * openReader and sets the model up with prepare. It then takes a Snapshot, sends keys to the
 * window handle, and checks either that fired sees the command's effect or that settle leaves the
 * Snapshot unchanged. Shortcut changes reach the store in one of two ways: through the store's
 * update call, or by writing the shortcut document into the preference suite and posting the
 * restore notification. init deletes the stored configuration before every test and cleanup
 * destroys the shell, so no override carries from one row to the next.
 */
#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "app/PDFApplication.h"
#include "platform/pdf/PdfEngine.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/shortcuts/PDFShortcutRecorderButton.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"

#include <QLineEdit>
#include <QTest>
#include <QWindow>

// The shell's key binding in a real reader window: the real shell, facade,
// model, store and preference file, keys sent through the window system
// interface as the platform would (shortcut override first, then the press).

namespace {

using A = PDFViewerShortcutAction;
// Bundle identifier for every Shell. init builds the preference suite name from it by hand, so
// that name and the storage namespace the application derives must name the same suite, or
// overrides would survive between tests.
const QString bundle = QStringLiteral("org.example.hotkey");

// Owns one application per test. Its members are destroyed in reverse order, so the engine,
// declared first, goes last.
struct Shell {
    PdfEngine engine; // first: outlives the application
    // Counts calls of the stubbed open panel. Tests use it to show that command keys never reach
    // the panel and that Ctrl+O reaches it exactly once.
    int panelRuns = 0;
    std::unique_ptr<PDFApplication> app;

    // Every service is stubbed so that no dialog, error box or termination can block or end the
    // test run. applicationWillFinishLaunching runs before any open request.
    Shell() {
        PDFApplication::Services services;
        // Captures this, so the Shell must keep one address while the application lives; the tests
        // hold it in a unique_ptr for that reason.
        services.openPanel = [this](QWidget*, const QString&) {
            ++panelRuns;
            return QList<QUrl>();
        };
        services.presentError = [](QWidget*, const QString&) {};
        services.presentInformation = [](QWidget*, const QString&) {};
        services.terminate = [] {};
        app = std::make_unique<PDFApplication>(engine, bundle, QStringLiteral("0.1.0"), services);
        app->applicationWillFinishLaunching();
    }
    PDFApplication* operator->() const { return app.get(); }
    // Takes the first reader pair and assumes one is open; the pair's second member is the facade
    // that gives the model and the store.
    FolvixPDFFeatureFacade& reader() const { return *app->readers().at(0).second; }
    PDFViewerModel& model() const { return reader().model(); }
    PDFViewerShortcutStore& store() const { return reader().shortcutStore(); }
    // Returns nullptr when no reader is open, which openReader checks before waiting on the
    // window.
    PlatformWindow* window() const { return app->readers().empty() ? nullptr : app->readers().at(0).first.data(); }
    // Keys are sent to this QWindow rather than the widget, so they take the window system path:
    // shortcut override first, then the press.
    QWindow* handle() const { return window()->windowHandle(); }
    QLineEdit* field(const char* identifier) const {
        return window()->findChild<QLineEdit*>(QString::fromLatin1(identifier));
    }

    // Writes a shortcut document as another process would and posts the
    // restore notification, as the host's hot-key application does.
    void restoreShortcutDocument(const QByteArray& json) const {
        // The key and suite name come from the application's own storage namespace, so the
        // document lands where the store reads it.
        const QString key = app->storageNamespace().shortcutConfigurationKey();
        PreferenceSuite::open(app->storageNamespace().preferencesSuiteName())->setData(key, json);
        // Posting the notification after the write makes the store reload from the suite. Without
        // it, the written document would not take effect in this process.
        app->notifications().post(PDFViewerShortcutStore::restoreNotificationName());
    }
};

// The observable outcome of the commands.
struct Snapshot {
    // Zero-based, as pageIndex reports it; goToPage takes one-based numbers, so page 2 shows here
    // as 1.
    int page = 0;
    int zoom = 0;
    bool presenting = false;
    QString status;
    // The defaulted comparison covers all four fields, so one QCOMPARE of two snapshots fails on
    // any change, including a new status text.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const PDFViewerModel& model) {
    return {model.pageIndex(), model.zoomPercentage(), model.isPresentationMode(), model.statusText()};
}

// Overload QTest uses to print Snapshot values in failed comparisons; the tests also pass it as
// the QVERIFY2 message.
char* toString(const Snapshot& s) {
    return QTest::toString(QStringLiteral("page %1, zoom %2, presenting %3, status %4")
                               .arg(s.page)
                               .arg(s.zoom)
                               .arg(s.presenting)
                               .arg(s.status));
}

// Lets a few main-loop turns pass, so page changes (reported on a later turn)
// have arrived before a test says that nothing happened.
void settle() {
    // Each turn queues a lambda and spins the loop until it has run, so four full event-loop
    // passes complete. Queued page reports therefore land before the caller compares snapshots.
    for (int turn = 0; turn < 4; ++turn) {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(ran);
    }
}

// Feeds the event through qt_handleKeyEvent as the platform plugin would. A non-repeating press
// also sends its release, while an auto-repeat sends only the press, so a normal press followed by
// repeats models a key being held.
void press(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString(),
           bool autoRepeat = false) {
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text, autoRepeat);
    if (!autoRepeat)
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, autoRepeat);
}

struct Combo {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The default combination of each command, as a US keyboard sends it.
Combo defaultCombo(A action) {
    // Indexed by the action's integer value in defaultCombo, so the entries must follow the order
    // of the action cases, and a case beyond the tenth entry would read past the table.
    static const Combo combos[] = {
        {Qt::Key_BracketLeft, Qt::AltModifier}, {Qt::Key_BracketRight, Qt::AltModifier},
        {Qt::Key_Minus, Qt::AltModifier},       {Qt::Key_Equal, Qt::AltModifier},
        {Qt::Key_Up, Qt::AltModifier},          {Qt::Key_Down, Qt::AltModifier},
        {Qt::Key_Left, Qt::AltModifier},        {Qt::Key_Right, Qt::AltModifier},
        {Qt::Key_0, Qt::AltModifier},           {Qt::Key_F, Qt::AltModifier},
    };
    return combos[int(action)];
}

} // namespace

class TestReaderShortcuts : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<Shell> shell;
    QString fivePages;

    // A reader window showing page 2 of a five-page file, active, the focus
    // in the drawing.
    bool openReader() {
        // A new Shell for each test; cleanup resets the previous one, so no reader or store state
        // carries over.
        shell = std::make_unique<Shell>();
        shell->app->open({OpenRequestItem::file(fivePages)});
        if (!shell->window() || !QTest::qWaitForWindowActive(shell->window()))
            return false;
        // Loading is asynchronous, so the page count is polled for up to 20 seconds.
        if (!QTest::qWaitFor([&] { return shell->model().pageCount() == 5; }, 20000))
            return false;
        // Starting on page 2 of 5 leaves room for both previous and next page to show an effect.
        shell->model().goToPage(2);
        if (!QTest::qWaitFor([&] { return shell->model().pageIndex() == 1; }))
            return false;
        // Focus goes to the drawing so that no text field can take the keys as typing.
        shell->model().pdfView()->setFocus();
        return QTest::qWaitFor([&] { return shell->model().pdfView()->hasFocus(); });
    }

    // Puts the model where action visibly changes something.
    void prepare(A action) {
        PDFViewerModel& model = shell->model();
        // Actual size would change nothing at 100 %, so zoom out first; reset rotation needs a
        // rotation to undo. Paging is left on page 2, and every other command starts from actual
        // size, so zoom moves away from 100 and the status text changes.
        if (action == A::actualSize)
            model.zoomOut();
        else if (action == A::resetRotation)
            model.rotateCurrentPageRight();
        else if (action != A::previousPage && action != A::nextPage)
            model.actualSize();
    }

    // True once action's effect shows on the model.
    bool fired(A action, const Snapshot& before) {
        PDFViewerModel& model = shell->model();
        // Polls with qWaitFor's default timeout. Commands whose zoom or page may not change are
        // judged by the status text their run sets.
        return QTest::qWaitFor([&] {
            switch (action) {
            case A::previousPage:
                return model.pageIndex() == before.page - 1;
            case A::nextPage:
                return model.pageIndex() == before.page + 1;
            case A::zoomOut:
                return model.zoomPercentage() < before.zoom;
            case A::zoomIn:
                return model.zoomPercentage() > before.zoom;
            case A::actualSize:
                return model.zoomPercentage() == 100 && model.statusText() == PDFViewerTexts::actualSize();
            case A::fitPage:
                return model.statusText() == PDFViewerTexts::fitted();
            case A::rotateLeft:
                return model.statusText() == PDFViewerTexts::rotatedLeft();
            case A::rotateRight:
                return model.statusText() == PDFViewerTexts::rotatedRight();
            case A::resetRotation:
                return model.statusText() == PDFViewerTexts::rotationRestored();
            case A::togglePresentation:
                // Compared with the state before the key, so this case passes whether presentation
                // was entered or left.
                return model.isPresentationMode() != before.presenting;
            }
            // Reached only for a value outside the switch's cases; such a value never counts as
            // fired.
            return false;
        });
    }

    void allActions() {
        QTest::addColumn<int>("action");
        // One data row per action, named by its raw value and carried as an int, since the column
        // type is int.
        for (A action : A::allCases())
            QTest::newRow(qPrintable(action.rawValue())) << int(action);
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TestEnvironment>();
        fivePages = env->filePath(QStringLiteral("five.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(fivePages, 5));
    }
    void init() {
        // Every test starts from the defaults.
        PreferenceSuite::open(bundle + ".feature.folvix-pdf")
            ->remove(QStringLiteral("feature.folvix-pdf.shortcut-configuration-v1"));
    }
    void cleanup() { shell.reset(); }
    void cleanupTestCase() { env.reset(); }

    void everyDefaultShortcutFiresItsCommand_data() { allActions(); }
    void everyDefaultShortcutFiresItsCommand() {
        QFETCH(int, action);
        QVERIFY(openReader());
        prepare(A::Case(action));
        const Snapshot before = snapshot(shell->model());
        const Combo combo = defaultCombo(A::Case(action));
        QTest::keyClick(shell->handle(), combo.key, combo.modifiers);
        QVERIFY2(fired(A::Case(action), before), toString(snapshot(shell->model())));
        // No command key may fall through to the open panel.
        QCOMPARE(shell->panelRuns, 0);
    }

    // Each command with its combination in presentation mode (the toolbar is
    // hidden there); Escape still leaves presentation.
    void shortcutsWorkWhilePresenting_data() { allActions(); }
    void shortcutsWorkWhilePresenting() {
        QFETCH(int, action);
        QVERIFY(openReader());
        // Presentation is entered before prepare, so the zoom and rotation preparation happens
        // while presenting.
        shell->model().enterPresentationMode(false);
        QVERIFY(shell->model().isPresentationMode());
        prepare(A::Case(action));
        const Snapshot before = snapshot(shell->model());
        const Combo combo = defaultCombo(A::Case(action));
        QTest::keyClick(shell->handle(), combo.key, combo.modifiers);
        QVERIFY2(fired(A::Case(action), before), toString(snapshot(shell->model())));
        // The presentation toggle itself leaves presentation, so Escape is sent only when the mode
        // is still on, and the test then confirms Escape ends it.
        if (shell->model().isPresentationMode()) {
            QTest::keyClick(shell->handle(), Qt::Key_Escape);
            QTRY_VERIFY(!shell->model().isPresentationMode());
        }
    }

    void aReassignedShortcutFiresAndTheOldOneDoesNot_data() {
        QTest::addColumn<bool>("throughRestoreNotification");
        QTest::newRow("changed in the settings") << false;
        QTest::newRow("restored by the host") << true;
    }
    void aReassignedShortcutFiresAndTheOldOneDoesNot() {
        QFETCH(bool, throughRestoreNotification);
        QVERIFY(openReader());
        // Next page on Ctrl+Alt+N (⌥⌘N, raw 10).
        if (throughRestoreNotification)
            shell->restoreShortcutDocument(R"({"overrides":{"nextPage":{"key":"n","modifiers":10}}})");
        else
            QCOMPARE(shell->store().update(PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("n")),
                                                             PDFViewerShortcutModifiers(10)),
                                           A::nextPage),
                     std::nullopt);
        // The store must hold the new modifiers before any key is sent, whichever route delivered
        // them.
        QCOMPARE(shell->store().configuration().activeShortcut(A::nextPage)->modifiers().rawValue(), 10);

        // The old default no longer pages; settle lets any late page report arrive before the
        // index is checked at 1.
        QTest::keyClick(shell->handle(), Qt::Key_BracketRight, Qt::AltModifier);
        settle();
        QCOMPARE(shell->model().pageIndex(), 1);
        QTest::keyClick(shell->handle(), Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(shell->model().pageIndex(), 2);
        // A second check after settling shows the single press paged exactly once.
        settle();
        QCOMPARE(shell->model().pageIndex(), 2);
    }

    // Commands without a shortcut, combinations that are nobody's, disabled
    // commands and keys the bridge cannot name: nothing happens.
    void nothingFires_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("page"); // 1-based page to start on
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // Empty means no document is written, so the row runs on the defaults.
        const QByteArray defaults;
        const int alt = Qt::AltModifier;
        // An empty key with zero modifiers in an override leaves the command without a shortcut.
        QTest::newRow("next page unassigned")
            << QByteArray(R"({"overrides":{"nextPage":{"key":"","modifiers":0}}})") << 2
            << int(Qt::Key_BracketRight) << alt << "]";
        QTest::newRow("zoom in unassigned")
            << QByteArray(R"({"overrides":{"zoomIn":{"key":"","modifiers":0}}})") << 2 << int(Qt::Key_Equal)
            << alt << "=";
        // Combines an unassigned override with the same action listed under deletedActionIDs; the
        // key must still do nothing.
        QTest::newRow("deleted in an earlier release")
            << QByteArray(R"({"overrides":{"nextPage":{"key":"","modifiers":0}},"deletedActionIDs":["nextPage"]})")
            << 2 << int(Qt::Key_BracketRight) << alt << "]";
        QTest::newRow("nobody's combination") << defaults << 2 << int(Qt::Key_K) << alt << "k";
        QTest::newRow("default key without its modifier") << defaults << 2 << int(Qt::Key_BracketRight) << 0 << "]";
        // With Shift the key arrives as BraceRight typing "}", which differs from the default
        // combination.
        QTest::newRow("default key with Shift added")
            << defaults << 2 << int(Qt::Key_BraceRight) << int(Qt::AltModifier | Qt::ShiftModifier) << "}";
        // At the first and last page the paging commands have nowhere to go, so the model must
        // stay as it is.
        QTest::newRow("previous page on the first page") << defaults << 1 << int(Qt::Key_BracketLeft) << alt << "[";
        QTest::newRow("next page on the last page") << defaults << 5 << int(Qt::Key_BracketRight) << alt << "]";
        QTest::newRow("dead key") << defaults << 2 << int(Qt::Key_Dead_Acute) << alt << "";
        QTest::newRow("compose key") << defaults << 2 << int(Qt::Key_Multi_key) << alt << "";
        // Key code and text deliberately disagree in case, like a layout whose key code is the
        // capital and whose text is the small letter.
        QTest::newRow("Cyrillic letter") << defaults << 2 << 0x0429 << alt << QString(QChar(0x0449));
        QTest::newRow("Greek letter") << defaults << 2 << 0x03A6 << alt << QString(QChar(0x03C6));
        QTest::newRow("unknown key") << defaults << 2 << int(Qt::Key_unknown) << alt << "";
        // Key code 0 with two characters of text: a press the bridge cannot reduce to one key.
        QTest::newRow("two characters at once") << defaults << 2 << 0 << alt << "]]";
        QTest::newRow("Alt alone") << defaults << 2 << int(Qt::Key_Alt) << alt << "";
        QTest::newRow("Escape outside presentation") << defaults << 2 << int(Qt::Key_Escape) << alt << "";
    }
    void nothingFires() {
        QFETCH(QByteArray, document);
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QVERIFY(openReader());
        // The document is applied before navigating, so a reload triggered by the notification
        // cannot undo the start page.
        if (!document.isEmpty())
            shell->restoreShortcutDocument(document);
        shell->model().goToPage(page);
        QTRY_COMPARE(shell->model().pageIndex(), page - 1);
        // Settling before the snapshot keeps the goToPage report from being mistaken for an effect
        // of the key.
        settle();
        const Snapshot before = snapshot(shell->model());
        press(shell->handle(), key, Qt::KeyboardModifiers(modifiers), text);
        settle();
        QCOMPARE(snapshot(shell->model()), before);
        // Also shows that none of these presses closed the reader window.
        QVERIFY(shell->window()->isVisible());
    }

    // A stored override on a menu key is dropped: the key stays the menu's
    // (Ctrl+R reloads the file), the command it named does not run.
    void storedMenuKeyStaysTheMenus() {
        QVERIFY(openReader());
        // Overrides zoom in and zoom out onto r and p with modifiers 8. Pressing Ctrl+R below must
        // reach the menu's reload instead of the zoom command.
        shell->restoreShortcutDocument(
            QByteArray(R"({"overrides":{"zoomIn":{"key":"r","modifiers":8},"zoomOut":{"key":"p","modifiers":8}}})"));
        shell->model().goToPage(2);
        QTRY_COMPARE(shell->model().pageIndex(), 1);
        settle();
        const Snapshot before = snapshot(shell->model());
        press(shell->handle(), Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
        // Waits for the status text the reload sets, which shows the menu command ran.
        QTRY_VERIFY(shell->model().statusText().startsWith(QStringLiteral("已重新载入")));
        settle();
        const Snapshot after = snapshot(shell->model());
        // Status is left out of the comparison because the reload changed it; page, zoom and
        // presentation must match.
        QCOMPARE(after.page, before.page);
        QCOMPARE(after.zoom, before.zoom);
        QCOMPARE(after.presenting, before.presenting);
    }

    // Without a document every command is disabled: its key does nothing, as
    // its button would.
    void keysDoNothingWithoutADocument_data() { allActions(); }
    void keysDoNothingWithoutADocument() {
        QFETCH(int, action);
        shell = std::make_unique<Shell>();
        // An untitled reader has no document, so every command is disabled.
        shell->app->applicationOpenUntitledFile();
        QVERIFY(QTest::qWaitForWindowActive(shell->window()));
        const Snapshot before = snapshot(shell->model());
        const Combo combo = defaultCombo(A::Case(action));
        QTest::keyClick(shell->handle(), combo.key, combo.modifiers);
        settle();
        QCOMPARE(snapshot(shell->model()), before);
    }

    // Whatever widget of the reader has focus, Alt+] pages and Ctrl+F goes to
    // the search field with its text selected.
    void firesWhateverHasFocus_data() {
        QTest::addColumn<QString>("focus");
        for (const char* focus : {"pdf-drawing-view", "pdf-page-field", "pdf-search-field", "pdf-zoom-in"})
            QTest::newRow(focus) << QString::fromLatin1(focus);
    }
    void firesWhateverHasFocus() {
        QFETCH(QString, focus);
        QVERIFY(openReader());
        // The drawing is reached through the model; the other focus targets are found by object
        // name.
        QWidget* target = focus == QLatin1String("pdf-drawing-view")
                              ? static_cast<QWidget*>(shell->model().pdfView())
                              : shell->window()->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QLineEdit* search = shell->field("pdf-search-field");
        // Search text is set on the model, and the field mirrors it, which the wait below
        // confirms.
        shell->model().setSearchText(QStringLiteral("Page"));
        QTRY_COMPARE(search->text(), QStringLiteral("Page"));

        QTest::keyClick(shell->handle(), Qt::Key_BracketRight, Qt::AltModifier);
        QTRY_COMPARE(shell->model().pageIndex(), 2);
        // A text field that had focus must not have received the typed bracket; the search field
        // is skipped because it holds "Page".
        if (auto* edit = qobject_cast<QLineEdit*>(target); edit && edit != search)
            QCOMPARE(edit->text(), QString()); // nothing typed

        QTest::keyClick(shell->handle(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasFocus());
        // Ctrl+F moves focus to the search field with its whole text selected, and leaves the text
        // itself unchanged.
        QCOMPARE(search->selectedText(), QStringLiteral("Page"));
        QCOMPARE(search->text(), QStringLiteral("Page"));
        // In the search field now: Alt+] still pages.
        QTest::keyClick(shell->handle(), Qt::Key_BracketRight, Qt::AltModifier);
        // Paging from the search field leaves its text as it was, so the bracket was not typed
        // there.
        QTRY_COMPARE(shell->model().pageIndex(), 3);
        QCOMPARE(search->text(), QStringLiteral("Page"));
        QCOMPARE(shell->panelRuns, 0);
    }

    // Text fields keep their editing keys: with a command on Ctrl+→, Ctrl+Y or
    // Ctrl+Backspace, the page field moves its caret, redoes or deletes a word
    // instead; from the drawing the same keys fire the command.
    void textFieldsKeepTheirEditingKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("caretBefore");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<int>("caretAfter");
        const int ctrl = Qt::ControlModifier;
        // Caret at 0 in "12": Ctrl+→ jumps to the end of the word, position 2, and the page stays.
        QTest::newRow("Ctrl+→") << int(Qt::Key_Right) << ctrl << int(A::nextPage) << 0 << "12" << 2;
        QTest::newRow("Ctrl+Shift+→") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << int(A::nextPage) << 0 << "12" << 2;
        // Caret at 1: Ctrl+↑ leaves the field's text and caret as they were.
        QTest::newRow("Ctrl+↑") << int(Qt::Key_Up) << ctrl << int(A::actualSize) << 1 << "12" << 1;
        // Nothing to redo, so Ctrl+Y keeps "12" with the caret at 1.
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << int(A::zoomIn) << 1 << "12" << 1;
        // Caret at 2: Ctrl+Backspace deletes the word "12", leaving an empty field with the caret
        // at 0.
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << ctrl << int(A::zoomOut) << 2 << "" << 0;
    }
    void textFieldsKeepTheirEditingKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, action);
        QFETCH(int, caretBefore);
        QFETCH(QString, textAfter);
        QFETCH(int, caretAfter);
        QVERIFY(openReader());
        const Combo combo{Qt::Key(key), Qt::KeyboardModifiers(modifiers)};
        // What the bridge makes of that key press becomes the command's shortcut.
        const QKeyEvent recorded(QEvent::KeyPress, key, combo.modifiers);
        const auto shortcut = PDFViewerShortcutBridge().shortcut(recorded);
        QVERIFY(shortcut);
        QCOMPARE(shell->store().update(*shortcut, A::Case(action)), std::nullopt);

        QLineEdit* pageField = shell->field("pdf-page-field");
        pageField->setFocus();
        QTRY_VERIFY(pageField->hasFocus());
        // The digits go through the window handle, so the page field receives them as real typing.
        QTest::keyClick(shell->handle(), '1');
        QTest::keyClick(shell->handle(), '2');
        QCOMPARE(pageField->text(), QStringLiteral("12"));
        pageField->setCursorPosition(caretBefore);
        // prepare runs after typing, so the snapshot captures the state the command would change.
        prepare(A::Case(action));
        settle();
        const Snapshot before = snapshot(shell->model());
        QTest::keyClick(shell->handle(), combo.key, combo.modifiers);
        settle();
        // From the page field the key must do only its editing: the model stays as it was, and
        // text and caret match the row.
        QCOMPARE(snapshot(shell->model()), before);
        QCOMPARE(pageField->text(), textAfter);
        QCOMPARE(pageField->cursorPosition(), caretAfter);

        shell->model().pdfView()->setFocus();
        QTRY_VERIFY(shell->model().pdfView()->hasFocus());
        QTest::keyClick(shell->handle(), combo.key, combo.modifiers);
        // From the drawing, the same combination fires the command against the snapshot taken
        // before.
        QVERIFY2(fired(A::Case(action), before), toString(snapshot(shell->model())));
    }

    // A held key repeats paging, zoom and rotation; the presentation toggle
    // takes the first press only.
    void heldKeysRepeat_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("next page") << int(A::nextPage);
        QTest::newRow("zoom in") << int(A::zoomIn);
        QTest::newRow("zoom out") << int(A::zoomOut);
        QTest::newRow("rotate right") << int(A::rotateRight);
        QTest::newRow("presentation") << int(A::togglePresentation);
    }
    void heldKeysRepeat() {
        QFETCH(int, action);
        constexpr int repeats = 2;
        QVERIFY(openReader());
        const A command = A::Case(action);
        const Combo combo = defaultCombo(command);
        prepare(command);
        int rotations = 0;
        // Rotations all set the same status text, so the snapshot cannot count them; this counts
        // each status change to the rotated-right text instead.
        connect(&shell->model(), &PDFViewerModel::statusTextChanged, this, [&] {
            if (shell->model().statusText() == PDFViewerTexts::rotatedRight())
                ++rotations;
        });
        const Snapshot before = snapshot(shell->model());
        // One normal press, which also sends its release, followed by repeated presses without
        // releases, as a held key delivers them.
        press(shell->handle(), combo.key, combo.modifiers, QString(), false);
        for (int i = 0; i < repeats; ++i)
            press(shell->handle(), combo.key, combo.modifiers, QString(), true);
        settle();
        const Snapshot after = snapshot(shell->model());
        // Three steps of 1.12 from 100 %: 140 %; of 1 / 1.12: 71 %.
        switch (command) {
        case A::nextPage:
            // One press plus two repeats from index 1 ends at index 4, the last page; polled
            // because page changes are reported on a later turn.
            QTRY_COMPARE(shell->model().pageIndex(), before.page + 1 + repeats);
            break;
        case A::zoomIn:
            // prepare set 100 %; three steps of 1.12 give 140.49, shown as 140.
            QCOMPARE(after.zoom, 140);
            break;
        case A::zoomOut:
            // Three steps of 1 / 1.12 from 100 give 71.18, shown as 71.
            QCOMPARE(after.zoom, 71);
            break;
        case A::rotateRight:
            QCOMPARE(rotations, 1 + repeats);
            break;
        case A::togglePresentation:
            // Toggled once: the repeats do not switch presentation back.
            QCOMPARE(after.presenting, !before.presenting);
            break;
        default:
            QFAIL("no such row");
        }
    }

    // While a recorder of the settings window records, it gets the keys:
    // nothing is dispatched in any reader window.
    void recordingSuppressesDispatch() {
        QVERIFY(openReader());
        shell->app->showSettings();
        PlatformWindow* settings = shell->app->settingsWindow();
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowActive(settings));
        auto* recorder = settings->findChild<PDFShortcutRecorderButton*>(
            QStringLiteral("pdf-shortcut-recorder-zoomIn"));
        QVERIFY(recorder);
        // From here until the recorder takes a combination, reader windows must not dispatch keys.
        recorder->beginRecordingAction();
        QVERIFY(recorder->isRecordingShortcut());
        const Snapshot before = snapshot(shell->model());

        // A key meant for the reader while recording: not dispatched.
        QTest::keyClick(shell->handle(), Qt::Key_BracketRight, Qt::AltModifier);
        settle();
        QCOMPARE(snapshot(shell->model()), before);
        QVERIFY(recorder->isRecordingShortcut());

        // The recorder takes Ctrl+Alt+I for zoom in; the reader saw nothing.
        QTest::keyClick(settings->windowHandle(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(!recorder->isRecordingShortcut());
        // Modifiers 10 are the value this file's other comments give for Ctrl+Alt, so the store
        // now holds exactly the recorded press.
        QCOMPARE(shell->store().configuration().activeShortcut(A::zoomIn),
                 PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("i")), PDFViewerShortcutModifiers(10)));
        settle();
        QCOMPARE(snapshot(shell->model()), before);

        // The new combination works in the reader at once.
        shell->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell->window()));
        QTest::keyClick(shell->handle(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(shell->model().zoomPercentage() > before.zoom);
    }

    // The fixed keys: Ctrl+F is inert while presenting (the field is hidden),
    // Ctrl+Shift+W closes the reader, Ctrl+O opens the panel once (menu only).
    void fixedKeys() {
        QVERIFY(openReader());
        QLineEdit* search = shell->field("pdf-search-field");
        shell->model().enterPresentationMode(false);
        // While presenting, Ctrl+F must neither focus the hidden field nor end presentation.
        QTest::keyClick(shell->handle(), Qt::Key_F, Qt::ControlModifier);
        settle();
        QVERIFY(!search->hasFocus());
        QVERIFY(shell->model().isPresentationMode());
        QTest::keyClick(shell->handle(), Qt::Key_Escape);
        QTRY_VERIFY(!shell->model().isPresentationMode());

        QTest::keyClick(shell->handle(), Qt::Key_O, Qt::ControlModifier);
        // The stub panel returns no files, so nothing opens; settling afterwards shows the panel
        // ran only once.
        QTRY_COMPARE(shell->panelRuns, 1);
        settle();
        QCOMPARE(shell->panelRuns, 1);

        QTest::keyClick(shell->handle(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        // Closing the only reader empties the application's reader list.
        QTRY_VERIFY(shell->app->readers().empty());
    }
};

QTEST_MAIN(TestReaderShortcuts)
#include "tst_reader_shortcuts.moc"
