#pragma once

#include "maker/reply/ReplyTemplates.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// 回复模板: the reply editor's templates, edited. The built-in four keep their names and can be
// changed, not removed; the maker adds and removes their own. The placeholders are listed.
class ReplyTemplatesDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ReplyTemplatesDialog(QWidget* parent = nullptr);

    void accept() override;

private:
    void showTemplate(int row);
    void keepShown();

    std::vector<ReplyTemplate> m_templates;
    int m_shown = -1;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPlainTextEdit* m_text;
    QPushButton* m_remove;
};
