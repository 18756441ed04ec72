/*
 * Keeps the texts an answer starts from and fills them with one request's facts. One table ties
 * each placeholder to a member of ReplyFacts, and both the list of names and the filling read it.
 * Loading starts from the built-in templates and lays the stored entries over them by name; saving
 * replaces the whole stored list.
 */
#include "maker/reply/ReplyTemplates.h"

#include "request/RequestMail.h"

#include <QSettings>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString field(const ReceivedRequest& request, const RequestField& shown) {
    return (request.texts.*shown.text).trimmed();
}

struct Placeholder {
    QStringView name;
    QString ReplyFacts::*fact;
};

// A new placeholder needs an entry here, a ReplyFacts member and a line in replyFactsOf. Each name
// ends with its brace, so none is the start of another and their order has no effect on matching.
constexpr std::array<Placeholder, 9> placeholders{{
    {u"{申请编号}", &ReplyFacts::reference},
    {u"{申请人}", &ReplyFacts::applicant},
    {u"{企业名称}", &ReplyFacts::company},
    {u"{样品型号}", &ReplyFacts::model},
    {u"{申请数量}", &ReplyFacts::quantity},
    {u"{快递公司}", &ReplyFacts::carrier},
    {u"{快递单号}", &ReplyFacts::tracking},
    {u"{负责人}", &ReplyFacts::owner},
    {u"{签名}", &ReplyFacts::signature},
}};

const QString greeting = u"{申请人}，您好：\n\n"_s;
const QString closing = u"\n\n{签名}\n"_s;

} // namespace

ReplyFacts replyFactsOf(const ReceivedRequest& request, const QString& signature) {
    ReplyFacts facts;
    facts.reference = request.progress.reference;
    facts.applicant = field(request, requestField(u"applicant"));
    facts.company = field(request, requestField(u"companyName"));
    facts.model = field(request, requestField(u"model"));
    facts.quantity = field(request, requestField(u"quantity"));
    facts.carrier = request.progress.shipment.carrier;
    facts.tracking = request.progress.shipment.trackingNumber;
    facts.owner = request.progress.owner;
    facts.signature = signature;
    return facts;
}

QStringList replyPlaceholders() {
    QStringList names;
    for (const Placeholder& placeholder : placeholders)
        names << placeholder.name.toString();
    return names;
}

// Walks the text once and never looks at a pasted fact again. With the applicant 王, "{申请人}您好{x}"
// becomes "王您好{x}": the known name is skipped whole, while the brace of {x} is copied as one
// character and the walk goes on behind it.
QString fillReplyTemplate(const QString& text, const ReplyFacts& facts) {
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == u'{') {
            for (const Placeholder& placeholder : placeholders) {
                if (QStringView(text).sliced(i).startsWith(placeholder.name)) {
                    filled += facts.*placeholder.fact;
                    i += placeholder.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            filled += text.at(i++);
    }
    return filled;
}

// The names are the keys by which stored edits find their template: after a change of name here,
// an edit stored earlier loads as one of the maker's own.
std::vector<ReplyTemplate> builtInReplyTemplates() {
    return {
        {u"收到确认"_s,
         greeting +
             u"我们已收到贵公司（{企业名称}）的样品申请，申请编号 {申请编号}：{样品型号}，"
             u"数量 {申请数量}。我们会尽快处理，如有问题将与您联系。"_s +
             closing,
         false, true},
        {u"需要补充信息"_s,
         greeting +
             u"感谢您申请样品（申请编号 {申请编号}）。为了尽快安排，请补充以下信息：\n\n"
             u"1. \n\n直接回复本邮件即可。"_s +
             closing,
         false, true},
        {u"样品已寄出"_s,
         greeting +
             u"您申请的样品（申请编号 {申请编号}：{样品型号}）已经寄出。\n快递公司："
             u"{快递公司}\n快递单号：{快递单号}\n\n收到后如有问题，请与我们联系。"_s +
             closing,
         true, true},
        {u"婉拒"_s,
         greeting +
             u"感谢您对我们产品的关注。很抱歉，您的样品申请（申请编号 {申请编号}）这次未能"
             u"安排。欢迎今后继续与我们联系。"_s +
             closing,
         false, true},
    };
}

std::vector<ReplyTemplate> loadReplyTemplates(QSettings& settings) {
    std::vector<ReplyTemplate> templates = builtInReplyTemplates();
    const int count = settings.beginReadArray(u"replyTemplates"_s);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(u"name"_s).toString().trimmed();
        const QString text = settings.value(u"text"_s).toString();
        if (name.isEmpty())
            continue;
        // The search covers entries added by this loop too, so when two stored ones share a name
        // the later text wins at the earlier place. For a built-in template only the text changes;
        // asksShipment and builtIn stay.
        auto same = std::find_if(templates.begin(), templates.end(),
                                 [&](const ReplyTemplate& known) { return known.name == name; });
        if (same == templates.end())
            templates.push_back({name, text, false, false});
        else
            same->text = text;
    }
    settings.endArray();
    return templates;
}

void saveReplyTemplates(QSettings& settings, const std::vector<ReplyTemplate>& templates) {
    // Without this, entries beyond the end of a shorter new list would stay in the settings.
    settings.remove(u"replyTemplates"_s);
    settings.beginWriteArray(u"replyTemplates"_s);
    int i = 0;
    for (const ReplyTemplate& kept : templates) {
        if (kept.name.trimmed().isEmpty())
            continue;
        // The index grows only for entries that are written, so a skipped blank name leaves no
        // hole.
        settings.setArrayIndex(i++);
        settings.setValue(u"name"_s, kept.name.trimmed());
        settings.setValue(u"text"_s, kept.text);
    }
    settings.endArray();
}

QString builtInAcknowledgementText() {
    return greeting +
           u"我们已收到您的样品申请，申请编号 {申请编号}（{样品型号}，数量 {申请数量}）。我们会在"
           u"一个工作日内与您联系；询问进度时请提供申请编号。\n\n这是一封自动发出的确认邮件。"_s +
           closing;
}
