#include "desk/RequestCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Enough for every cell of several screens of rows; beyond it the cells are laid out anew.
constexpr qsizetype mostLaid = 20'000;

} // namespace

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
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget)
                           .adjusted(margin, 0, -margin, 0);
    if (area.width() <= 0)
        return;
    const QFont plain = [&] {
        QFont font = cell.font;
        font.setBold(false);
        return font;
    }();
    if (plain != m_font || m_laid.size() > mostLaid) {
        m_laid.clear();
        m_font = plain;
    }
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
