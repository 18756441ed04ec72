#pragma once

#include <QString>

// A text's line breaks (LF, CR or CR LF) as a mail carries them: CR LF. Nothing is added at the
// end.
QString withCrLfBreaks(QString text);
