/*
 * Loads config.xml once and runs the content checks on that one document, each writing its
 * findings to the CheckReport it was given. The load has to come first, since the other content
 * checks read the loaded document; when it fails they do not run. The folder check needs no
 * document and runs either way. A failed check does not stop the ones after it, so a single run
 * shows the maker as much as can be found.
 */
#include "maker/check/ConfigXmlCheck.h"

#include "maker/check/CheckReport.h"
#include "settings/OutsideText.h"
#include "settings/PickLists.h"
#include "settings/SettingsDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Entries A, empty, B come back as A, B. A null QString equals an empty one, so removeAll drops
// both kinds.
QStringList nonEmptyEntries(pugi::xml_node element) {
    QStringList entries = pickListEntries(element);
    entries.removeAll(QString());
    return entries;
}

// Joins at most five names and adds the total when there are more: seven names give the first five
// and then 等 7 个, where 7 counts all of them, not the two left out. The names may come from
// config.xml, so each goes through outsideText first.
QString shortList(const QStringList& names) {
    constexpr qsizetype shown = 5;
    QStringList first;
    // first(n) requires n to be no greater than the size, hence the qMin for lists shorter than
    // five.
    for (const QString& name : names.first(qMin(shown, names.size())))
        first << outsideText(name);
    QString text = first.join(u"、"_s);
    if (names.size() > shown)
        text += u" 等 %1 个"_s.arg(names.size());
    return text;
}

class ConfigXmlCheck {
public:
    explicit ConfigXmlCheck(CheckReport& report) : m_report(report) {}

    void run() {
        if (loadConfig()) {
            checkLists();
            checkCities();
            checkEmptyEntries();
            checkSendDateTime();
        } else {
            // The check for empty entries gets no skipped line, as it writes a line only when it
            // finds something.
            m_report.skip(u"下拉列表"_s, u"config.xml"_s);
            m_report.skip(u"城市"_s, u"config.xml"_s);
            m_report.skip(u"sendDateTime"_s, u"config.xml"_s);
        }
        checkFolderWritable();
    }

private:
    bool loadConfig() {
        try {
            m_config.load(QDir(m_report.folder()).filePath(u"config.xml"_s));
        } catch (const std::exception& error) {
            // The message may run over several lines while a report line is one, so breaks become
            // spaces. The document is asked after the failed load whether the encoding was the
            // cause, which decides between the two pieces of advice.
            m_report.fail(
                u"config.xml"_s, QString::fromUtf8(error.what()).replace(u'\n', u' '),
                m_config.loadFailedOnEncoding()
                    ? u"把文件另存为 UTF-8，或在文件开头的声明里写明它实际保存时所用的编码，"
                      u"例如 <?xml version=\"1.0\" encoding=\"GBK\"?>。"_s
                    : u"把程序的 config.xml 放进该文件夹，并确认它是完整的 XML。"_s);
            return false;
        }
        m_report.pass(u"config.xml"_s, u"已读取 %1"_s.arg(m_report.path(u"config.xml"_s)));
        return true;
    }

    // Gathers every problem before reporting, so that one failed line names all the lists to mend.
    void checkLists() {
        QStringList problems;
        try {
            const pugi::xml_node comboboxs = requirePickLists(m_config.document());
            for (const std::string_view name : pickList::all) {
                const pugi::xml_node list = findChildElement(comboboxs, name);
                // A string_view need not end in a zero, so its size goes along with the pointer.
                const QLatin1StringView shownName(name.data(), qsizetype(name.size()));
                if (!list)
                    problems << u"缺少 %1"_s.arg(shownName);
                else if (nonEmptyEntries(list).isEmpty())
                    problems << u"%1 没有选项"_s.arg(shownName);
            }
        } catch (const std::exception& error) {
            // An exception becomes one more problem, and the checks after this one still run.
            problems << QString::fromUtf8(error.what());
        }
        // The text says five in words, so it has to be changed together with pickList::all.
        if (problems.isEmpty())
            m_report.pass(u"下拉列表"_s, u"五个列表都有选项"_s);
        else
            m_report.fail(u"下拉列表"_s, problems.join(u"；"_s),
                          u"在 SAMPLE/COMBOBOXS 下补上缺少的元素，items 里用“|”分隔各个选项。"_s);
    }

