#pragma once

#include "request/RequestMail.h"

#include <QString>

#include <optional>
#include <tuple>

// What the customer typed, kept between runs in a small JSON file of the user's own:
//   {"version": 1, "fields": {"cbb_Model": "NV-200", "edt_Company": "…", …}}
// The field texts are those of RequestTexts, keyed by their controls' names.

// The largest draft the window can write: every field at its longest (longestFieldText), each
// character as long as JSON writes one (a control character, \u0001, takes six bytes; a memo's
// line break, one character in the window, takes four as \r\n), each field with its name and
// indentation. A larger file is no draft of this program: it is not read.
constexpr qint64 maxDraftFileSize =
    qint64(std::tuple_size_v<decltype(requestFields)>) * (6 * qint64(longestFieldText) + 64) + 64;
constexpr int draftFormatVersion = 1;

// Where the program keeps its draft: draft.json in the user's own application-data folder
// (AppLocalDataLocation; a relative XDG_DATA_HOME ignored), never beside the program nor under
// the current folder. Empty where the system names no such folder.
QString draftFilePath();

// The texts of a usable draft. A file that is missing, unreadable, damaged, cut short, too
// large, of a newer version or not a draft at all gives nothing: the form then starts without.
// Fields a draft lacks stay empty.
std::optional<RequestTexts> readDraft(const QString& fileName);

// Puts the texts in place of the draft, atomically, readable by the user alone; creates its
// folder (owner only) where missing. False when anything failed: the previous draft then stays
// whole.
bool writeDraft(const QString& fileName, const RequestTexts& texts);
