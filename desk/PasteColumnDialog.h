#pragma once

#include "maker/deployment/PickListEntries.h"

#include <QDialog>
#include <QList>

class QListWidget;

// Asks which column of a paste of several (copied from a spreadsheet) goes into the list named
// `listTitle`: each column by its place and its first cells.
class PasteColumnDialog final : public QDialog {
    Q_OBJECT

public:
    PasteColumnDialog(const QList<PastedColumn>& columns, const QString& listTitle,
                      QWidget* parent = nullptr);

    // The chosen column's place in the paste (PastedColumn::index).
    int chosenColumn() const;

private:
    QList<PastedColumn> m_columns;
    QListWidget* m_list;
};
