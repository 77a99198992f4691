/*
 * Tests the usertable functions directly on the shop's work query, outside any window. SetUp fills
 * userdb the way an older version left it: plain passwords, one name on two identical rows, and
 * another name on two rows with different passwords. Helpers add a row and return its rowid, read
 * a row's stored password back, and call matchingRow, which returns the id of the single matching
 * row or -1. A check that passes replaces a plain or outdated stored value with a fresh hash,
 * which the tests confirm by reading the row again.
 */
#include "common/errors.h"
#include "common/passwordhash.h"
#include "support/testapp.h"
#include "users/usertable.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// A user table as an older version left it: plain passwords, one name twice.
class UserTableTest : public ::testing::Test {
protected:
    // Because twin's two rows are identical, no check for twin can single one out; pair's rows
    // differ, so each of its passwords picks exactly one row.
    void SetUp() override
    {
        add(QStringLiteral("张三"), QStringLiteral("abc1"));
        add(QStringLiteral("twin"), QStringLiteral("same1"));
        add(QStringLiteral("twin"), QStringLiteral("same1"));
        add(QStringLiteral("pair"), QStringLiteral("first1"));
        add(QStringLiteral("pair"), QStringLiteral("second2"));
    }
    long long add(const QString &user, const QString &stored)
    {
        shop.exec(QStringLiteral("insert into userdb (username, passwd) values (?, ?)"), {user, stored});
        // The new row's rowid is what stored() later uses to read that same row back.
        return shop.db.lastInsertId();
    }
    QString stored(long long row)
    {
        return shop.scalar(QStringLiteral("select passwd from userdb where rowid=?"), {row}).toString();
    }
    long long check(const QString &user, const QString &password)
    {
        // matchingRow gives a positive row id for a unique match and -1 otherwise.
        return usertable::matchingRow(shop.data.workQuery, user, password);
    }

    TestShop shop;
};

TEST_F(UserTableTest, APlainPasswordIsAcceptedOnceAndReplacedByItsHash)
{
    const long long row = check(QStringLiteral("张三"), QStringLiteral("abc1"));
    ASSERT_GT(row, 0);
    EXPECT_TRUE(passwordhash::isHash(stored(row)));
    EXPECT_TRUE(passwordhash::verify(stored(row), QStringLiteral("abc1")));
    EXPECT_EQ(check(QStringLiteral("张三"), QStringLiteral("abc1")), row) << "checked through the hash now";
    // The comparison is case-sensitive: the upper-cased password fails.
    EXPECT_EQ(check(QStringLiteral("张三"), QStringLiteral("ABC1")), -1);
    EXPECT_EQ(check(QStringLiteral("张三"), passwordhash::make(QStringLiteral("abc1"))), -1)
        << "the stored hash typed as a password is no password";
}

