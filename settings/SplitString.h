#pragma once

#include <QString>
#include <QStringList>

// Replaces the content of StringList with the pieces of Source between the occurrences of Deli.
// Empty pieces are kept: an empty Source gives one empty entry, and so do two delimiters in a
// row or a delimiter at either end.
void mySplitString(QString Source, const QString& Deli, QStringList& StringList);
