#pragma once

#include <QString>

// Who uses this desk, as the history records the maker's changes and notes: the system's user
// name, else “本机用户”.
QString deskUserName();
