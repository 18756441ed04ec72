#pragma once

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// 桌面设置's part for answers: the signature {签名} stands for, the reply account (回复邮箱…) and
// the templates (回复模板…), and the acknowledgement: off until turned on, its text a template,
// the maker's own domains it never writes to. Kept per user (DeskSettings).
class ReplySettingsGroup final : public QGroupBox {
    Q_OBJECT

public:
    explicit ReplySettingsGroup(QWidget* parent = nullptr);

    // Stores what is shown.
    void save();

private:
    QPlainTextEdit* m_signature;
    QCheckBox* m_acknowledge;
    QPlainTextEdit* m_acknowledgementText;
    QLineEdit* m_ownDomains;
};
