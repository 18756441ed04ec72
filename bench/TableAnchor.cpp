// The anchor of the desk's opening: a bare QTableView over QSqlQueryModel, running the query the
// requests page runs for its first page (given by scripts/bench, as `bench-desk page-sql` prints
// it) on the same archive, in a window of the page's size. No filters, no counts, no lists: the
// floor of showing the archive's newest requests in a Qt table.
//
//   bench-table-anchor <archive> <query>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: bench-table-anchor <archive> <query>\n";
        return 2;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(arguments.at(1));
    if (!database.open()) {
        QTextStream(stderr) << database.lastError().text() << '\n';
        return 1;
    }
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(arguments.at(2), database));
    if (model.lastError().isValid()) {
        QTextStream(stderr) << model.lastError().text() << '\n';
        return 1;
    }
    QTableView view;
    view.setModel(&model);
    view.resize(1366, 740);
    view.show();
    return QApplication::exec();
}
