#pragma once

#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"
#include "request/RequestMail.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

class Clock;
class MessageBoxes;
class SettingsDocument;

// What the request window needs from the program around it.
struct FormEnvironment {
    QString applicationDir;     // folder that holds config.xml
    MessageBoxes* messageBoxes; // not owned
    const Clock* clock;         // not owned
    MailSettings mailSettings;
    // Delivers one request mail as SendMail (mail/SendMail.h) does; the program's goes through
    // its delivery module. Null where the window is only drawn: nothing is then sent.
    bool (*sendMail)(const MailSettings& settings, const OutgoingMail& mail,
                     const std::function<void(const QString&)>& showMessage) = nullptr;
    // The file that keeps what the customer typed between runs (request/RequestDraft.h). Empty
    // where the window is only drawn: nothing is then restored or kept.
    QString draftFile = {};
};

// The request window: the form in four groups and the submit button.
class TForm_Main : public QWidget {
    Q_OBJECT

public:
    explicit TForm_Main(const FormEnvironment& environment, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // When the last request went out, as lastSendDT keeps it: in days since 1899-12-30 local
    // time (settings/DateTimeValue.h).
    double lastSendDaysSince1899() const { return lastSendDT; }
    // What the customer has typed, as a request would carry it.
    RequestTexts requestTexts() const;

    // Controls: each member holds the control whose objectName is the member's name;
    // createControls() makes them all, and no row of the window's table goes without its member
    // (form/MainFrmLayout.cpp checks that while compiling).
    QPushButton* btn_SendEMail = nullptr;
    QLabel* Label21 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QLineEdit* edt_ModelNode = nullptr;
    QComboBox* cbb_Model = nullptr;
    QLineEdit* edt_Count = nullptr;
    QLineEdit* edt_PrjectName = nullptr;
    QLineEdit* edt_Dur = nullptr;
    QLineEdit* edt_Dosage = nullptr;
    QPlainTextEdit* mmo_Brief = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* edt_Company = nullptr;
    QLineEdit* edt_CompanyAddress = nullptr;
    QComboBox* cbb_Region1 = nullptr;
    QComboBox* cbb_Region2 = nullptr;
    QLineEdit* edt_CompanyPhone = nullptr;
    QLineEdit* edt_CompanyEMail = nullptr;
    QLineEdit* edt_CompanyWeb = nullptr;
    QComboBox* cbb_Person = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* cbb_Duty = nullptr;
    QLineEdit* edt_Phone = nullptr;
    QLineEdit* edt_EMail = nullptr;
    QLineEdit* edt_Proposer = nullptr;
    QLineEdit* edt_Address = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* edt__Region3 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QComboBox* cbb_Purpose = nullptr;
    QLabel* Label28 = nullptr;
    QLineEdit* edt_MainBusiness = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label32 = nullptr;
    QPlainTextEdit* mmo_OtherInfo = nullptr;

    // Event handlers.
    void FormCreate();
    void cbb_Region1Change(QObject* Sender);
    void btn_SendEMailClick(QObject* Sender);
    void FormMouseWheel(int wheelDelta);
    void MouseEnter(QWidget* Sender);
    void MouseLeave(QWidget* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void nameControls();
    void limitTextLengths();
    // Fits the window to its screen, frame included, and centres it there.
    void placeOnScreen();
    // Gives the window the size `fitted`, no larger than the table's: the scroll box gives way.
    void fitInto(QSize fitted);
    void bindMouseHandlers();
    void installWheelFilter();
    void fillPickList(std::string_view elementName, QComboBox* comboBox);
    pugi::xml_node comboboxsNode() const;
    const QHash<QString, QStringList>& citiesByProvince();
    bool deliver(const OutgoingMail& mail);
    template <typename Handler> void guarded(Handler&& handler);

    // How long after a successful request the next one is refused.
    static constexpr double resendIntervalMinutes = 5;

    FormEnvironment m_environment;
    bool m_placed = false;

    // State that lives as long as the window.
    QString ApplicationPath;
    QString myXML_FileName;
    std::unique_ptr<SettingsDocument> myXML_Doc;
    pugi::xml_node node_Root;
    pugi::xml_node node_Comboboxs;
    double lastSendDT = 0;
    // The cities of each parentText, from the first CBB_REGION child that has it, split once.
    std::optional<QHash<QString, QStringList>> m_citiesByProvince;
    // The control of each field of requestFields, in its order; the fields are read and written
    // through these alone (form/FieldText.h).
    std::array<QWidget*, requestFields.size()> m_fieldControls{};

    // The draft: restored once the pick lists are filled, then kept a pause after each change.
    void startDraft();
    void restoreDraft(const RequestTexts& draft);
    void saveDraft();
    void keepDraftAtClose();
    QTimer* m_draftPause = nullptr;
    std::optional<RequestTexts> m_keptDraft; // as this window last read or wrote the draft file
    RequestTexts m_textsWithoutDraft;        // what the window shows before a draft is restored

    // Mouse behaviour
    bool OnMouseWheel(QEvent* message);
    bool isComboBoxActive() const;
    bool wheelTurned(QWheelEvent* event);
    template <typename Handler> void scrolledUnder(QPoint pointer, Handler&& handler);
    QList<QWidget*> m_hoverControls; // those the table binds to MouseEnter
    // Where the pointer stood when the content last moved: an entry there is the content sliding
    // under a resting pointer, not the user's move.
    QPoint m_pointerAtLastScroll;
    bool m_contentScrolled = false;
    // Set while SendMail runs: the window then takes no input from the mouse either.
    bool m_mailOnItsWay = false;
    // Takes OnMouseWheel off the application before the controls are destroyed.
    std::unique_ptr<QObject> m_wheelFilterOwner;
};
