#include "maker/reply/ReplyRecord.h"

#include "maker/archive/RequestWork.h"

using namespace Qt::StringLiterals;

QString recordSentReply(RequestArchive& archive, qint64 id, const ComposedReply& reply,
                        const QString& who, const QDateTime& at) {
    RequestWork work(archive);
    QString problem;
    const std::optional<RequestProgress> progress = work.progress(id, &problem);
    if (!progress)
        return problem.isEmpty() ? u"档案中没有这份申请"_s : problem;
    if (const QString noted = work.addNote(
            id, u"已回复 %1，主题“%2”：\n%3"_s.arg(reply.to, reply.subject, reply.text), who, at);
        !noted.isEmpty())
        return noted;
    if (progress->state == RequestState::New) {
        // The first change away from 新申请 sets the first contact with it.
        const ChangeResult changed =
            work.setState({{id, progress->version}}, RequestState::Contacted, {}, who, at);
        if (changed.ok())
            return {};
        if (!changed.problem.isEmpty())
            return changed.problem;
        // Another desk changed it meanwhile: its state stays theirs, the contact is still made.
    }
    return work.recordFirstContact(id, at, who);
}
