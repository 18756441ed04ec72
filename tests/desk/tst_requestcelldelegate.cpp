// The requests table's cells drawn from text laid out once: each text where Qt's own delegate
// draws it and as much of it (the glyphs may fall a fraction of a pixel apart), for texts that
// fit their cell and texts elided in it, plain and bold, selected or not, and after the columns
// are resized.

#include "desk/RequestCellDelegate.h"

#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QImage drawn(QTableView& view) {
    view.viewport()->repaint();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where each cell's text shows: the pixels that differ from the cell's background.
QList<QRect> inkPerCell(QTableView& view) {
    const QImage picture = drawn(view);
    const qreal scale = picture.devicePixelRatio();
    QList<QRect> ink;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        for (int column = 0; column < view.model()->columnCount(); ++column) {
            const QRect cell = view.visualRect(view.model()->index(row, column));
            const QRect pixels(cell.topLeft() * scale, cell.size() * scale);
            const QRgb background = picture.pixel(pixels.left() + 1, pixels.top() + 1);
            QRect found;
            for (int y = pixels.top() + 1; y < pixels.bottom(); ++y)
                for (int x = pixels.left() + 1; x < pixels.right(); ++x)
                    if (picture.pixel(x, y) != background)
                        found |= QRect(x, y, 1, 1);
            ink << found.translated(-pixels.topLeft());
        }
    }
    return ink;
}

bool sameInk(const QList<QRect>& ours, const QList<QRect>& theirs, QString* why) {
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QRect a = ours.at(i);
        const QRect b = theirs.at(i);
        if (a.isEmpty() != b.isEmpty() || qAbs(a.left() - b.left()) > 1 ||
            qAbs(a.right() - b.right()) > 1 || qAbs(a.center().y() - b.center().y()) > 1) {
            *why = u"cell %1: ours %2,%3 %4×%5, Qt's %6,%7 %8×%9"_s.arg(i)
                       .arg(a.x())
                       .arg(a.y())
                       .arg(a.width())
                       .arg(a.height())
                       .arg(b.x())
                       .arg(b.y())
                       .arg(b.width())
                       .arg(b.height());
            return false;
        }
    }
    return true;
}

} // namespace

class TestRequestCellDelegate final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsWhatQtDraws();
};

void TestRequestCellDelegate::drawsWhatQtDraws() {
    QStandardItemModel model;
    const QStringList texts{u"QX-10"_s,
                            u"深圳市星河电子科技有限公司"_s,
                            u"2025-07-04 12:30:00"_s,
                            u"buyer99999@example.com"_s,
                            u"已寄样"_s,
                            u"a very long text that no column of the table holds whole"_s};
    for (int row = 0; row < 6; ++row) {
        QList<QStandardItem*> items;
        for (const QString& text : texts) {
            auto* item = new QStandardItem(text);
            if (row % 2) {
                QFont bold;
                bold.setBold(true);
                item->setFont(bold);
            }
            items << item;
        }
        model.appendRow(items);
    }
    QTableView theirs;
    QTableView ours;
    ours.setItemDelegate(new RequestCellDelegate(&ours));
    for (QTableView* view : {&theirs, &ours}) {
        view->setModel(&model);
        view->setWordWrap(false);
        view->horizontalHeader()->setDefaultSectionSize(120);
        view->resize(900, 300);
        view->selectRow(2);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    QString why;
    QVERIFY2(sameInk(inkPerCell(ours), inkPerCell(theirs), &why), qPrintable(why));
    // Narrower columns: each text elided anew, a wider one shows more of it.
    for (const int width : {60, 200}) {
        for (QTableView* view : {&theirs, &ours})
            for (int column = 0; column < model.columnCount(); ++column)
                view->setColumnWidth(column, width + column);
        QVERIFY2(sameInk(inkPerCell(ours), inkPerCell(theirs), &why), qPrintable(why));
    }
}

QTEST_MAIN(TestRequestCellDelegate)
#include "tst_requestcelldelegate.moc"
