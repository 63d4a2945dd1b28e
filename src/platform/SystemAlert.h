#pragma once

// The system alert sound, behind a seam so tests can count alerts instead of
// hearing them. Inject one instance into whatever reports failures audibly.
// Thread: main thread.
class SystemAlert {
public:
    virtual ~SystemAlert() = default;
    virtual void beep() = 0;
};

// Sounds the desktop's alert through the running QApplication; does nothing
// when no QApplication exists (a core-only process has no desktop to ask).
class ApplicationSystemAlert final : public SystemAlert {
public:
    void beep() override;
};
