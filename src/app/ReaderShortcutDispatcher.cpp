#include "app/ReaderShortcutDispatcher.h"

#include "feature/shortcuts/PDFShortcutRecorderButton.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFViewerCommands.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The search field of a reader window, by its accessibility identifier.
const QString searchFieldIdentifier = QStringLiteral("pdf-search-field");

bool isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The keys a text field keeps for itself: typing (no Ctrl, Alt or Super),
// moving the caret without Alt, and the platform's standard editing
// combinations.
bool isTextEditingKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return !(held & Qt::AltModifier);
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
        if ((held & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::ControlModifier)
            return true;
        break;
    default:
        break;
    }
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::SelectAll,
        QKeySequence::Deselect,
        QKeySequence::Backspace,
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    for (QKeySequence::StandardKey key : editing) {
        if (event.matches(key))
            return true;
    }
    return false;
}

// A shortcut recorder that is recording gets every key, wherever it is.
bool aRecorderIsRecording() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const auto* recorder = qobject_cast<const PDFShortcutRecorderButton*>(top->focusWidget());
        if (recorder && recorder->isRecordingShortcut())
            return true;
    }
    return false;
}

} // namespace

ReaderShortcutDispatcher::ReaderShortcutDispatcher(QWidget* window, PDFViewerModel& model,
                                                   PDFViewerShortcutStore& shortcuts)
    : QObject(window), m_window(window), m_model(&model), m_shortcuts(&shortcuts) {
    qApp->installEventFilter(this);
    m_deadKeys = std::make_unique<DeadKeyInterceptor>(
        m_bridge.layout(), [this](QWindow* target, const QKeyEvent& event) { return interceptDeadKey(target, event); });
}

ReaderShortcutDispatcher::~ReaderShortcutDispatcher() {
    if (qApp)
        qApp->removeEventFilter(this);
}

PDFViewerShortcut ReaderShortcutDispatcher::focusSearchShortcut() {
    return PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("f")), PDFViewerShortcutModifiers::command());
}

PDFViewerShortcut ReaderShortcutDispatcher::closeWindowShortcut() {
    return PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("w")),
                             PDFViewerShortcutModifiers::command() | PDFViewerShortcutModifiers::shift());
}

ReaderShortcutDispatcher::Binding ReaderShortcutDispatcher::binding(const QKeyEvent& event,
                                                                    const QWidget* focus) const {
    if (!m_shortcuts || PDFViewerShortcutBridge::isModifierKey(event))
        return {};
    // The key's own character first, then its US-position stand-in (a layout
    // that cannot type "[" unmodified reaches Alt+[ there).
    const QList<PDFViewerShortcut> pressed = m_bridge.shortcuts(event);
    const PDFViewerShortcutConfiguration& configuration = m_shortcuts->configuration();
    Binding found;
    for (const PDFViewerShortcut& candidate : pressed) {
        if (candidate == focusSearchShortcut()) {
            found = FixedKey::focusSearch;
        } else if (candidate == closeWindowShortcut()) {
            found = FixedKey::closeWindow;
        } else {
            for (PDFViewerShortcutAction action : PDFViewerShortcutAction::allCases()) {
                if (configuration.activeShortcut(action) == candidate) {
                    found = action;
                    break;
                }
            }
        }
        if (!std::holds_alternative<std::monostate>(found))
            break;
    }
    if (std::holds_alternative<std::monostate>(found))
        return {};
    if (isTextField(focus) && isTextEditingKey(event))
        return {};
    if (aRecorderIsRecording() || menuClaims(event))
        return {};
    return found;
}

bool ReaderShortcutDispatcher::menuClaims(const QKeyEvent& event) const {
    if (!m_window)
        return false;
    const QKeySequence pressed(event.keyCombination());
    const QList<QAction*> actions = m_window->findChildren<QAction*>();
    for (const QAction* action : actions) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& sequence : action->shortcuts()) {
            if (sequence.matches(pressed) == QKeySequence::ExactMatch)
                return true;
        }
    }
    return false;
}

