/*
 * Orders, sizes and hides the columns of the requests table and remembers the arrangement in the
 * user's settings. arrangeRequestColumns() restores a saved header or applies the leading order,
 * and only then connects the signals by which later moves and resizes are saved through keep().
 * Logical indexes name the model's columns and stay fixed; visual indexes are positions on screen
 * and change with each move, so the code converts between them throughout.
 */
#include "desk/RequestColumns.h"

#include "desk/RequestTableModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// Per user, beside the desk's other settings; the column count guards against a state saved
// for other columns.
const QString stateKey = u"requestsTable/header"_s;
const QString columnsKey = u"requestsTable/columns"_s;

// The desk's per-user settings: the organisation and application the desk names itself with.
constexpr auto organisation = "sample-request";
constexpr auto application = "desk";

// Moves each leading heading the model knows to the next position from the left. A heading it
// lacks is skipped without using up a position, so no gap arises: if the second is missing, the
// third goes to position 1. The other columns keep their order among themselves.
void leadingOrder(QHeaderView* header, const RequestTableModel& model) {
    int visual = 0;
    for (const QString& heading : leadingRequestColumns()) {
        const int logical = model.column(heading);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), visual++);
    }
    header->resizeSection(model.column(u"发送时间"_s), 150);
    header->resizeSection(model.column(u"等待"_s), 110);
    header->resizeSection(model.column(u"企业名称"_s), 200);
    header->resizeSection(model.column(u"状态"_s), 80);
}

// The count is saved along with the state because arrangeRequestColumns() compares it before it
// restores.
void keep(QHeaderView* header) {
    QSettings settings(QString::fromLatin1(organisation), QString::fromLatin1(application));
    settings.setValue(stateKey, header->saveState());
    settings.setValue(columnsKey, header->count());
}

// Offers one checkable entry per column. The number of shown columns is counted when the menu is
// built, which is enough because the menu closes after a choice and is built anew next time.
void offerColumns(QHeaderView* header, const QPoint& at) {
    QMenu menu(header);
    menu.setObjectName(u"columnsMenu"_s);
    QAbstractItemModel* model = header->model();
    int shown = 0;
    for (int logical = 0; logical < header->count(); ++logical)
        shown += header->isSectionHidden(logical) ? 0 : 1;
    // In the order shown, so that the menu reads as the table does.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        QAction* action = menu.addAction(model->headerData(logical, Qt::Horizontal).toString(),
                                         header, [header, logical](bool on) {
                                             header->setSectionHidden(logical, !on);
                                             keep(header);
                                         });
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(logical));
        // The last column shown stays: a table without columns could not be given one back.
        action->setEnabled(header->isSectionHidden(logical) || shown > 1);
    }
    menu.addSeparator();
    menu.addAction(u"恢复默认列"_s, header, [header] {
        const auto* model = qobject_cast<const RequestTableModel*>(header->model());
        for (int logical = 0; logical < header->count(); ++logical) {
            // Going through the logical indexes upwards puts each column at its own number without
            // disturbing those already placed, which gives the model's order. leadingOrder() then
            // needs to pull only its own headings forward.
            header->setSectionHidden(logical, false);
            header->moveSection(header->visualIndex(logical), logical);
        }
        if (model)
            leadingOrder(header, *model);
        keep(header);
    });
    menu.exec(header->mapToGlobal(at));
}

} // namespace

// The texts are looked up with the model's column(), so they must match its headings exactly,
// brackets included.
QStringList leadingRequestColumns() {
    return {u"发送时间"_s, u"状态"_s,     u"等待"_s,     u"企业名称"_s,      u"申请人"_s,
            u"手机号码"_s, u"样品型号"_s, u"申请数量"_s, u"所属地区（省）"_s};
}

// The header must already have its model, since the saved column count is compared with
// header->count(). With nothing saved the count reads as 0 and the leading order applies.
void arrangeRequestColumns(QHeaderView* header, const RequestTableModel& model) {
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    const QSettings settings(QString::fromLatin1(organisation), QString::fromLatin1(application));
    const bool restored = settings.value(columnsKey).toInt() == header->count() &&
                          header->restoreState(settings.value(stateKey).toByteArray());
    if (!restored)
        leadingOrder(header, model);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, header,
                     [header](const QPoint& at) { offerColumns(header, at); });
    // Connected after the arranging above, so that restoring does not itself write the settings.
    QObject::connect(header, &QHeaderView::sectionMoved, header, [header] { keep(header); });
    QObject::connect(header, &QHeaderView::sectionResized, header, [header] { keep(header); });
}
