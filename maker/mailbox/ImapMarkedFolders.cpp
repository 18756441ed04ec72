/*
 * Asks the server for its whole folder list and picks the first folder flagged as the one for sent
 * mail. The list belongs to libetpan and is freed on both ways out.
 */
#include "maker/mailbox/ImapMarkedFolders.h"

#include <libetpan/libetpan.h>

namespace {

bool markedSent(const mailimap_mbx_list_flags* flags) {
    if (!flags || !flags->mbf_oflags)
        return false;
    for (clistiter* item = clist_begin(flags->mbf_oflags); item; item = clist_next(item)) {
        const auto* flag = static_cast<const mailimap_mbx_list_oflag*>(clist_content(item));
        if (flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || !flag->of_flag_ext)
            continue;
        // The leading backslash is optional here and case is ignored, so "\Sent" and "sent" both
        // match.
        QByteArray name(flag->of_flag_ext);
        if (name.startsWith('\\'))
            name.remove(0, 1);
        if (name.compare("Sent", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray sentFolderOf(mailimap* imap) {
    clist* folders = nullptr;
    if (mailimap_list(imap, "", "*", &folders) != MAILIMAP_NO_ERROR || !folders) {
        if (folders)
            mailimap_list_result_free(folders);
        return {};
    }
    QByteArray sent;
    for (clistiter* item = clist_begin(folders); item && sent.isEmpty(); item = clist_next(item)) {
        const auto* folder = static_cast<const mailimap_mailbox_list*>(clist_content(item));
        // The assignment copies the name into the QByteArray, so it outlives the list freed below.
        if (folder->mb_name && markedSent(folder->mb_flag))
            sent = folder->mb_name;
    }
    mailimap_list_result_free(folders);
    return sent;
}