bool ReaderShortcutDispatcher::isFirstDelivery(const QWidget* receiver) const {
    // Qt hands a key event to the window's focus widget (or to the window when
    // nothing has focus) and then up its parents while nobody accepts it; only
    // the first of those deliveries counts.
    const QWidget* focus = m_window->focusWidget();
    return receiver == (focus ? focus : m_window.data());
}

bool ReaderShortcutDispatcher::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (m_menuBarMayArm && (type == QEvent::KeyPress || type == QEvent::KeyRelease))
        followAltAfterDeadKey(static_cast<const QKeyEvent&>(*event));
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    if (!m_window || !m_model || !watched->isWidgetType())
        return false;
    const auto* receiver = static_cast<const QWidget*>(watched);
    if (receiver->window() != m_window || !isFirstDelivery(receiver))
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const Binding bound = binding(key, receiver);
    if (std::holds_alternative<std::monostate>(bound))
        return false;
    event->accept();
    if (type == QEvent::KeyPress)
        run(bound, key.isAutoRepeat());
    return true;
}

bool ReaderShortcutDispatcher::interceptDeadKey(const QWindow* target, const QKeyEvent& event) {
    if (!m_window || !m_model || target != m_window->windowHandle() || !m_window->isActiveWindow())
        return false;
    QWidget* focus = m_window->focusWidget();
    QWidget* receiver = focus ? focus : m_window.data();
    // Only where an input method takes the key first; everywhere else Qt
    // delivers the press and eventFilter() reads it as usual.
    if (!receiver->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const Binding bound = binding(event, receiver);
    if (std::holds_alternative<std::monostate>(bound))
        return false;
    m_consumedDeadKey = event.key();
    disarmMenuBar(m_consumedDeadKey);
    // The X server's presses are read before Qt has delivered the ones that
    // came earlier: Alt's press may still be on its way and arm the menu bar
    // after this. Until Alt goes up, its press disarms it again.
    m_menuBarMayArm = event.modifiers() & (Qt::AltModifier | Qt::MetaModifier);
    run(bound, false);
    return true;
}

void ReaderShortcutDispatcher::disarmMenuBar(int consumedKey) {
    // The menu bar, armed by Alt's press, opens on Alt's release unless it
    // sees another key in between (it watches every object's key events while
    // armed). It never sees a consumed press, so it is shown the key's
    // release on a receiver of its own, which nothing else handles.
    QObject sink;
    QKeyEvent release(QEvent::KeyRelease, consumedKey, Qt::AltModifier);
    QCoreApplication::sendEvent(&sink, &release);
}

void ReaderShortcutDispatcher::followAltAfterDeadKey(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Alt && event.key() != Qt::Key_Meta) {
        if (event.type() == QEvent::KeyPress && !PDFViewerShortcutBridge::isModifierKey(event))
            m_menuBarMayArm = false; // another key: the menu bar disarms itself
        return;
    }
    if (event.type() == QEvent::KeyRelease) {
        m_menuBarMayArm = false;
        return;
    }
    m_menuBarMayArm = false; // no recursion through the release shown below
    disarmMenuBar(m_consumedDeadKey);
    m_menuBarMayArm = true;
}

void ReaderShortcutDispatcher::run(const Binding& binding, bool isAutoRepeat) {
    if (const auto* action = std::get_if<PDFViewerShortcutAction>(&binding)) {
        if (isAutoRepeat && *action == PDFViewerShortcutAction::togglePresentation)
            return;
        if (m_model)
            PDFViewerCommands::perform(*m_model, *action);
        return;
    }
    if (isAutoRepeat)
        return;
    switch (std::get<FixedKey>(binding)) {
    case FixedKey::focusSearch:
        focusSearchField();
        break;
    case FixedKey::closeWindow:
        if (m_window)
            m_window->close();
        break;
    }
}

void ReaderShortcutDispatcher::focusSearchField() {
    if (!m_window)
        return;
    auto* field = m_window->findChild<QLineEdit*>(searchFieldIdentifier);
    if (!field || !field->isVisible() || !field->isEnabled())
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}