    void checkCities() {
        const pugi::xml_node regions =
            findChildElement(findPickLists(m_config.document()), pickList::province);
        const QStringList provinces = nonEmptyEntries(regions);
        // Without this return the loop below would find nothing missing, and the step would pass
        // with 0 provinces.
        if (provinces.isEmpty())
            return m_report.skip(u"城市"_s, u"CBB_REGION"_s);
        const QHash<QString, QStringList> cities = citiesByProvince(regions);
        QStringList without;
        for (const QString& province : provinces) {
            // all_of is true of an empty list, so a province that cities does not hold, for which
            // value() gives an empty list, counts as having no city just like one whose entries
            // are all blank.
            if (std::ranges::all_of(cities.value(province), &QString::isEmpty))
                without << province;
        }
        if (without.isEmpty())
            m_report.pass(u"城市"_s, u"%1 个省份都有城市"_s.arg(provinces.size()));
        else
            m_report.fail(
                u"城市"_s, u"这些省份没有城市：%1"_s.arg(shortList(without)),
                m_report.forDesk()
                    ? u"在“省份”列表里选中这些省份，在右边给每个加上城市，再保存。"_s
                    : u"在 CBB_REGION 下为每个省份加一个元素，parentText 写省份名，items 写城市。"_s);
    }

    // An empty entry ("||", or a "|" at either end) is a blank line in the customer's pick list.
    // A list of nothing but empty entries fails above.
    void checkEmptyEntries() {
        // A, empty, B is mixed; a list without empty entries, or with nothing else, is not.
        const auto mixed = [](const QStringList& entries) {
            return entries.contains(QString()) && !std::ranges::all_of(entries, &QString::isEmpty);
        };
        const pugi::xml_node lists = findPickLists(m_config.document());
        QStringList where;
        for (const std::string_view name : pickList::all) {
            if (mixed(pickListEntries(findChildElement(lists, name))))
                where << QLatin1StringView(name.data(), qsizetype(name.size()));
        }
        const pugi::xml_node regions = findChildElement(lists, pickList::province);
        const QHash<QString, QStringList> cities = citiesByProvince(regions);
        // A blank province entry is left out, having no name to put before 的城市.
        for (const QString& province : nonEmptyEntries(regions)) {
            if (mixed(cities.value(province)))
                where << u"%1的城市"_s.arg(province);
        }
        if (!where.isEmpty())
            m_report.warn(u"空选项"_s,
                          u"这些列表有空选项（“||”，或开头、末尾的“|”），客户的下拉列表里会多出"
                          u"空白的一行：%1"_s.arg(shortList(where)));
    }

    // No stored time passes, an unreadable one fails, one later than now fails, and one at or
    // before now only warns. With now at 12:00, a stored 12:01 fails and 11:58 gives the warning.
    void checkSendDateTime() {
        const QString text = attributeText(m_config.root(), "sendDateTime");
        if (text.isEmpty())
            return m_report.pass(u"sendDateTime"_s, u"没有记录，可以立即发送申请"_s);
        const std::optional<QDateTime> stored = parseSendDateTime(text, QLocale());
        const QString advice = u"删除 SAMPLE 的 sendDateTime 属性后再发布。"_s;
        if (!stored)
            return m_report.fail(u"sendDateTime"_s,
                                 u"“%1”不是可以读取的时间"_s.arg(outsideText(text)), advice);
        // Compared with the time in the options, not with the clock at this moment, so the caller
        // can set it.
        if (*stored > m_report.options().now)
            return m_report.fail(
                u"sendDateTime"_s,
                u"“%1”晚于现在：写入它的电脑时钟不准，五分钟的间隔无法正常计算"_s.arg(
                    outsideText(text)),
                advice);
        // The program keeps the time of its last send in its own config.xml: shipped with it,
        // the time of a send on this computer goes to every customer.
        m_report.warn(
            u"sendDateTime"_s,
            u"config.xml 里记着上次发送的时间 %1，发布出去每位客户的程序都会带着它，第一次发送要"
            u"从这个时间算五分钟的间隔。发布前删除 SAMPLE 的 sendDateTime 属性。"_s.arg(
                outsideText(text)));
    }

    void checkFolderWritable() {
        const QString advice = u"程序每次发送申请后都要在自己的文件夹里保存 config.xml：请放在用户"
                               u"可写的文件夹（不要放在 Program Files 下）。"_s;
        // Tries a real write by creating a file. The XXXXXX is replaced to make a name not yet in
        // use, and the file is removed when probe goes out of scope, whichever return is taken.
        QTemporaryFile probe(QDir(m_report.folder()).filePath(u".sample-request-check-XXXXXX"_s));
        if (!probe.open())
            return m_report.fail(
                u"文件夹可写"_s,
                u"无法在 %1 中写入文件：%2"_s.arg(QDir::toNativeSeparators(m_report.folder()),
                                                  probe.errorString()),
                advice);
        // A folder that takes new files may still hold a read-only config.xml. A missing one is
        // left to loadConfig() to report.
        const QFileInfo config(QDir(m_report.folder()).filePath(u"config.xml"_s));
        if (config.exists() && !config.isWritable())
            return m_report.fail(u"文件夹可写"_s, u"config.xml 是只读文件"_s, advice);
        m_report.pass(u"文件夹可写"_s, QDir::toNativeSeparators(m_report.folder()));
    }

    CheckReport& m_report;
    SettingsDocument m_config;
};

} // namespace

void checkConfigXml(CheckReport& report) {
    ConfigXmlCheck(report).run();
}
