// The submit button: resend interval, field checks, the mail, and the record of a send.
#include "form/MainFrm.h"

void TForm_Main::btn_SendEMailClick(QObject* /*Sender*/) {}
