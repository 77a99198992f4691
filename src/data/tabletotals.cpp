#include "data/tabletotals.h"

#include "common/errors.h"
#include "common/numbertext.h"
#include "data/cellstore.h"
#include "data/database.h"

#include <chrono>
#include <sqlite3.h>

namespace {

// The triggers' measure of a value: ten-thousandths of the number a loaded cell holding it gives.
constexpr const char *kUnits = "tolvane_fixed4_units";

void units(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_result_int64(context, numbertext::fixed4Units(CellStore::numberOf(arguments[0])));
}

QString quoted(const QString &column)
{
    return QLatin1Char('[') + column + QLatin1Char(']');
}

// Makes the triggers' measure known to the connection `db`.
bool registerUnits(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, kUnits, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      units, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The one row of `sql` (`columns` whole numbers) read over a read-only connection of its own to
// `file`; nothing when it cannot be read.
std::optional<std::vector<long long>> countOnOwnConnection(const QByteArray &file, const QByteArray &sql, int columns)
{
    sqlite3 *db = nullptr;
    std::optional<std::vector<long long>> counted;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        registerUnits(db)) {
        sqlite3_busy_timeout(db, Database::kBusyTimeoutMs);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_count(statement) == columns) {
            counted.emplace();
            for (int i = 0; i < columns; ++i)
                counted->push_back(sqlite3_column_int64(statement, i));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return counted;
}

} // namespace

TableTotals::TableTotals(Database &db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns))
{
}

QString TableTotals::totalsTable() const
{
    return QStringLiteral("tolvane_totals_") + m_table;
}

QHash<QString, long long> TableTotals::sums()
{
    if (m_db.onServer()) {
        // The server sums the table where it is; other tills' writes are in it at once.
        QHash<QString, long long> sums;
        m_db.query(Statement(QStringLiteral("select %1 from %2").arg(sumsOfColumns(), m_table)),
                   [&](const ResultRow &row) {
                       for (int i = 0; i < m_columns.size(); ++i)
                           sums.insert(m_columns.at(i), row.integer(i));
                   });
        return sums;
    }
    if (const auto known = knownSums())
        return *known;
    // Not kept on this connection yet (or kept no more, after the database was closed and opened
    // again for a backup or restore), or another program wrote to the file.
    Transaction transaction(m_db);
    if (!isSetUp())
        setUp();
    recount();
    transaction.commit();
    return stored();
}

std::optional<QHash<QString, long long>> TableTotals::knownSums()
{
    if (m_db.onServer())
        return sums();
    if (!isSetUp() || m_generation != m_db.generation() || m_db.dataVersion() != m_version)
        return std::nullopt;
    return stored();
}

void TableTotals::adopt(const QHash<QString, long long> &sums, long long versionBefore)
{
    if (m_db.onServer())
        return;
    // Under the transaction's lock no other write can land between the check and the triggers.
    Transaction transaction(m_db);
    if (!isSetUp())
        setUp();
    QVariantList values;
    for (const QString &column : m_columns) {
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
                values << it.value();
                break;
            }
        }
    }
    if (values.size() == m_columns.size() && versionBefore >= 0 && m_db.dataVersion() == versionBefore) {
        QStringList marks;
        for (int i = 0; i < m_columns.size(); ++i)
            marks << QStringLiteral("?");
        m_db.execute(Statement(QStringLiteral("DELETE FROM temp.%1").arg(totalsTable())));
        m_db.execute(Statement(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(totalsTable(), marks.join(QLatin1Char(','))),
                               values));
        m_generation = m_db.generation();
        m_version = versionBefore;
    } else {
        recount();
    }
    transaction.commit();
}

bool TableTotals::isSetUp()
{
    // The temporary table lives as long as the connection.
    return m_db.scalar(Statement(QStringLiteral("select count(*) from temp.sqlite_master where type='table' and name=?"),
                                 {totalsTable()}))
               .toInt() != 0;
}

