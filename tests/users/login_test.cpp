/*
 * Drives the login window and the main window's login gate through a TestShop and checks what each
 * attempt writes to the database and shows on screen. Each LoginTest gets a shop that owns the
 * database, the recorded message boxes, the clock, the settings and the desktop folder. SetUp
 * borrows the main window and login dialog from that shop and looks up the three named child
 * widgets. Tests type into those widgets or call submit, then read back the session in shop.ctx,
 * the rz log table, the recorded boxes and widget state. Cases that need an untouched program or a
 * broken database build their own TestShop per round instead.
 */
#include "common/layoutstore.h"
#include "common/passwordhash.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "sales/salepanel.h"
#include "sales/salesdetailswindow.h"
#include "stock/inventorysummarywindow.h"
#include "stock/stockinpanel.h"
#include "stock/stockqueryview.h"
#include "support/testapp.h"
#include "users/logindialog.h"
#include "widgets/dateedit.h"
#include "widgets/grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Name of the account the test database starts with; logging in as it with the password the tests
// pass to attempt succeeds.
const QString kAdmin = QStringLiteral("超级管理员");
// The one text every failed name/password match must produce, whatever the reason for the
// mismatch, so the user cannot tell a wrong name from a wrong password.
const QString kWrongPassword = QStringLiteral("密码不正确！请重新输入！");

// Fills both fields of a shown login window and presses "登 录".
void submit(LoginDialog *login, const QString &user, const QString &pass)
{
    // Widgets are found by object name on each call, so submit works on the dialog of any
    // TestShop, not only the fixture's.
    login->findChild<QComboBox *>(QStringLiteral("userList"))->setEditText(user);
    login->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(pass);
    // Callers check the outcome as soon as submit returns, so the click must complete the whole
    // check before returning.
    login->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
}

class LoginTest : public ::testing::Test {
protected:
    // A fatal assertion here stops the test before its body runs, so the bodies can dereference
    // all three widget pointers without checking.
    void SetUp() override
    {
        // main and login are borrowed pointers into shop and stay valid only while the fixture's
        // shop lives.
        main = &shop.windows();
        login = shop.windowSet().login;
        userList = login->findChild<QComboBox *>(QStringLiteral("userList"));
        password = login->findChild<QLineEdit *>(QStringLiteral("passwordField"));
        ASSERT_TRUE(userList && password && login->findChild<QPushButton *>(QStringLiteral("loginButton")));
    }

    void addUser(const QString &name, const QString &pass)
    {
        // The password is stored exactly as given, unhashed, like the plain-text rows that a
        // successful login later replaces with a hash.
        shop.exec(QStringLiteral("insert into userdb (username, passwd) values (?, ?)"), {name, pass});
    }
    void attempt(const QString &user, const QString &pass) { submit(login, user, pass); }
    // Counts the rz login log: a successful login adds exactly one row, and a refused or abandoned
    // one adds none.
    int logRows() { return shop.scalar(QStringLiteral("select count(*) from rz")).toInt(); }
    bool hasBox(RecordingMessages::Kind kind)
    {
        // True as soon as any recorded box has the given kind, whatever its text.
        for (const auto &box : shop.messages.boxes) {
            if (box.kind == kind)
                return true;
        }
        return false;
    }

    // Declared before the raw pointers so it is built first and destroyed after them.
    TestShop shop;
    MainWindow *main = nullptr;
    LoginDialog *login = nullptr;
    QComboBox *userList = nullptr;
    QLineEdit *password = nullptr;
};

// sendEvent delivers straight to the given widget regardless of focus; the press and release pair
// imitates a real keystroke, and text is what the widget would insert.
void pressKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void typeText(QWidget *widget, const QString &text)
{
    // Letters and digits go as their upper-cased code and anything else as Key_unknown, each
    // carrying the character itself as text. For example 'a' sends Key_A with text "a", and a
    // blank sends Key_unknown with text " ". The password filter can therefore judge by the text
    // alone.
    for (const QChar c : text)
        pressKey(widget, c.isLetterOrNumber() ? c.toUpper().unicode() : Qt::Key_unknown, QString(c));
}

