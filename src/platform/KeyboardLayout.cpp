#include "platform/KeyboardLayout.h"

#include <QKeyEvent>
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

} // namespace

struct KeyboardLayout::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }
};

KeyboardLayout::KeyboardLayout(const QString& layout) : m_keymap(std::make_unique<Keymap>()) {
    m_keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_keymap->context)
        return;
    // Compiling an unknown layout logs through xkbcommon; keep it quiet.
    xkb_context_set_log_level(m_keymap->context, XKB_LOG_LEVEL_CRITICAL);
    const QByteArray layoutName = layout.toUtf8();
    xkb_rule_names names{};
    if (!layout.isEmpty())
        names.layout = layoutName.constData();
    m_keymap->keymap = xkb_keymap_new_from_names(m_keymap->context, layout.isEmpty() ? nullptr : &names,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
}

KeyboardLayout::~KeyboardLayout() = default;

bool KeyboardLayout::hasKeymap() const {
    return m_keymap->keymap != nullptr;
}

QString KeyboardLayout::levelOneCharacters(const QKeyEvent& event) const {
    xkb_keymap* keymap = m_keymap->keymap;
    const xkb_keycode_t code = event.nativeScanCode();
    if (!keymap || code == 0 || code < xkb_keymap_min_keycode(keymap) ||
        code > xkb_keymap_max_keycode(keymap) || xkb_keymap_num_layouts_for_key(keymap, code) == 0)
        return QString();
    // Trust the keymap only when it describes the keyboard that sent the event.
    const quint32 reportedSym = event.nativeVirtualKey();
    bool agrees = false;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
    for (xkb_level_index_t level = 0; level < levels && !agrees; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
        for (int i = 0; i < count && !agrees; ++i) {
            if (reportedSym != 0) {
                agrees = syms[i] == reportedSym;
            } else {
                const char32_t c = xkb_keysym_to_utf32(syms[i]);
                agrees =
                    c != 0 && QString::fromUcs4(&c, 1).toUpper() == textOf(char32_t(event.key())).toUpper();
            }
        }
    }
    if (!agrees)
        return QString();
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) != 1)
        return QString();
    const char32_t c = xkb_keysym_to_utf32(syms[0]);
    return isPrintable(c) ? textOf(c) : QString();
}

QString KeyboardLayout::unmodifiedCharacters(const QKeyEvent& event) const {
    const int key = event.key();
    if (const char32_t fixed = fixedCharacter(key))
        return textOf(fixed);
    const QString fromKeymap = levelOneCharacters(event);
    if (!fromKeymap.isEmpty())
        return fromKeymap;
    // Qt's key codes below 0x01000000 are the Unicode code point of the
    // key's (upper-case) character; everything above is a named key.
    if (key <= 0 || key >= 0x01000000)
        return QString();
    const char32_t c = usUnshifted(char32_t(key));
    if (!isPrintable(c))
        return QString();
    return c < 0x80 ? textOf(c) : textOf(c).toLower();
}
