#pragma once

#include <QFileDevice>
#include <QString>

// Files that concern the user alone (what the customer typed, the maker's customers) are the
// owner's alone on Unix: 0600 in a folder of 0700. On Windows they lie in the user's own
// profile, which is the user's alone already, and these functions leave the rights as they are.

// Makes the folder that holds `fileName` when it is missing, owner-only from its first moment;
// the folders above it are made as the system makes them. True when the folder is there, made
// now or before (by another program at the same moment too).
bool makeOwnerOnlyFolderFor(const QString& fileName);

// Creates `fileName` empty and owner-only when it is missing, so that what is then written into
// it is never readable by others, not even for a moment. True when the file is there.
bool makeOwnerOnlyFile(const QString& fileName);

// For a file about to take another's place (QSaveFile), before anything is written into it.
bool keepForOwner(QFileDevice& file);

// Takes the group's and others' rights from an existing file or folder (one made before they
// were kept from it); what the owner has stays. True when nobody else has any.
bool restrictToOwner(const QString& path);
