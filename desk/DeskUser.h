#pragma once

#include <QString>

// The person using this desk, whom every change and note names and whom 负责人 offers first:
// the 使用者 of the desk's settings (DeskSettings::userName), the one signed in until named.
QString deskUserName();
