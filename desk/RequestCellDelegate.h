#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Paints the requests table's cells from text laid out once. Qt's own delegate shapes, measures
// and elides every cell's text at each paint, which is most of what a repaint of the table
// costs; here a text is laid out once for a width and a font, and drawn so wherever it shows
// again: in the next paint, in another row (a province, a model, a state, a company's many
// requests), after another filter.
// Everything else (the row's colours, the selection, the focus) is the style's, as it draws it.
// The text is plain: a value of the archive never reaches Qt as markup.
class RequestCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // Where a cell's text goes in the cell.
    QRect textArea(const QStyleOptionViewItem& cell, const QStyle* style) const;

    // Each text elided to a width, by the text, the width and the font's weight (the only part
    // of the font the table's rows change).
    mutable QHash<QString, QStaticText> m_laid;
    mutable QFont m_font; // the font the texts were laid out in
    // The text's place in a cell at the origin, by the cell's size and the font's weight.
    mutable QHash<quint64, QRect> m_areas;
};
