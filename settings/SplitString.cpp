#include "settings/SplitString.h"

void mySplitString(QString Source, const QString& Deli, QStringList& StringList) {
    // Without a delimiter there is nothing to split at: the whole text is the one piece.
    StringList = Deli.isEmpty() ? QStringList{Source} : Source.split(Deli, Qt::KeepEmptyParts);
}