TEST_F(LoginTest, ShowingListsEveryUserOnceSortedWithTheFirstSelected)
{
    addUser(QStringLiteral("wang"), QStringLiteral("1"));
    addUser(QStringLiteral("li"), QStringLiteral("2"));
    // A second row with the same name must still give only one entry in the list.
    addUser(QStringLiteral("li"), QStringLiteral("3"));
    login->show();

    QStringList names;
    for (int i = 0; i < userList->count(); ++i)
        names << userList->itemText(i);
    // Chinese names come before Latin ones in the program's order.
    EXPECT_EQ(names, QStringList({kAdmin, QStringLiteral("li"), QStringLiteral("wang")}));
    // The first entry is both selected and focused, so the user can press Return and go straight
    // to the password.
    EXPECT_EQ(userList->currentText(), kAdmin);
    EXPECT_EQ(login->focusWidget(), userList);
}

TEST_F(LoginTest, KeysMoveAlongAndThePasswordTakesOnlyLettersAndDigits)
{
    login->show();
    // Return in the list's line edit moves focus to the password field instead of submitting.
    pressKey(userList->lineEdit(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(login->focusWidget(), password);

    // Only ASCII letters and digits are kept: the blank, hyphen, CJK character and apostrophe are
    // all refused, which leaves a9Z.
    typeText(password, QStringLiteral("a9 -中'Z"));
    EXPECT_EQ(password->text(), QStringLiteral("a9Z"));
    typeText(password, QStringLiteral("123456789"));
    // The field holds at most ten characters: the three kept earlier plus the first seven of the
    // nine typed digits, 3 + 7 = 10.
    EXPECT_EQ(password->text(), QStringLiteral("a9Z1234567")) << "at most ten characters";

    // setText bypasses the key filter; Return in the password field submits, and success both
    // starts the session and hides the dialog.
    password->setText(QStringLiteral("927"));
    pressKey(password, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(shop.ctx.session.userName, kAdmin);
    EXPECT_FALSE(login->isVisible());
}

TEST_F(LoginTest, EscapeDoesNotAbandonTheLogin)
{
    login->show();
    // Escape, which closes a plain QDialog, must leave the login window open.
    pressKey(login, Qt::Key_Escape);
    EXPECT_TRUE(login->isVisible());
}

TEST_F(LoginTest, EmptyNameOrPasswordIsRefusedWithItsWarning)
{
    struct Case {
        QString user, pass, warning;
        bool focusOnList;
    };
    // Blank-only input counts as empty. Focus goes back to the field that was missing: the list
    // when the name is missing, the password field when the password is.
    const Case cases[] = {
        {QString(), QStringLiteral("927"), QStringLiteral("必须选择用户！"), true},
        {QStringLiteral("   "), QStringLiteral("927"), QStringLiteral("必须选择用户！"), true},
        {kAdmin, QString(), QStringLiteral("必须输入密码！"), false},
        {kAdmin, QStringLiteral("   "), QStringLiteral("必须输入密码！"), false},
    };
    login->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning.toStdString() + " / '" + c.user.toStdString() + "'");
        // Boxes are cleared each round, so the expected count of one refers to this case alone.
        shop.messages.clear();
        attempt(c.user, c.pass);
        ASSERT_EQ(shop.messages.boxes.size(), 1);
        EXPECT_EQ(shop.messages.boxes[0].kind, RecordingMessages::Kind::Warning);
        EXPECT_EQ(shop.messages.boxes[0].text, c.warning);
        EXPECT_EQ(login->focusWidget(), c.focusOnList ? static_cast<QWidget *>(userList) : password);
        EXPECT_TRUE(login->isVisible());
    }
    // No refused attempt writes a log row or sets a login number.
    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(shop.ctx.session.loginNumber, 0);
}

TEST_F(LoginTest, ANameAndPasswordThatDoNotMatchExactlyOneUserFail)
{
    // Two identical rows make the name ambiguous, so a login as it must fail even with the right
    // password.
    addUser(QStringLiteral("张三"), QStringLiteral("123"));
    addUser(QStringLiteral("张三"), QStringLiteral("123"));
    struct Case {
        const char *why;
        QString user, pass;
    };
    // The name is not trimmed, so blanks around it fail, while blanks around the password are
    // trimmed, as the success test shows. Quotes in either field are compared as literal text, so
    // they match no row and raise no error box.
    const Case cases[] = {
        {"wrong password", kAdmin, QStringLiteral("928")},
        {"name not in the table", QStringLiteral("李四"), QStringLiteral("927")},
        {"blanks around the name", QStringLiteral(" 超级管理员 "), QStringLiteral("927")},
        {"two identical rows", QStringLiteral("张三"), QStringLiteral("123")},
        {"quote in the name", QStringLiteral("x' or '1'='1"), QStringLiteral("927")},
        {"quote closing the password", kAdmin, QStringLiteral("' or ''='")},
    };
    login->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        shop.messages.clear();
        attempt(c.user, c.pass);
        EXPECT_EQ(shop.messages.texts(), QStringList{kWrongPassword});
        EXPECT_FALSE(hasBox(RecordingMessages::Kind::Error));
        // After a failed attempt the password field is emptied and focused, ready for a retry.
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(login->focusWidget(), password);
        EXPECT_TRUE(login->isVisible());
    }
    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(shop.ctx.session.loginNumber, 0);
    EXPECT_TRUE(shop.ctx.session.userName.isEmpty());
}