TEST_F(UserTableTest, OnlyExactlyOneMatchingRowPasses)
{
    struct Case {
        const char *why;
        QString user, password;
        bool passes;
    };
    // pair passes with its second password because only one of its two rows holds it; twin fails
    // because both of its rows match.
    const Case cases[] = {
        {"wrong password", QStringLiteral("张三"), QStringLiteral("abc2"), false},
        {"no such user", QStringLiteral("李四"), QStringLiteral("abc1"), false},
        {"blanks around the name", QStringLiteral(" 张三"), QStringLiteral("abc1"), false},
        {"two rows alike", QStringLiteral("twin"), QStringLiteral("same1"), false},
        {"one of two rows of a name", QStringLiteral("pair"), QStringLiteral("second2"), true},
        {"a quote", QStringLiteral("张三' or '1'='1"), QStringLiteral("abc1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(check(c.user, c.password) > 0, c.passes);
    }
    // Only the row that passed got its hash.
    EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from userdb where passwd in ('abc1', 'same1', 'first1')")).toInt(), 4);
    EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from userdb where passwd='second2'")).toInt(), 0);
}

// Work given to the check runs on the calling thread while the hashes are checked, only for a name
// that has rows; the answers are those of the check alone; an error of the work ends the check
// without writing a renewed hash.
TEST_F(UserTableTest, WorkDoneDuringTheCheckRunsOnTheCallerAndChangesNoAnswer)
{
    struct Case {
        const char *why;
        QString user, password;
        bool passes, workRuns;
    };
    // The work runs whenever the name has rows, even when no row then matches; for an unknown name
    // it never runs.
    const Case cases[] = {
        {"one of two rows of a name", QStringLiteral("pair"), QStringLiteral("second2"), true, true},
        {"wrong password", QStringLiteral("张三"), QStringLiteral("abc2"), false, true},
        {"two rows alike", QStringLiteral("twin"), QStringLiteral("same1"), false, true},
        {"no such user", QStringLiteral("李四"), QStringLiteral("abc1"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int runs = 0;
        bool onCaller = false;
        // The work runs once, on the calling thread, and does not change which row is returned.
        const long long row = usertable::matchingRow(shop.data.workQuery, c.user, c.password, [&] {
            ++runs;
            onCaller = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        EXPECT_EQ(row > 0, c.passes);
        EXPECT_EQ(runs, c.workRuns ? 1 : 0);
        EXPECT_EQ(onCaller, c.workRuns);
    }

    // An error thrown by the work leaves matchingRow and leaves the plain password unhashed; a
    // later check without work still passes on the same row.
    const long long plain = add(QStringLiteral("王五"), QStringLiteral("pw1"));
    EXPECT_THROW(usertable::matchingRow(shop.data.workQuery, QStringLiteral("王五"), QStringLiteral("pw1"),
                                        [] { throw UserVisibleError(QStringLiteral("列表读取失败")); }),
                 UserVisibleError);
    EXPECT_EQ(stored(plain), QStringLiteral("pw1"));
    EXPECT_EQ(check(QStringLiteral("王五"), QStringLiteral("pw1")), plain);
}

TEST_F(UserTableTest, AHashMadeWithWeakerSettingsIsRenewedOnASuccessfulCheck)
{
    // A libsodium hash made at the minimum cost limits is stored as an outdated value.
    char weak[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(weak, "pw9", 3, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
    const long long row = add(QStringLiteral("old"), QString::fromLatin1(weak));

    // A wrong password leaves the outdated hash untouched.
    EXPECT_EQ(check(QStringLiteral("old"), QStringLiteral("pw8")), -1);
    EXPECT_EQ(stored(row), QString::fromLatin1(weak)) << "a failed check changes nothing";
    // The right password returns the row and replaces the hash with one that isOutdated no longer
    // flags.
    EXPECT_EQ(check(QStringLiteral("old"), QStringLiteral("pw9")), row);
    EXPECT_NE(stored(row), QString::fromLatin1(weak));
    EXPECT_FALSE(passwordhash::isOutdated(stored(row)));
    EXPECT_TRUE(passwordhash::verify(stored(row), QStringLiteral("pw9")));
}

TEST_F(UserTableTest, NamesAreStoredAndFoundAsTyped)
{
    // Quotes, characters outside the basic plane, a titlecase letter and a 10000-character name
    // must all be stored and found unchanged.
    const QString names[] = {QStringLiteral("O'Brien \"老王\""), QStringLiteral("한국 😀 ǅ"), QString(10000, QChar(0x5f20))};
    for (const QString &name : names) {
        SCOPED_TRACE(name.left(20).toStdString());
        EXPECT_FALSE(usertable::hasUser(shop.data.workQuery, name));
        usertable::add(shop.data.workQuery, name);
        EXPECT_TRUE(usertable::hasUser(shop.data.workQuery, name));
        // A user created by add gets the initial password, so a check with it passes.
        EXPECT_GT(check(name, passwordhash::initialPassword()), 0);
        // remove returns the number of rows deleted: 1 here, and 0 for a name that does not exist.
        EXPECT_EQ(usertable::remove(shop.data.workQuery, name), 1);
    }
    // names lists every row in table order with duplicates kept; every name added above has been
    // removed again.
    EXPECT_EQ(usertable::names(shop.data.workQuery),
              QStringList({QStringLiteral("超级管理员"), QStringLiteral("张三"), QStringLiteral("twin"),
                           QStringLiteral("twin"), QStringLiteral("pair"), QStringLiteral("pair")}))
        << "in table order, duplicates included";
}

TEST_F(UserTableTest, WritesReportWhetherARowWasThere)
{
    // resetPassword returns how many rows it changed: 2 for twin's two rows, 0 for an unknown
    // name.
    EXPECT_EQ(usertable::resetPassword(shop.data.workQuery, QStringLiteral("twin")), 2);
    EXPECT_EQ(usertable::resetPassword(shop.data.workQuery, QStringLiteral("李四")), 0);
    EXPECT_EQ(usertable::remove(shop.data.workQuery, QStringLiteral("李四")), 0);
    // setPassword reports false for a rowid that does not exist.
    EXPECT_FALSE(usertable::setPassword(shop.data.workQuery, 9999, QStringLiteral("x1")));
    // After the reset, neither twin row still holds its plain password.
    EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from userdb where passwd in ('same1')")).toInt(), 0);
}

} // namespace
