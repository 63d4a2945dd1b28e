#include "platform/KeyboardLayout.h"

#include <QAbstractNativeEventFilter>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit"; keep it out of C++'s way.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Keys recognised by their Qt key, whatever the layout, with the character
// the desktop toolkit gives them.
char32_t fixedCharacter(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xF704 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Up:
        return 0xF700;
    case Qt::Key_Down:
        return 0xF701;
    case Qt::Key_Left:
        return 0xF702;
    case Qt::Key_Right:
        return 0xF703;
    case Qt::Key_Insert:
        return 0xF727;
    case Qt::Key_Delete:
        return 0xF728;
    case Qt::Key_Home:
        return 0xF729;
    case Qt::Key_End:
        return 0xF72B;
    case Qt::Key_PageUp:
        return 0xF72C;
    case Qt::Key_PageDown:
        return 0xF72D;
    case Qt::Key_Print:
    case Qt::Key_SysReq: // Alt+Print
        return 0xF72E;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Backspace:
        return 0x7F;
    case Qt::Key_Space:
        return 0x20;
    default:
        return 0;
    }
}

// The unshifted character of a shifted symbol on the US layout.
char32_t usUnshifted(char32_t c) {
    static constexpr char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static constexpr char plain[] = "1234567890-=[]\\;',./`";
    for (size_t i = 0; i + 1 < sizeof(shifted); ++i) {
        if (char32_t(shifted[i]) == c)
            return char32_t(plain[i]);
    }
    if (c >= U'A' && c <= U'Z')
        return c - U'A' + U'a';
    return c;
}

QString textOf(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

bool isPrintable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

// Qt's key paired back to its unshifted US-layout character; empty for named keys.
QString usPairing(int key) {
    // Qt's key codes below 0x01000000 are the Unicode code point of the
    // key's (upper-case) character; everything above is a named key.
    if (key <= 0 || key >= 0x01000000)
        return QString();
    const char32_t c = usUnshifted(char32_t(key));
    if (!isPrintable(c))
        return QString();
    return c < 0x80 ? textOf(c) : textOf(c).toLower();
}

// The printable character of level one of code in group, or 0.
char32_t levelOneCharacter(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t group) {
    if (!keymap || code < xkb_keymap_min_keycode(keymap) || code > xkb_keymap_max_keycode(keymap))
        return 0;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, code);
    if (groups == 0)
        return 0;
    // A key with fewer groups than the keymap wraps, as the X server does.
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, code, group % groups, 0, &syms) != 1)
        return 0;
    const char32_t c = xkb_keysym_to_utf32(syms[0]);
    return isPrintable(c) ? c : 0;
}

// A key of the numeric keypad (its level one is a KP_ keysym).
bool isKeypadKey(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t group) {
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, code);
    if (groups == 0)
        return false;
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, code, group % groups, 0, &syms) != 1)
        return false;
    return syms[0] >= XKB_KEY_KP_Space && syms[0] <= XKB_KEY_KP_Equal;
}

// Whether some level of `code` in `group` (wrapped into the key's groups)
// carries a keysym that `matches`.
template <typename Predicate>
bool anyLevelHolds(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t group, Predicate matches) {
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, code);
    if (groups == 0)
        return false;
    group %= groups;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, group);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, group, level, &syms);
        for (int i = 0; i < count; ++i) {
            if (matches(syms[i]))
                return true;
        }
    }
    return false;
}

bool groupHoldsKeysym(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t group, xkb_keysym_t sym) {
    return anyLevelHolds(keymap, code, group, [sym](xkb_keysym_t candidate) { return candidate == sym; });
}

// Same test for events without a keysym (Wayland may leave it out): the
// upper-cased character of some level equals Qt's key.
bool groupHoldsQtKey(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t group, int key) {
    if (key <= 0 || key >= 0x01000000)
        return false;
    const QString wanted = textOf(char32_t(key)).toUpper();
    return anyLevelHolds(keymap, code, group, [&wanted](xkb_keysym_t candidate) {
        const char32_t c = xkb_keysym_to_utf32(candidate);
        return c != 0 && textOf(c).toUpper() == wanted;
    });
}

// Marks the display keymap stale when the X server announces a new keyboard
// or a changed map (setxkbmap, hot-plugging). Qt's own connection already
// selects these XKB events; the filter only looks and lets Qt handle them.
class XkbKeymapWatcher : public QAbstractNativeEventFilter {
public:
    XkbKeymapWatcher(uint8_t eventBase, bool* stale) : m_eventBase(eventBase), m_stale(stale) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != m_eventBase)
            return false;
        // Every XKB event carries its own type in the second byte.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
            *m_stale = true;
        return false;
    }

private:
    uint8_t m_eventBase;
    bool* m_stale;
};