TEST_F(LoginTest, SuccessRecordsOneLogRowAndGivesTheMainWindowItsUser)
{
    struct Case {
        QString user, storedPass, typedPass;
    };
    // The first case surrounds the right password with blanks, which are trimmed before the check.
    // The second case stores a name containing a quote, which must be saved and matched literally.
    const Case cases[] = {
        {kAdmin, QStringLiteral("927"), QStringLiteral("  927 ")},
        {QStringLiteral("O'Brien"), QStringLiteral("abc1"), QStringLiteral("abc1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // A fresh shop per case, so each starts with an empty log and with no session.
        TestShop fresh;
        MainWindow &window = fresh.windows();
        // The starting account already exists; any other user is inserted with a plain-text
        // password.
        if (c.user != kAdmin)
            fresh.exec(QStringLiteral("insert into userdb (username, passwd) values (?, ?)"), {c.user, c.storedPass});
        LoginDialog *dialog = fresh.windowSet().login;
        dialog->show();
        submit(dialog, c.user, c.typedPass);

        EXPECT_TRUE(fresh.messages.boxes.isEmpty()) << fresh.messages.texts().join(u'|').toStdString();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        ASSERT_EQ(fresh.scalar(QStringLiteral("select count(*) from rz")).toInt(), 1);
        // The session's login number must be the id of the row this login inserted.
        const int id = fresh.scalar(QStringLiteral("select id from rz")).toInt();
        EXPECT_EQ(fresh.ctx.session.loginNumber, id);
        EXPECT_EQ(fresh.ctx.session.userName, c.user);
        EXPECT_EQ(fresh.scalar(QStringLiteral("select username from rz")).toString(), c.user);
        // btime comes from the shop's clock, not the real time. jtime, the end of the session,
        // stays null until the main window closes.
        EXPECT_EQ(fresh.scalar(QStringLiteral("select btime from rz")).toString(), QStringLiteral("2014-07-29 10:30:00"));
        EXPECT_TRUE(fresh.scalar(QStringLiteral("select jtime from rz")).isNull());
        // Panel 1 of the main window's status bar names the logged-in user.
        EXPECT_EQ(window.statusPanel(1)->text(), c.user);
        // A password kept as plain text by an older version is kept as a hash from now on.
        const QString stored =
            fresh.scalar(QStringLiteral("select passwd from userdb where username=?"), {c.user}).toString();
        EXPECT_TRUE(passwordhash::isHash(stored));
        // Verification uses the trimmed text, because the hash is made from the password that was
        // compared, not the one that was typed.
        EXPECT_TRUE(passwordhash::verify(stored, c.typedPass.trimmed()));
    }
}

TEST_F(LoginTest, TheLoginNumberIsTheInsertedRowEvenWhenHigherRowsWereDeleted)
{
    // Five closed sessions and an open row with id 40 are added, then every id from 4 upwards is
    // deleted, leaving three rows. Whatever id the new row gets, the session must hold that id,
    // which the lookup by number below confirms.
    for (int i = 0; i < 5; ++i)
        shop.exec(QStringLiteral("insert into rz (username, btime, jtime) values ('old', '2014-01-01 08:00:00', "
                                 "'2014-01-01 18:00:00')"));
    shop.exec(QStringLiteral("insert into rz (id, username, btime) values (40, 'old', '2014-01-02 08:00:00')"));
    shop.exec(QStringLiteral("delete from rz where id >= 4"));
    login->show();
    attempt(kAdmin, QStringLiteral("927"));

    const int number = shop.ctx.session.loginNumber;
    EXPECT_EQ(logRows(), 4);
    EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from rz where username=?"), {kAdmin}).toInt(), 1);
    EXPECT_EQ(shop.scalar(QStringLiteral("select username from rz where id=?"), {number}).toString(), kAdmin);

    // Closing the main window ends exactly this login.
    shop.clock.time = QDateTime(QDate(2014, 7, 29), QTime(18, 5, 0));
    // Closing the main window stamps jtime on the row with this session's number only; the count
    // check shows that no other row received it.
    main->close();
    EXPECT_EQ(shop.scalar(QStringLiteral("select jtime from rz where id=?"), {number}).toString(),
              QStringLiteral("2014-07-29 18:05:00"));
    EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from rz where jtime='2014-07-29 18:05:00'")).toInt(), 1);
}

TEST_F(LoginTest, TheLoginGateLetsASuccessfulUserIn)
{
    // runLoginGate blocks in the dialog's own loop, so the attempt is queued on a zero timer to
    // run once that loop is running. Giving the login as context drops the call if the dialog is
    // destroyed first.
    QTimer::singleShot(0, login, [this] { attempt(kAdmin, QStringLiteral("927")); });
    main->runLoginGate();

    EXPECT_EQ(login->result(), QDialog::Accepted);
    EXPECT_NE(shop.ctx.session.loginNumber, 0);
    EXPECT_EQ(logRows(), 1);
    // A successful gate leaves the main window open, so nothing saved at closing exists yet.
    EXPECT_FALSE(shop.settings.exists()) << "the main window stays open: nothing written at closing";
}

TEST_F(LoginTest, ShowingTheMainWindowOpensTheLoginGateEvenWithoutActivation)
{
    // With the gate enabled, show() alone must open the login as a modal dialog, without any
    // activation. processEvents runs the queued check and the attempt.
    main->setLoginGateEnabled(true);
    main->show();
    QTimer::singleShot(0, login, [this] {
        EXPECT_TRUE(login->isModal() && login->isVisible());
        attempt(kAdmin, QStringLiteral("927"));
    });
    QApplication::processEvents();

    EXPECT_EQ(logRows(), 1);
    EXPECT_TRUE(main->isVisible());
}

// A box already waiting for an answer when the login is due (a damaged database file, say) is not
// covered by the login window: the login comes once it is answered.
TEST_F(LoginTest, TheLoginWindowWaitsForABoxAwaitingAnAnswer)
{
    // An application-modal dialog is already open before the gate runs.
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    int requests = 0;
    QObject::connect(main, &MainWindow::loginRequested, [&] { ++requests; });
    // While that dialog is open, the gate must neither emit loginRequested nor show the login.
    main->runLoginGate();
    QApplication::processEvents();
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(login->isVisible());

    // The login appears some time after the box closes, not at a known moment, so this timer polls
    // every 10 ms and types only once the login is visible.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, login, [&] {
        if (login->isVisible()) {
            typing.stop();
            attempt(kAdmin, QStringLiteral("927"));
        }
    });
    typing.start(10);
    box.close();
    QElapsedTimer waited;
    waited.start();
    // The loop is spun until a login number appears, capped at five seconds, so a login that never
    // comes fails the expectations instead of hanging the test.
    while (shop.ctx.session.loginNumber == 0 && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Closing the box triggers the postponed login exactly once.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(logRows(), 1);
}

TEST_F(LoginTest, AbandoningTheLoginClosesTheMainWindowAndLogsNothing)
{
    // A wrong password followed by reject() ends the gate without a login, which closes the main
    // window.
    QTimer::singleShot(0, login, [this] {
        attempt(kAdmin, QStringLiteral("bad"));
        login->reject();
    });
    main->runLoginGate();

    EXPECT_EQ(logRows(), 0);
    EXPECT_EQ(shop.ctx.session.loginNumber, 0);
    // A value read back from settings shows that the closing main window saved them.
    EXPECT_EQ(shop.settings.read(QStringLiteral("riqi")), QStringLiteral("2014-07-29")) << "the main window closed";
}

TEST_F(LoginTest, EveryUserButTheSuperadministratorWorksWithTheReducedWindows)
{
    // Each round uses a fresh shop. The ordinary user's row is inserted in both rounds, so only
    // the name that logs in differs.
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "ordinary user" : "superadministrator");
        TestShop fresh;
        MainWindow &window = fresh.windows();
        // The column switches of the grid menu.
        QList<QAction *> switches;
        QAction *dateSwitch = nullptr;
        // Switches are found by their menu text: the two cost columns, which ordinary users lose,
        // and the date column, which stays for everyone.
        for (QAction *option : window.actions().hideColumns->actions()) {
            if (option->text() == QStringLiteral("隐藏进货单价") || option->text() == QStringLiteral("隐藏金额"))
                switches << option;
            if (option->text() == QStringLiteral("隐藏日期"))
                dateSwitch = option;
        }
        ASSERT_EQ(switches.size(), 2);
        ASSERT_NE(dateSwitch, nullptr);
        // A remembered layout that shows every column of the main grid.
        Grid &grid = *window.stockQuery()->gridWidget();
        // A saved layout with every field visible must not bring the cost columns back for an
        // ordinary user.
        fresh.layouts.save(QLatin1String(LayoutStore::kMainGridSection), grid.captureLayout());
        const QString user = restricted ? QStringLiteral("店员") : kAdmin;
        fresh.exec(QStringLiteral("insert into userdb (username, passwd) values ('店员', 'x1')"));
        fresh.windowSet().login->show();
        submit(fresh.windowSet().login, user, restricted ? QStringLiteral("x1") : QStringLiteral("927"));
        ASSERT_EQ(fresh.ctx.session.userName, user);

        const MainActions &a = window.actions();
        // Each withdrawn command is both hidden and disabled, so neither its menu entry nor its
        // shortcut can fire.
        for (QAction *action : {a.newStockIn, a.excelImport, a.modify, a.remove, a.userManagement,
                                switches[0], switches[1]}) {
            SCOPED_TRACE(action->text().toStdString());
            EXPECT_EQ(action->isVisible(), !restricted);
            EXPECT_EQ(action->isEnabled(), !restricted);
        }
        // Every user changes their own password.
        EXPECT_TRUE(a.changePassword->isVisible() && a.changePassword->isEnabled());
        EXPECT_TRUE(dateSwitch->isVisible());
        // Purchase unit price, purchase amount and stock value, despite the restored layout.
        for (const char *field : {"1", "3", "8"})
            EXPECT_EQ(grid.isFieldHidden(QString::fromLatin1(field)), restricted) << field;
        // Field 4 stays shown for both kinds of user, so only the three fields above depend on the
        // user.
        EXPECT_FALSE(grid.isFieldHidden(QStringLiteral("4")));
        EXPECT_TRUE(a.allRecords->isVisible());
        EXPECT_EQ(window.toolbar().newStockIn->isHidden(), restricted);
        EXPECT_FALSE(window.toolbar().salesDetails->isHidden());
        // Ordinary users cannot edit the sale date, and the sales details and inventory summary
        // windows switch to their restricted form.
        EXPECT_EQ(window.salePanel()->saleDateField()->isReadOnly(), restricted);
        EXPECT_EQ(fresh.windowSet().salesDetails->isRestricted(), restricted);
        EXPECT_EQ(fresh.windowSet().inventorySummary->isRestricted(), restricted);
        // Neither a shortcut nor the toolbar button reaches a withdrawn command.
        window.toolbar().newStockIn->click();
        // Even a click on the hidden toolbar button must not open stock entry for an ordinary
        // user.
        EXPECT_EQ(window.stockInPanel()->isHidden(), restricted);
    }
}

