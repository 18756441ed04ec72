/*
 * Takes the user name from DeskSettings at each call.
 */
#include "desk/DeskUser.h"

#include "desk/DeskSettings.h"

QString deskUserName() {
    return DeskSettings::userName();
}
