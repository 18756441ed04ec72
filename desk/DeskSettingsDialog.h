#pragma once

#include "maker/archive/RequestStates.h"

#include <QDialog>

class MessageBoxes;
class PickListEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class ReplySettingsGroup;
class RequestArchive;

// 桌面设置: who uses this desk, the schedule of its readings and the tray, and answering the
// customers (ReplySettingsGroup), kept per user (DeskSettings); and the two lists the maker picks
// from, 已完成's outcomes and 已拒绝's reasons, kept in the archive so that every desk on it offers
// the same. The dialog stays open on a problem, so nothing typed is lost.
class DeskSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    // `trayAvailable`: whether this desktop has a system tray to stay in.
    DeskSettingsDialog(RequestArchive& archive, MessageBoxes& messageBoxes, bool trayAvailable,
                       QWidget* parent = nullptr);

    // Saves, then closes; on a problem says it and stays open.
    void accept() override;
    // Empty when everything was saved; otherwise what was not, in Chinese.
    QString save();

private:
    PickListEditor* listEditor(ChoiceList list, const QString& title);

    RequestArchive& m_archive;
    MessageBoxes& m_messageBoxes;
    QLineEdit* m_userName;
    QCheckBox* m_scheduled;
    QSpinBox* m_minutes;
    QCheckBox* m_keepInTray;
    PickListEditor* m_outcomes;
    PickListEditor* m_reasons;
    ReplySettingsGroup* m_replies;
    QStringList m_storedOutcomes;
    QStringList m_storedReasons;
};