QString unquoted(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

struct KeyboardLayout::Keymap {
    enum class Source { Names, Display };
    Source source = Source::Names;
    QString layoutName; // Names: the layout asked for; empty: the session's
    bool loaded = false;

    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_keymap* us = nullptr; // the US layout, for the US position of a key

    // Display source only.
    QPointer<QGuiApplication> application;
    xcb_connection_t* connection = nullptr;
    int32_t deviceId = -1;
    bool stale = false;
    std::unique_ptr<XkbKeymapWatcher> watcher;

    // Level-one characters of each group of keymap; cleared with the keymap.
    QHash<xkb_layout_index_t, QSet<char32_t>> levelOneByGroup;

    ~Keymap() {
        if (watcher && application)
            application->removeNativeEventFilter(watcher.get());
        if (keymap)
            xkb_keymap_unref(keymap);
        if (us)
            xkb_keymap_unref(us);
        if (context)
            xkb_context_unref(context);
    }

    bool ensureContext() {
        if (context)
            return true;
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (context) // compiling an unknown layout logs through xkbcommon; keep it quiet
            xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
        return context != nullptr;
    }

    void replaceKeymap(xkb_keymap* fresh) {
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = fresh;
        levelOneByGroup.clear();
    }

    void loadFromNames() {
        if (!ensureContext())
            return;
        RuleNames session;
        const QString layout = layoutName;
        if (layout.isEmpty())
            session = KeyboardLayout::sessionRuleNames();
        else
            session.layout = layout;
        const QByteArray rules = session.rules.toUtf8(), model = session.model.toUtf8(),
                         layoutBytes = session.layout.toUtf8(), variant = session.variant.toUtf8(),
                         options = session.options.toUtf8();
        xkb_rule_names names{};
        names.rules = rules.isEmpty() ? nullptr : rules.constData();
        names.model = model.isEmpty() ? nullptr : model.constData();
        names.layout = layoutBytes.isEmpty() ? nullptr : layoutBytes.constData();
        names.variant = variant.isEmpty() ? nullptr : variant.constData();
        names.options = options.isEmpty() ? nullptr : options.constData();
        replaceKeymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    // Connects to the display's XKB once; false when this is no X11 session.
    bool attachDisplay() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection() || !ensureContext())
            return false;
        uint8_t eventBase = 0;
        if (!xkb_x11_setup_xkb_extension(x11->connection(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                         nullptr, nullptr, &eventBase, nullptr))
            return false;
        const int32_t device = xkb_x11_get_core_keyboard_device_id(x11->connection());
        if (device < 0)
            return false;
        application = app;
        connection = x11->connection();
        deviceId = device;
        watcher = std::make_unique<XkbKeymapWatcher>(eventBase, &stale);
        app->installNativeEventFilter(watcher.get());
        source = Source::Display;
        return true;
    }

    void loadFromDisplay() {
        stale = false;
        if (!application) { // the application is gone: keep what we have
            connection = nullptr;
            return;
        }
        replaceKeymap(
            xkb_x11_keymap_new_from_device(context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    // Loads on first use and after the display announced a new keymap.
    void ensureLoaded() {
        if (!loaded) {
            loaded = true;
            if (source == Source::Display && attachDisplay())
                loadFromDisplay();
            else {
                source = Source::Names;
                loadFromNames();
            }
        } else if (source == Source::Display && stale && connection) {
            loadFromDisplay();
        }
    }

    xkb_keymap* usKeymap() {
        if (!us && ensureContext()) {
            xkb_rule_names names{};
            names.layout = "us";
            names.variant = "";
            names.options = "";
            us = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        return us;
    }

    const QSet<char32_t>& levelOneCharacters(xkb_layout_index_t group) {
        auto found = levelOneByGroup.find(group);
        if (found != levelOneByGroup.end())
            return *found;
        // The keypad does not count: its "=" or "-" is not where a user looks
        // for the key (and many keyboards have no keypad "=" at all).
        QSet<char32_t> characters;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
             ++code) {
            if (isKeypadKey(keymap, code, group))
                continue;
            if (const char32_t c = levelOneCharacter(keymap, code, group))
                characters.insert(c);
        }
        return *levelOneByGroup.insert(group, characters);
    }

    // The group of keymap that describes the event's key, or nothing. The
    // group the event carries comes first (X11 puts the XKB group in bits 13
    // and 14 of the core state).
    std::optional<xkb_layout_index_t> agreeingGroup(const QKeyEvent& event) const {
        const xkb_keycode_t code = event.nativeScanCode();
        if (!keymap || code == 0 || code < xkb_keymap_min_keycode(keymap) ||
            code > xkb_keymap_max_keycode(keymap))
            return std::nullopt;
        const xkb_layout_index_t groups = xkb_keymap_num_layouts(keymap);
        if (groups == 0)
            return std::nullopt;
        const xkb_layout_index_t preferred =
            source == Source::Display ? ((event.nativeModifiers() >> 13) & 0x3) % groups : 0;
        const quint32 reportedSym = event.nativeVirtualKey();
        auto agrees = [&](xkb_layout_index_t group) {
            return reportedSym != 0 ? groupHoldsKeysym(keymap, code, group, reportedSym)
                                    : groupHoldsQtKey(keymap, code, group, event.key());
        };
        if (agrees(preferred))
            return preferred;
        for (xkb_layout_index_t group = 0; group < groups; ++group) {
            if (group != preferred && agrees(group))
                return group;
        }
        return std::nullopt;
    }
};

KeyboardLayout::KeyboardLayout() : m_keymap(std::make_unique<Keymap>()) {
    m_keymap->source = Keymap::Source::Display; // falls back to the session's names off X11
}

KeyboardLayout::KeyboardLayout(const QString& layout) : m_keymap(std::make_unique<Keymap>()) {
    m_keymap->layoutName = layout;
}

KeyboardLayout::~KeyboardLayout() = default;

bool KeyboardLayout::hasKeymap() const {
    m_keymap->ensureLoaded();
    return m_keymap->keymap != nullptr;
}

bool KeyboardLayout::readsDisplayKeymap() const {
    m_keymap->ensureLoaded();
    return m_keymap->source == Keymap::Source::Display && m_keymap->keymap != nullptr;
}

KeyCharacters KeyboardLayout::characters(const QKeyEvent& event) const {
    const int key = event.key();
    if (const char32_t fixed = fixedCharacter(key))
        return {textOf(fixed), QString()};
    Keymap& k = *m_keymap;
    k.ensureLoaded();
    std::optional<xkb_layout_index_t> group = k.agreeingGroup(event);
    if (!group && k.source == Keymap::Source::Display && event.nativeScanCode() != 0 && k.connection) {
        // A keymap change whose notice has not arrived yet: read it again once.
        k.stale = true;
        k.ensureLoaded();
        group = k.agreeingGroup(event);
    }
    if (!group)
        return {usPairing(key), QString()};

    const xkb_keycode_t code = event.nativeScanCode();
    KeyCharacters result;
    if (const char32_t c = levelOneCharacter(k.keymap, code, *group))
        result.unmodified = textOf(c);
    else // the keypad's digits sit on level two; dead and compose keys have nothing
        result.unmodified = usPairing(key);
    const char32_t us = levelOneCharacter(k.usKeymap(), code, 0);
    if (us != 0 && us < 0x80 && textOf(us) != result.unmodified && !k.levelOneCharacters(*group).contains(us))
        result.usPosition = textOf(us);
    return result;
}

quint32 KeyboardLayout::displayKeysym(quint32 keycode, quint32 coreState) const {
    Keymap& k = *m_keymap;
    k.ensureLoaded();
    if (k.source != Keymap::Source::Display || !k.keymap || keycode < xkb_keymap_min_keycode(k.keymap) ||
        keycode > xkb_keymap_max_keycode(k.keymap))
        return 0;
    xkb_state* state = xkb_state_new(k.keymap);
    if (!state)
        return 0;
    // The core state's low byte holds the modifier bits, which XKB's real
    // modifiers share (Shift, Lock, Control, Mod1 … Mod5).
    xkb_state_update_mask(state, coreState & 0xFF, 0, 0, 0, 0, (coreState >> 13) & 0x3);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
    xkb_state_unref(state);
    return sym;
}

KeyboardLayout::RuleNames KeyboardLayout::sessionRuleNames(const QString& keyboardFile) {
    RuleNames names;
    names.rules = qEnvironmentVariable("XKB_DEFAULT_RULES");
    names.model = qEnvironmentVariable("XKB_DEFAULT_MODEL");
    names.layout = qEnvironmentVariable("XKB_DEFAULT_LAYOUT");
    names.variant = qEnvironmentVariable("XKB_DEFAULT_VARIANT");
    names.options = qEnvironmentVariable("XKB_DEFAULT_OPTIONS");
    if (names != RuleNames())
        return names;
    QFile file(keyboardFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    // Shell assignments, one a line: XKBLAYOUT="de,us". Bounded: the file is tiny.
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed();
        const QString value = unquoted(line.mid(equals + 1));
        if (name == u"XKBMODEL")
            names.model = value;
        else if (name == u"XKBLAYOUT")
            names.layout = value;
        else if (name == u"XKBVARIANT")
            names.variant = value;
        else if (name == u"XKBOPTIONS")
            names.options = value;
    }
    return names;
}
