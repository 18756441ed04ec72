#pragma once

#include "maker/archive/ReceivedRequest.h"

#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

// The texts an answer starts from. The four built in (收到确认, 需要补充信息, 样品已寄出, 婉拒)
// and the maker's own, kept in the desk's settings for the user who writes with them (their
// words and signature are their own; the archive keeps what the team shares, the requests and
// their lists). A built-in one the maker edited keeps its name and its edits.
struct ReplyTemplate {
    QString name;
    QString text;
    // 样品已寄出: the shipment is asked for (and 已寄样 set) before it fills in.
    bool asksShipment = false;
    bool builtIn = false;

    bool operator==(const ReplyTemplate&) const = default;
};

// What the placeholders stand for, from one request.
struct ReplyFacts {
    QString reference; // {申请编号}
    QString applicant; // {申请人}
    QString company;   // {企业名称}
    QString model;     // {样品型号}
    QString quantity;  // {申请数量}
    QString carrier;   // {快递公司}
    QString tracking;  // {快递单号}
    QString owner;     // {负责人}
    QString signature; // {签名}
};

ReplyFacts replyFactsOf(const ReceivedRequest& request, const QString& signature);

// Every placeholder, as the maker writes it.
QStringList replyPlaceholders();

// The text with each placeholder replaced by its fact; an unknown {…} stays as written, so that
// a typo shows. Facts are pasted as they are, once: a fact that looks like a placeholder is not
// filled again.
QString fillReplyTemplate(const QString& text, const ReplyFacts& facts);

std::vector<ReplyTemplate> builtInReplyTemplates();
// The built-in ones (with the maker's edits) first, then the maker's own, in the maker's order.
std::vector<ReplyTemplate> loadReplyTemplates(QSettings& settings);
// Keeps every template given; a built-in one missing from them comes back as built.
void saveReplyTemplates(QSettings& settings, const std::vector<ReplyTemplate>& templates);

// The acknowledgement's text: a template like the others, sent by itself when a request arrives.
QString builtInAcknowledgementText();
