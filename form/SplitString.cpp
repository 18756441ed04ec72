/*
 * Cuts Source at every Deli, consuming its own copy from the front.
 */
#include "form/SplitString.h"

void mySplitString(QString Source, const QString& Deli, QStringList& StringList) {
    StringList.clear();
    for (qsizetype EndOfCurrentString = Source.indexOf(Deli);
         !Deli.isEmpty() && EndOfCurrentString >= 0; EndOfCurrentString = Source.indexOf(Deli)) {
        StringList.append(Source.left(EndOfCurrentString));
        Source.remove(0, EndOfCurrentString + Deli.size());
    }
    // Added even when empty: "a," split at "," gives "a" and "".
    StringList.append(Source);
}
