#pragma once

// Where a reading of the mailbox stands, for a window that says so.
enum class ImapStage {
    Connecting,    // the connection, TLS and the server's greeting
    LoggingIn,     // STARTTLS where asked, then the login
    OpeningFolder, // EXAMINE
    Listing,       // the UIDs and sizes of what is new
    Fetching,      // the mails themselves
};
