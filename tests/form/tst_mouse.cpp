// Placeholder; the mouse behaviour tests are being written.
#include <QtTest>

class MouseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholder() {}
};

QTEST_MAIN(MouseTest)
#include "tst_mouse.moc"