TEST_F(LoginTest, TheRememberedZeroStockSwitchIsRestoredAndTheGridFilled)
{
    struct Case {
        const char *n0; // nullptr: never stored
        bool hiddenBefore, hiddenAfter;
    };
    // The cases fix the mapping: a stored "no" turns hiding on, "yes" turns it off, and a missing
    // or unrecognised value keeps what the grid had before the login.
    const Case cases[] = {
        {nullptr, false, false},
        {"no", false, true},
        {"yes", true, false},
        {"maybe", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n0 ? c.n0 : "(none)");
        TestShop fresh;
        MainWindow &window = fresh.windows();
        // One row with stock 3 and one with 0, so the record count after the login is 1 when zero
        // stock is hidden and 2 when it is not.
        fresh.addStockRow({{QStringLiteral("a"), QStringLiteral("衬衫")}, {QStringLiteral("7"), 3}});
        fresh.addStockRow({{QStringLiteral("a"), QStringLiteral("裤子")}, {QStringLiteral("7"), 0}});
        if (c.n0)
            fresh.settings.write(QStringLiteral("n0"), QString::fromLatin1(c.n0));
        window.stockQuery()->setZeroStockHidden(c.hiddenBefore);
        fresh.windowSet().login->show();
        submit(fresh.windowSet().login, kAdmin, QStringLiteral("927"));

        EXPECT_EQ(window.stockQuery()->zeroStockHidden(), c.hiddenAfter);
        // The login also refills the grid, not only the switch, so the count follows the restored
        // setting.
        EXPECT_EQ(fresh.data.stockQuery.recordCount(), c.hiddenAfter ? 1 : 2);
    }
}

