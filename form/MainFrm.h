#pragma once

#include "mail/MailSettings.h"
#include "mail/OutgoingMail.h"
#include "request/RequestMail.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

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

    double lastSendTime() const { return lastSendDT; }
    // What the customer has typed, as a request would carry it.
    RequestTexts requestTexts() const;

    // Controls: each member holds the control whose objectName is the member's name;
    // createControls() makes them all.
    QPushButton* btn_SendEMail;
    QLabel* Label21;
    QScrollArea* ScrollBox1;
    QGroupBox* GroupBox1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label16;
    QLabel* Label17;
    QLabel* Label18;
    QLabel* Label19;
    QLineEdit* edt_ModelNode;
    QComboBox* cbb_Model;
    QLineEdit* edt_Count;
    QLineEdit* edt_PrjectName;
    QLineEdit* edt_Dur;
    QLineEdit* edt_Dosage;
    QPlainTextEdit* mmo_Brief;
    QGroupBox* GroupBox2;
    QLabel* Label1;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label20;
    QLineEdit* edt_Company;
    QLineEdit* edt_CompanyAddress;
    QComboBox* cbb_Region1;
    QComboBox* cbb_Region2;
    QLineEdit* edt_CompanyPhone;
    QLineEdit* edt_CompanyEMail;
    QLineEdit* edt_CompanyWeb;
    QComboBox* cbb_Person;
    QGroupBox* GroupBox3;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label7;
    QLabel* Label5;
    QLabel* Label15;
    QComboBox* cbb_Duty;
    QLineEdit* edt_Phone;
    QLineEdit* edt_EMail;
    QLineEdit* edt_Proposer;
    QLineEdit* edt_Address;
    QWidget* Panel1;
    QLabel* Label22;
    QLabel* Label23;
    QLabel* Label24;
    QLabel* Image1;
    QLineEdit* edt__Region3;
    QLabel* Label25;
    QLabel* Label26;
    QLabel* Label27;
    QComboBox* cbb_Purpose;
    QLabel* Label28;
    QLineEdit* edt_MainBusiness;
    QGroupBox* GroupBox4;
    QLabel* Label32;
    QPlainTextEdit* mmo_OtherInfo;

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
    // Shrinks the window to a screen too small for it; `room` is the client size it may take.
    void fitInto(QSize room);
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

    // The draft: restored once the pick lists are filled, then kept a pause after each change.
    void startDraft();
    void restoreDraft(const RequestTexts& draft);
    void saveDraft();
    QTimer* m_draftPause = nullptr;
    std::optional<RequestTexts> m_keptDraft; // as the draft file holds it

    // Mouse behaviour
    bool OnMouseWheel(QEvent* message);
    bool isComboBoxActive() const;
    bool wheelTurned(QWheelEvent* event);
    template <typename Handler> void scrolledUnder(QPoint pointer, Handler&& handler);
    QList<QWidget*> m_hoverControls; // those bound to MouseEnter
    // Where the pointer stood when the content last moved: an entry there is the content sliding
    // under a resting pointer, not the user's move.
    QPoint m_pointerAtLastScroll;
    bool m_contentScrolled = false;
    // Set while SendMail runs: the window then takes no input from the mouse either.
    bool m_mailOnItsWay = false;
    // Takes OnMouseWheel off the application before the controls are destroyed.
    std::unique_ptr<QObject> m_wheelFilterOwner;
};
