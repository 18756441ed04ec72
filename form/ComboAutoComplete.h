#pragma once

#include <QObject>

class QComboBox;

// Completes what the user types into an editable combo box to the first item that begins with
// it, compared without regard to case: the item is selected and its own text shown, with the
// completed part selected so that typing on replaces it. Deleting never completes.
class ComboAutoComplete final : public QObject {
    Q_OBJECT

public:
    explicit ComboAutoComplete(QComboBox* comboBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete(const QString& typed);

    QComboBox* m_comboBox;
    bool m_deleting = false;
};
