// The wrapping layout of the comparison bar: at any width every control
// keeps its full size, none overlaps another or leaves the bar, and the bar
// grows in height instead.

#include "feature/ui/PDFFlowLayout.h"

#include <QApplication>
#include <QToolButton>
#include <QtTest>

class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void everyControlWhole_data() {
        QTest::addColumn<int>("width");
        // At 2000 pixels the bar is wider than all eight buttons side by side, so this row takes
        // the one-line branch at the end.
        QTest::newRow("all on one line") << 2000;
        QTest::newRow("two lines") << 500;
        QTest::newRow("one control a line") << 120;
    }
    void everyControlWhole() {
        QFETCH(int, width);
        QWidget bar;
        auto* flow = new PDFFlowLayout(&bar, 6);
        flow->setContentsMargins(8, 3, 8, 3);
        QList<QToolButton*> buttons;
        for (const char* text : {"对比", "当前：new　对比：old", "叠加", "只看当前", "只看对比", "手动对齐…", "下一处变化",
                                 "结束对比"}) {
            auto* b = new QToolButton;
            b->setText(QString::fromUtf8(text));
            flow->addWidget(b);
            buttons << b;
        }
        // The bar gets exactly the height the layout asks for at this width, so a control that
        // leaves the bar means the layout sized itself wrongly.
        const int height = flow->heightForWidth(width);
        bar.resize(width, height);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Lets the pending layout pass run so that the buttons' geometries are final before they
        // are read.
        QApplication::processEvents();
        for (QToolButton* b : buttons) {
            QCOMPARE(b->size(), b->sizeHint());
            QVERIFY2(bar.rect().contains(b->geometry()) || b->sizeHint().width() > width - 16,
                     qPrintable(b->text()));
            for (QToolButton* other : buttons)
                QVERIFY(other == b || !other->geometry().intersects(b->geometry()));
        }
        const int lineHeight = buttons.first()->sizeHint().height();
        // On one line the height is one button plus the top and bottom margins 3 + 3; a 24-pixel
        // button gives 30.
        if (width >= flow->sizeHint().width())
            QCOMPARE(height, lineHeight + 6);
        else
            QVERIFY(height > 2 * lineHeight);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