// The stock list is read while the password is checked, unpainted; a login that does not succeed
// (a wrong password, a log that cannot be written) leaves the grid empty again before the user is
// told, one that succeeds shows it; a listing that fails meanwhile is shown as an error after the
// login, as a listing at the login is.
TEST_F(LoginTest, TheStockListReadDuringThePasswordCheckIsShownOnlyAfterASuccess)
{
    struct Case {
        const char *why;
        QString pass;
        const char *breakBefore; // a statement run before the login, or nullptr
        int rowsDuringCheck;
        bool loggedIn;
        int rowsAfter;
        bool errorShown;
    };
    // Traced per case: both rows are read during the check unless the data table was renamed away,
    // which gives 0. A login that fails, by a wrong password or an unwritable log, empties the
    // grid afterwards. A listing that fails still lets the login succeed but adds one error box.
    const Case cases[] = {
        {"right password", QStringLiteral("927"), nullptr, 2, true, 2, false},
        {"wrong password", QStringLiteral("928"), nullptr, 2, false, 0, false},
        {"login log not writable", QStringLiteral("927"), "drop table rz", 2, false, 0, true},
        {"stock list not readable", QStringLiteral("927"), "alter table data rename to data_gone", 0, true, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TestShop fresh;
        MainWindow &window = fresh.windows();
        fresh.addStockRow({{QStringLiteral("a"), QStringLiteral("衬衫")}, {QStringLiteral("7"), 3}});
        fresh.addStockRow({{QStringLiteral("a"), QStringLiteral("裤子")}, {QStringLiteral("7"), 1}});
        if (c.breakBefore)
            fresh.exec(QString::fromLatin1(c.breakBefore));
        Grid &grid = *window.stockQuery()->gridWidget();
        LoginDialog *dialog = fresh.windowSet().login;
        // After the program's own receivers: what the check left behind.
        int rowsDuringCheck = -1;
        bool paintedDuringCheck = true;
        QObject::connect(dialog, &LoginDialog::checkingCredentials, dialog, [&] {
            rowsDuringCheck = fresh.data.stockQuery.recordCount();
            paintedDuringCheck = grid.updatesEnabled();
        });
        dialog->show();
        submit(dialog, kAdmin, c.pass);

        EXPECT_EQ(rowsDuringCheck, c.rowsDuringCheck);
        EXPECT_FALSE(paintedDuringCheck);
        EXPECT_EQ(fresh.ctx.session.loginNumber != 0, c.loggedIn);
        EXPECT_EQ(fresh.data.stockQuery.recordCount(), c.rowsAfter);
        EXPECT_TRUE(grid.updatesEnabled());
        // Exactly one box unless the login succeeds cleanly: the wrong-password warning, or the
        // error from the log or the listing.
        EXPECT_EQ(fresh.messages.boxes.size(), c.loggedIn && !c.errorShown ? 0 : 1);
        if (!fresh.messages.boxes.isEmpty())
            EXPECT_EQ(fresh.messages.boxes.first().kind == RecordingMessages::Kind::Error, c.errorShown);
    }
}

TEST_F(LoginTest, ShowingWritesTheDesktopShortcutOverAnOldOne)
{
    const QString file = shop.desktop.folder + QStringLiteral("/Tolvane服装销售管理软件.desktop");
    // A file with other content is put in place first, so the test shows that showing the login
    // overwrites it.
    QDir().mkpath(shop.desktop.folder);
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("stale");
    }
    // Showing the login, before any login attempt, writes the launcher.
    login->show();

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Lines are compared whole and in any order except the header; for the Icon line only its
    // presence is checked, not its value.
    const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=Tolvane服装销售管理软件")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Comment=Tolvane服装销售管理软件")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1\"").arg(QCoreApplication::applicationFilePath())));
    EXPECT_TRUE(lines.contains(QStringLiteral("Path=") + QDir::currentPath()));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("Icon="); }));
    // The launcher file is made executable for its owner.
    EXPECT_TRUE(written.permissions() & QFile::ExeOwner);
}

TEST_F(LoginTest, ADesktopThatCannotTakeTheShortcutDoesNotStopTheLogin)
{
    // The desktop "folder" is a plain file, so nothing can be written into it.
    QFile blocker(shop.desktop.folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    login->show();
    attempt(kAdmin, QStringLiteral("927"));

    // A launcher that cannot be written raises no box, and the login still goes on to write its
    // log row.
    EXPECT_TRUE(shop.messages.boxes.isEmpty());
    EXPECT_EQ(logRows(), 1);
}

} // namespace
