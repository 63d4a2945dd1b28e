#pragma once

// The optional content ("layers") of a document as the user sees it. Plain
// values; nothing here depends on the engine.

#include <QList>
#include <QString>

// One line of the layer list of the document's default configuration, in the
// file's own order (its /Order), or, for a file that gives no order, one
// checkbox per layer in the order of its layer array.
struct PdfLayer {
    enum class Kind {
        Label,    // a heading of a group; never toggled
        Checkbox, // a layer shown or hidden on its own
        Radio,    // a layer of a group of which at most one is shown
    };

    QString text;  // the name as the file gives it; empty when the file gives none
    int depth = 0; // nesting level, 0 at the top
    Kind kind = Kind::Checkbox;
    bool selected = false; // shown (Label: always false)
    bool locked = false;   // the file forbids changing it

    bool isToggleable() const { return kind != Kind::Label && !locked; }
    friend bool operator==(const PdfLayer&, const PdfLayer&) = default;
};

// The whole list. `hasOptionalContent` is true for a file with layers even
// when their list is empty or cut short.
struct PdfLayerList {
    // More entries than this are not listed (a file may claim any number;
    // a list this long is already more than a person scans in a menu).
    static constexpr int kMaximumEntries = 2000;

    QList<PdfLayer> entries;
    bool hasOptionalContent = false;
    // The file has more entries than kMaximumEntries; only the first are listed.
    bool truncated = false;
    // The file's order of its layers was over the walk's budget (more items
    // than its objects can honestly hold, or too many of them failing to
    // load) and is ignored: the layers are listed flat, one checkbox each, as
    // far as they load.
    bool orderIgnored = false;

    // Which entries are shown, by index: the part of the list that changes the pixels.
    QList<bool> selection() const {
        QList<bool> out;
        out.reserve(entries.size());
        for (const PdfLayer& e : entries)
            out.append(e.selected);
        return out;
    }
    friend bool operator==(const PdfLayerList&, const PdfLayerList&) = default;
};