QHash<QString, long long> TableTotals::stored()
{
    QHash<QString, long long> sums;
    QStringList names;
    for (int i = 0; i < m_columns.size(); ++i)
        names << QStringLiteral("c%1").arg(i);
    m_db.query(Statement(QStringLiteral("select %1 from temp.%2").arg(names.join(QLatin1Char(',')), totalsTable())),
               [&](const ResultRow &row) {
                   for (int i = 0; i < m_columns.size(); ++i)
                       sums.insert(m_columns.at(i), row.integer(i));
               });
    if (sums.size() != m_columns.size())
        throw DbError(QStringLiteral("%1: 合计数据缺失").arg(m_table));
    return sums;
}

QString TableTotals::sumsOfColumns() const
{
    QStringList totals;
    for (const QString &column : m_columns)
        totals << QStringLiteral("coalesce(sum(%1(%2)),0)").arg(QString::fromLatin1(kUnits), quoted(column));
    return totals.join(QLatin1Char(','));
}

void TableTotals::countApart()
{
    if (m_db.onServer() || !m_db.isOpen() || m_counting.valid() || knownSums())
        return;
    // What the count is checked against when it is taken: it stands for the table only when
    // neither another program (the data version) nor this connection (its count of changes)
    // wrote in between.
    m_countingGeneration = m_db.generation();
    m_countingVersion = m_db.dataVersion();
    m_countingChanges = sqlite3_total_changes64(m_db.handle());
    const QByteArray sql = QStringLiteral("select %1 from main.%2").arg(sumsOfColumns(), m_table).toUtf8();
    m_counting = std::async(std::launch::async, countOnOwnConnection, m_db.fileName().toUtf8(), sql,
                            int(m_columns.size()));
}

bool TableTotals::takeCounted()
{
    if (!m_counting.valid())
        return true;
    if (m_counting.wait_for(std::chrono::seconds(0)) != std::future_status::ready || m_db.inWriteGroup())
        return false;
    const std::optional<std::vector<long long>> counted = m_counting.get();
    if (!counted || !m_db.isOpen() || m_db.generation() != m_countingGeneration ||
        m_db.dataVersion() != m_countingVersion || sqlite3_total_changes64(m_db.handle()) != m_countingChanges)
        return true;
    QHash<QString, long long> sums;
    for (int i = 0; i < m_columns.size(); ++i)
        sums.insert(m_columns.at(i), counted->at(size_t(i)));
    adopt(sums, m_countingVersion);
    return true;
}

void TableTotals::recount()
{
    m_db.execute(Statement(QStringLiteral("DELETE FROM temp.%1").arg(totalsTable())));
    m_db.execute(Statement(QStringLiteral("INSERT INTO temp.%1 SELECT %2 FROM main.%3")
                               .arg(totalsTable(), sumsOfColumns(), m_table)));
    // Read under the transaction's lock: no other write can land between the count and this.
    m_generation = m_db.generation();
    m_version = m_db.dataVersion();
}

void TableTotals::setUp()
{
    if (!registerUnits(m_db.handle()))
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
    const QString function = QString::fromLatin1(kUnits);
    QStringList columns, added, removed, changed;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString c = QStringLiteral("c%1").arg(i);
        const QString column = quoted(m_columns.at(i));
        columns << c + QStringLiteral(" INTEGER NOT NULL");
        added << QStringLiteral("%1=%1+%2(new.%3)").arg(c, function, column);
        removed << QStringLiteral("%1=%1-%2(old.%3)").arg(c, function, column);
        changed << QStringLiteral("%1=%1-%2(old.%3)+%2(new.%3)").arg(c, function, column);
    }
    const QString table = totalsTable();
    auto trigger = [&](const QString &event, const QStringList &sets) {
        return Statement(QStringLiteral("CREATE TEMP TRIGGER %1_%2 AFTER %3 ON main.%4 BEGIN UPDATE %1 SET %5; END")
                             .arg(table, event.toLower(), event, m_table, sets.join(QLatin1Char(','))));
    };
    m_db.execute(Statement(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QLatin1Char(',')))));
    m_db.execute(trigger(QStringLiteral("INSERT"), added));
    m_db.execute(trigger(QStringLiteral("DELETE"), removed));
    m_db.execute(trigger(QStringLiteral("UPDATE"), changed));
}
