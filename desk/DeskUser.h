#pragma once

#include <QString>

// The person using this desk, whom every change names and whom 负责人 offers first: on one PC,
// the one signed in. One function, so that the desk's own setting can stand in for it.
QString deskUserName();
