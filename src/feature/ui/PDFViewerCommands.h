#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

class PDFViewerModel;

// The ten viewer commands as the toolbar runs them: one rule for when each can
// act and one operation that runs it on a model. The toolbar buttons and any
// host that binds the configured shortcuts to keys share these, so a key does
// exactly what its button does and is refused exactly when its button is
// disabled.
//
// Enabled rules: every command needs a document with pages; previous page
// also needs a page before the current one, next page a page after it.
// Previous/next page go through the drawing view's own page commands (the
// model's page index follows); presentation toggles with the system full
// screen.
//
// Thread: main thread.
namespace PDFViewerCommands {

bool canPerform(const PDFViewerModel& model, PDFViewerShortcutAction action);
// Runs action when canPerform allows it; otherwise does nothing (no message,
// no beep: a command that cannot act is disabled, not answered).
void perform(PDFViewerModel& model, PDFViewerShortcutAction action);

} // namespace PDFViewerCommands
