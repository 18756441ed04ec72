#include "desk/RequestCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Enough for every cell of several screens of rows; beyond it the cells are laid out anew.
constexpr qsizetype mostLaid = 20'000;

} // namespace

QRect RequestCellDelegate::textArea(const QStyleOptionViewItem& cell, const QStyle* style) const {
    // A table's style gives a cell's text the cell's width less its margins, whatever the text;
    // it lays the text out all the same to find that, at each paint of each cell. So the place is
    // found once per cell size, for a text wider than the cell (the whole width, whatever the
    // style makes of a narrower one).
    const quint64 key = quint64(quint32(cell.rect.width())) << 32 |
                        quint32(cell.rect.height()) << 1 | quint64(cell.font.bold());
    auto known = m_areas.constFind(key);
    if (known == m_areas.constEnd()) {
        QStyleOptionViewItem wide = cell;
        wide.rect.moveTo(0, 0);
        wide.text = QString(wide.rect.width() / 2 + 2, u'W');
        wide.features &= ~QStyleOptionViewItem::WrapText;
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        known = m_areas.insert(
            key, style->subElementRect(QStyle::SE_ItemViewItemText, &wide, cell.widget)
                     .adjusted(margin, 0, -margin, 0));
    }
    return known->translated(cell.rect.topLeft());
}

void RequestCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The background, the selection and the focus, without the text.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;
    cell.text = text;
    const QFont plain = [&] {
        QFont font = cell.font;
        font.setBold(false);
        return font;
    }();
    if (plain != m_font || m_laid.size() > mostLaid) {
        m_laid.clear();
        m_areas.clear();
        m_font = plain;
    }
    const QRect area = textArea(cell, style);
    if (area.width() <= 0)
        return;
    const QString key = text + QChar(0x1f) + QString::number(area.width()) +
                        (cell.font.bold() ? QChar(u'b') : QChar(u'n'));
    auto laid = m_laid.find(key);
    if (laid == m_laid.end()) {
        QStaticText shown(
            QFontMetrics(cell.font).elidedText(text, cell.textElideMode, area.width()));
        shown.setTextFormat(Qt::PlainText);
        shown.setPerformanceHint(QStaticText::AggressiveCaching);
        shown.prepare(painter->transform(), cell.font);
        laid = m_laid.insert(key, shown);
    }
    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QSizeF size = laid->size();
    painter->drawStaticText(QPointF(area.left(), area.top() + (area.height() - size.height()) / 2),
                            *laid);
    painter->restore();
}
