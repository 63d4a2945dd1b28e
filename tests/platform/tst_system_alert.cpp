#include "CountingSystemAlert.h"
#include "platform/SystemAlert.h"

#include <QTest>
#include <memory>

class TestSystemAlert : public QObject {
    Q_OBJECT
private slots:
    void realAlertSoundsThroughTheApplication() {
        // On the offscreen platform this reaches the platform integration and
        // returns; what matters is that it is safe to call from the seam.
        std::unique_ptr<SystemAlert> alert = std::make_unique<ApplicationSystemAlert>();
        alert->beep();
        alert->beep();
    }

    void doubleCountsEveryAlert() {
        CountingSystemAlert counting;
        SystemAlert& alert = counting;
        QCOMPARE(counting.beepCount(), 0);
        alert.beep();
        alert.beep();
        QCOMPARE(counting.beepCount(), 2);
    }
};

QTEST_MAIN(TestSystemAlert)
#include "tst_system_alert.moc"
