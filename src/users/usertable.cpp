/*
 * Runs each statement on the user table through the given dataset. Each function opens the
 * dataset, copies what it needs into local values and closes it before returning, which leaves the
 * dataset free for the next statement. matchingRow reads every row of a name and compares the
 * given password with each stored value, hashed or plain. When exactly one row matches and its
 * value is plain or outdated, it calls setPassword itself. The write functions report their effect
 * through the database's change count.
 */
#include "users/usertable.h"

#include "common/passwordhash.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/routines.h"

#include <QList>
#include <future>
#include <utility>
#include <vector>

namespace usertable {

QStringList names(Dataset &work)
{
    // Ordering by rowid gives the names in the order their rows were inserted.
    routines::open(work, Statement(QStringLiteral("select username from userdb order by rowid")));
    QStringList list;
    for (int r = 0; r < work.recordCount(); ++r)
        list << work.value(r, 0).toString();
    work.close();
    return list;
}

long long matchingRow(Dataset &work, const QString &user, const QString &password,
                      const std::function<void()> &meanwhile)
{
    // Rows are copied out before the dataset is closed, because the check below may run on another
    // thread and must not touch the dataset.
    routines::open(work, Statement(QStringLiteral("select rowid, passwd from userdb where username=?"), {user}));
    QList<std::pair<long long, QString>> rows;
    for (int r = 0; r < work.recordCount(); ++r)
        rows.append({work.value(r, 0).toLongLong(), work.value(r, 1).toString()});
    work.close();

    // Which rows hold this password: a hash takes a noticeable time to check, which `meanwhile`
    // (when given and there is a row to check) spends on this thread.
    auto check = [&rows, &password] {
        std::vector<char> same;
        // A stored value that is not a hash is compared with the typed password as exact text.
        for (const auto &[row, value] : rows)
            same.push_back(passwordhash::isHash(value) ? passwordhash::verify(value, password) : value == password);
        return same;
    };
    std::vector<char> same;
    // The check goes to another thread only when there is something to overlap with. With no rows,
    // or no meanwhile, it runs right here, so meanwhile is never called for a name without a row.
    if (meanwhile && !rows.isEmpty()) {
        // The future's end waits for the check, also when `meanwhile` throws.
        auto checked = std::async(std::launch::async, check);
        meanwhile();
        same = checked.get();
    } else {
        same = check();
    }

    long long match = -1;
    QString stored;
    int matches = 0;
    // Every row is checked rather than stopping at the first, because two rows of the same name
    // holding this password must give -1: matches would be 2.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (same[size_t(i)]) {
            match = rows[i].first;
            stored = rows[i].second;
            ++matches;
        }
    }
    if (matches != 1)
        return -1;
    // The rehash writes through the same dataset, after it was closed above, and stores a fresh
    // hash of the password that just matched.
    if (!passwordhash::isHash(stored) || passwordhash::isOutdated(stored))
        setPassword(work, match, password);
    return match;
}

bool hasUser(Dataset &work, const QString &user)
{
    routines::open(work, Statement(QStringLiteral("select count(*) from userdb where username=?"), {user}));
    const bool found = work.value(0, 0).toLongLong() > 0;
    work.close();
    return found;
}

void add(Dataset &work, const QString &user)
{
    routines::execute(work, Statement(QStringLiteral("insert into userdb (username, passwd) values (?, ?)"),
                                      {user, passwordhash::make(passwordhash::initialPassword())}));
}

int resetPassword(Dataset &work, const QString &user)
{
    routines::execute(work, Statement(QStringLiteral("update userdb set passwd=? where username=?"),
                                      {passwordhash::make(passwordhash::initialPassword()), user}));
    // changes() counts the rows the last statement changed, so a name held by two rows gives 2 and
    // an unknown name gives 0.
    return work.database().changes();
}

int remove(Dataset &work, const QString &user)
{
    routines::execute(work, Statement(QStringLiteral("delete from userdb where username=?"), {user}));
    return work.database().changes();
}

bool setPassword(Dataset &work, long long row, const QString &password)
{
    routines::execute(work, Statement(QStringLiteral("update userdb set passwd=? where rowid=?"),
                                      {passwordhash::make(password), row}));
    // Exactly one changed row means success; 0 means the rowid no longer exists.
    return work.database().changes() == 1;
}

} // namespace usertable
