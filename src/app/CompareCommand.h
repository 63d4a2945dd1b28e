#pragma once

class PDFViewerModel;
class QAction;

// Binds the file menu's "与另一版本对比…" to `model`: enabled while a document
// is shown (and no open is under way); triggering it shows the open panel and
// compares the chosen file with the shown document. The item holds the model
// weakly. Thread: main thread.
void bindCompareCommand(PDFViewerModel& model, QAction* item);
