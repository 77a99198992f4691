/*
 * The stock listing of the main window: a grid over the shared stockQuery dataset placed in one
 * area, and a quick-query group with its fields, alarm number and zero-stock switch placed in
 * another. Typing in the text fields re-runs the conditions query through a search index that is
 * filled in slices while the program is idle. The current listing (all rows, or non-zero stock)
 * supplies the base condition of every query. A scanned code either announces one product key for
 * sale, or leaves several rows narrowed for a double click, or beeps. Rows written by a sale are
 * read again singly when the listing's order allows it; otherwise the listing is run again.
 */
#include "stock/stockqueryview.h"

#include "common/layoutstore.h"
#include "common/settings.h"
#include "common/appcontext.h"
#include "common/clock.h"
#include "common/guard.h"
#include "common/numbertext.h"
#include "data/database.h"
#include "data/datamodule.h"
#include "data/routines.h"
#include "stock/gridexport/gridexport.h"
#include "stock/gridprint/gridprint.h"
#include "counter/scannedcode.h"
#include "widgets/datasetmodel.h"
#include "widgets/grid.h"
#include "widgets/ondemandcombobox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTimer>

// Quantities show up to three decimals and amounts up to two; the footer sums the quantities and
// amounts of stock-in, sales and stock, but never the prices.
GridColumns StockQueryView::gridColumns()
{
    using C = GridColumn;
    // The group titles of the header's upper row, under which the column titles stand.
    const QString goods = QStringLiteral("商 品 信 息"), in = QStringLiteral("进 货"),
                  out = QStringLiteral("销 售"), stock = QStringLiteral("存 货"), note = QStringLiteral("备 注");
    const QString quantity = QStringLiteral("#0.###"), amount = QStringLiteral("#0.##");
    return {
        // The widths add up to less than the window's width, so every column is in view.
        C::text(QStringLiteral("a"), goods, QStringLiteral("名 称"), 105).withFooterText(QStringLiteral("总计")),
        C::text(QStringLiteral("b"), goods, QStringLiteral("规格型号"), 75),
        C::text(QStringLiteral("c"), goods, QStringLiteral("编 码"), 70),
        C::text(QStringLiteral("d"), goods, QStringLiteral("类 别"), 55),
        C::number(QStringLiteral("2"), in, QStringLiteral("数 量"), quantity, C::Footer::Sum, 50),
        C::number(QStringLiteral("1"), in, QStringLiteral("单 价"), {}, C::Footer::None, 55),
        C::number(QStringLiteral("3"), in, QStringLiteral("金 额"), amount, C::Footer::Sum, 65),
        C::number(QStringLiteral("5"), out, QStringLiteral("数 量"), quantity, C::Footer::Sum, 50),
        C::number(QStringLiteral("4"), out, QStringLiteral("单 价"), {}, C::Footer::None, 55),
        C::number(QStringLiteral("6"), out, QStringLiteral("金 额"), amount, C::Footer::Sum, 65),
        C::number(QStringLiteral("7"), stock, QStringLiteral("数 量"), quantity, C::Footer::Sum, 50),
        C::number(QStringLiteral("8"), stock, QStringLiteral("金 额"), amount, C::Footer::Sum, 65),
        C::text(QStringLiteral("day1"), note, QStringLiteral("入库日期"), 78).centred(),
        C::text(QStringLiteral("g"), note, QStringLiteral("供货商"), 70),
        C::text(QStringLiteral("z"), note, QStringLiteral("备 注"), 70),
    };
}

namespace {

// Right-aligned and vertically centred, so each label sits against its field in the grid layout.
QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The grid, with the search index, is built first: any signal of a condition field leads to
// runQuery, which needs both.
StockQueryView::StockQueryView(AppContext &ctx, QWidget *gridArea, QWidget *queryArea, QMenu *gridMenu, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_gridArea(gridArea), m_queryArea(queryArea), m_gridMenu(gridMenu)
{
    buildGrid();
    buildConditions();
}

void StockQueryView::buildGrid()
{
    m_grid = new Grid(m_ctx.data.stockQuery, gridColumns(), m_gridArea);
    m_grid->setObjectName(QStringLiteral("mainGrid"));
    m_gridArea->layout()->addWidget(m_grid);
    const QString hint = QStringLiteral("点列标题进行排序，双击记录进行销售");
    m_grid->view()->setToolTip(hint);
    m_grid->view()->viewport()->setToolTip(hint);
    m_grid->setContextMenu(m_gridMenu);
    m_grid->setSeveralRowsSelectable(true); // labels are printed for the selected rows
    // A row whose stock is at or below the alarm number is drawn as an alarm row.
    m_grid->setAlarmRows([this](int row) { return isLowStock(row); });
    m_grid->readOnDemand();
    // The index covers the base conditions of both listings, so the zero-stock switch can use it
    // either way; prepareSearchWhileIdle fills it.
    m_search = std::make_unique<StockSearchIndex>(
        m_ctx.data.database(),
        QStringList{StockListing::allRows().baseCondition, StockListing::nonZeroStock().baseCondition},
        m_grid->model()->summedFields());
    connect(m_grid, &Grid::rowClicked, this, &StockQueryView::rowClicked);
    connect(m_grid, &Grid::rowDoubleClicked, this, &StockQueryView::rowDoubleClicked);
    connect(m_grid, &Grid::aboutToSort, this, &StockQueryView::aboutToSort);
    connect(m_grid, &Grid::sorted, this, &StockQueryView::sorted);
}

void StockQueryView::buildConditions()
{
    QWidget *area = m_queryArea;
    auto *row = new QWidget(area);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    area->layout()->addWidget(row);

    m_group = new QGroupBox(QStringLiteral(" 快速拼音查询"), row);
    m_group->setObjectName(QStringLiteral("quickQuery"));
    auto *grid = new QGridLayout(m_group);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(4);

    // Every text condition is cut to kConditionMaxLength characters, the combo boxes' edit lines
    // too.
    auto lineEdit = [&](const char *name, const QString &hint = {}) {
        auto *e = new QLineEdit(m_group);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        e->setMaxLength(kConditionMaxLength);
        return e;
    };
    // Its entries are the distinct values of `column`, read when the list needs them rather than
    // now.
    auto comboBox = [&](const char *name, const char *column) {
        auto *c = new OnDemandComboBox(m_group);
        c->setObjectName(QLatin1String(name));
        c->lineEdit()->setMaxLength(kConditionMaxLength);
        readListFrom(c, QLatin1String(column));
        return c;
    };
    // Column "d" holds the category and "g" the supplier, as in gridColumns.
    m_category = comboBox("queryCategory", "d");
    m_name = lineEdit("queryName", QStringLiteral("输入拼音首字母查询"));
    m_supplier = comboBox("querySupplier", "g");
    m_model = lineEdit("queryModel", QStringLiteral("输入拼音首字母查询"));
    m_code = lineEdit("queryCode", QStringLiteral("支持扫描枪"));
    m_remark = lineEdit("queryRemark");
    m_dateRange = new QCheckBox(QStringLiteral("入库日期："), m_group);
    m_dateRange->setObjectName(QStringLiteral("queryDateRange"));
    auto dateEdit = [&](const char *name) {
        auto *d = new QDateEdit(m_group);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QLatin1String(datetext::kDateFormat));
        d->setCalendarPopup(true);
        d->setFixedWidth(100);
        return d;
    };
    m_from = dateEdit("queryFrom");
    m_to = dateEdit("queryTo");
    auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, m_group);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_clear = button(QStringLiteral("清空条件"), "clearConditions");
    m_query = button(QStringLiteral("查询"), "runQuery");
    m_all = button(QStringLiteral("全部记录"), "allRecords");

    // Three rows of two labelled fields, then the date range; the buttons stand on the right.
    const std::pair<const char *, QWidget *> fields[] = {
        {"类 别：", m_category}, {"商品名称：", m_name}, {"规格型号：", m_model},
        {"商品编码：", m_code},  {"备注：", m_remark},   {"供货商：", m_supplier},
    };
    // Field i goes to row i / 2, its label to column i % 2 * 2 and the field beside it: i = 3
    // ("商品编码：") puts the label at row 1, column 2, and the field at column 3.
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(label(QString::fromUtf8(fields[i].first), m_group), i / 2, i % 2 * 2);
        grid->addWidget(fields[i].second, i / 2, i % 2 * 2 + 1);
    }
    grid->addWidget(m_dateRange, 3, 0);
    grid->addWidget(m_from, 3, 1, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("至"), m_group), 3, 2);
    grid->addWidget(m_to, 3, 3, Qt::AlignLeft);
    grid->addWidget(m_clear, 0, 4);
    grid->addWidget(m_query, 1, 4);
    grid->addWidget(m_all, 2, 4);
    // Only the field columns widen with the window; the label and button columns keep their size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    rowLayout->addWidget(m_group, 1);

    // The alarm number and the zero-stock switch stand beside the group.
    auto *side = new QWidget(row);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 8, 0, 0);
    sideLayout->setSpacing(4);
    auto *alarmLabel = new QLabel(QStringLiteral("库存报警数量："), side);
    // The alarm number starts at 5 until prepareFirstShow or the user sets it; the validator
    // admits only digits, so the text may still become empty.
    m_alarm = new QLineEdit(QStringLiteral("5"), side);
    m_alarm->setObjectName(QStringLiteral("alarmNumber"));
    m_alarm->setToolTip(QStringLiteral("修改库存报警数量，记录变成红色"));
    m_alarm->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_alarm));
    m_alarm->setFixedWidth(60);
    m_hideZero = new QCheckBox(QStringLiteral("不显示零库存"), side);
    m_hideZero->setObjectName(QStringLiteral("hideZeroStock"));
    sideLayout->addWidget(alarmLabel);
    sideLayout->addWidget(m_alarm);
    sideLayout->addWidget(m_hideZero);
    sideLayout->addStretch(1);
    rowLayout->addWidget(side);

    // Typing or picking in these fields re-runs the query; the supplier and the dates wait for "查询".
    for (QLineEdit *field : {m_name, m_model, m_remark})
        requeryOnChange(field);
    // The code narrows the grid as it is typed too, but leaves a sale open: a scanner types the
    // next code while the sale of the last one waits for its quantity or its confirmation.
    connect(m_code, &QLineEdit::textChanged, this, [this] {
        // Unlike runQuery, no reloaded is emitted here; narrowedByCode is emitted instead, so a
        // sale waiting for its quantity stays open.
        guarded(m_ctx.messages, [&] {
            listConditions();
            emit narrowedByCode();
        });
    });
    // Enter in the code field sells the scanned product, or confirms the waiting sale when the
    // field is empty.
    connect(m_code, &QLineEdit::returnPressed, this, [this] { guarded(m_ctx.messages, [&] { codeEntered(); }); });
    connect(m_category, &QComboBox::editTextChanged, this, [this] { guarded(m_ctx.messages, [&] { runQuery(); }); });
    connect(m_query, &QPushButton::clicked, this, [this] { guarded(m_ctx.messages, [&] { runQuery(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded(m_ctx.messages, [&] { clearConditions(); }); });
    connect(m_all, &QPushButton::clicked, this, [this] { guarded(m_ctx.messages, [&] { refreshAll(); }); });
    // The alarm number and the switch are not wrapped here; zeroStockClicked guards its own
    // listing.
    connect(m_alarm, &QLineEdit::textChanged, this, &StockQueryView::alarmChanged);
    connect(m_hideZero, &QCheckBox::clicked, this, &StockQueryView::zeroStockClicked);
}

void StockQueryView::requeryOnChange(QLineEdit *field)
{
    connect(field, &QLineEdit::textChanged, this, [this] { guarded(m_ctx.messages, [&] { runQuery(); }); });
}

// The dates are always read; dateRange tells the query whether they apply.
StockConditions StockQueryView::conditions() const
{
    StockConditions c;
    c.category = m_category->currentText();
    c.name = m_name->text();
    c.model = m_model->text();
    c.code = m_code->text();
    c.remark = m_remark->text();
    c.supplier = m_supplier->currentText();
    c.dateRange = m_dateRange->isChecked();
    c.from = m_from->date();
    c.to = m_to->date();
    return c;
}

void StockQueryView::focusNameField()
{
    m_name->setFocus(Qt::OtherFocusReason);
}

// Clearing the code fires its change signal, so the grid is listed again without the code before
// the focus moves back for the next scan.
void StockQueryView::readyForScan()
{
    m_code->clear();
    m_code->setFocus(Qt::OtherFocusReason);
}

// Blanks around a scanned code are dropped, so a code made only of spaces counts as empty.
void StockQueryView::codeEntered()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        // An empty Enter confirms the sale already waiting rather than looking anything up.
        emit saleConfirmRequested();
        return;
    }
    const ScannedCode found = ScannedCode::find(m_ctx.db, code);
    switch (found.kind) {
    case ScannedCode::Kind::One:
        // An empty notice takes the place of any message left by an earlier scan.
        emit scanNotice(QString());
        emit codeScanned(found.key);
        readyForScan();
        break;
    case ScannedCode::Kind::Several:
        // The grid lists them, narrowed by the code: the person double-clicks the one sold.
        emit scanNotice(QStringLiteral("编码 %1 对应多种商品，请双击要销售的商品").arg(code));
        // Selected, so the next scan types over it.
        m_code->selectAll();
        break;
    case ScannedCode::Kind::None:
        emit scanNotice(QStringLiteral("没有编码为 %1 的有库存商品").arg(code));
        QApplication::beep();
        m_code->selectAll();
        break;
    }
}

// The current listing's base condition joined with the fields' conditions; the rows go straight
// into the shared dataset.
void StockQueryView::listConditions()
{
    m_search->openListing(m_ctx.data.stockQuery, m_listing.baseCondition, conditions());
}

void StockQueryView::runQuery()
{
    listConditions();
    emit reloaded();
}

// After a sale of the row `key`: when the grid still shows the unsorted conditions query of the
// current fields, only that row is read again. If the sort, the statement or its parameters
// differ, or the row cannot be read singly, the query is run again in full.
void StockQueryView::rowWritten(long long key)
{
    Dataset &stock = m_ctx.data.stockQuery;
    const Statement wanted = stockConditionsStatement(m_listing.baseCondition, conditions());
    // The conditions query gives its rows in the order of the table or of an index over columns a
    // sale does not write: a row read again keeps its place. A sorted grid or another listing
    // ("全部记录", or conditions changed since) is run again.
    const bool same = stock.isOpen() && stock.sortColumn().isEmpty() && stock.statement().sql == wanted.sql &&
                      stock.statement().params == wanted.params;
    if (!same || !stock.refreshRow(key)) {
        runQuery();
        return;
    }
    // The first row becomes current after a single-row read.
    stock.first();
    emit reloaded();
}

// Unlike rowWritten, the statement is not compared; `before` holds the row's earlier values for
// refreshRow, and a closed dataset is left alone.
void StockQueryView::stockRowWritten(long long key, const QVariantHash &before)
{
    Dataset &stock = m_ctx.data.stockQuery;
    if (!stock.isOpen())
        return;
    if (stock.sortColumn().isEmpty() && stock.refreshRow(key, before))
        return;
    // A sorted grid, or a row that cannot be read singly, makes the whole listing be read again
    // with the current place kept.
    rereadShown();
}

void StockQueryView::rereadShown()
{
    m_ctx.data.stockQuery.reopenKeepingPlace();
}

// The reader fills `entries` with the distinct values of `column` from the table "data", using
// workQuery so the listing's dataset is untouched; it returns what guarded returns.
void StockQueryView::readListFrom(OnDemandComboBox *list, const QString &column)
{
    list->setReader([this, column](QStringList &entries) {
        return guarded(m_ctx.messages, [&] {
            entries = routines::distinctValues(m_ctx.data.workQuery, column, QStringLiteral("data"));
        });
    });
}

// Null lists are kept but given no reader; refreshLists skips them.
void StockQueryView::setStockInLists(const StockInLists &lists)
{
    m_stockInLists = lists;
    const std::pair<OnDemandComboBox *, const char *> columns[] = {
        {lists.category, "d"}, {lists.name, "a"}, {lists.model, "b"}, {lists.code, "c"}, {lists.supplier, "g"},
    };
    for (const auto &[list, column] : columns) {
        if (list)
            readListFrom(list, QLatin1String(column));
    }
}

void StockQueryView::refreshLists()
{
    // Each list holds the distinct values of a column of every stock row, up to one per row: read
    // when the list is opened or takes the focus, not on every reload, which would read the whole
    // table once per list. Their texts are emptied now, quietly.
    const StockInLists &in = m_stockInLists;
    // The stock-in window's lists and this group's own category and supplier lists are treated
    // alike.
    for (OnDemandComboBox *list : {in.category, m_category, in.name, in.model, in.code, in.supplier, m_supplier}) {
        if (!list)
            continue;
        // Blocked, so emptying the category does not run the query through editTextChanged.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(-1);
        list->setEditText(QString());
        list->markStale();
    }
}

// The condition fields are not emptied: "全部记录" lists every row of the current listing, the last
// one current.
void StockQueryView::refreshAll()
{
    refreshLists();
    Dataset &stock = m_ctx.data.stockQuery;
    routines::open(stock, Statement(m_listing.allRecords));
    stock.last();
    emit reloaded();
}

// Each slice reschedules the next until buildStep reports the index finished. Whether a write
// group was open is read before the slice, and it alone chooses the 200 ms wait over an immediate
// retry. A UserVisibleError leaves `finished` true, so building stops there.
void StockQueryView::prepareSearchWhileIdle(int delayMs)
{
    // About 5 ms of reading at a time: a key pressed meanwhile waits no longer than that.
    constexpr size_t kRowsPerSlice = 5000;
    // A group of writes may stay open while events run (an import reads its workbook inside one,
    // showing its progress): no slice is read then, and the next try comes a while later.
    constexpr int kWaitForWritesMs = 200;
    QTimer::singleShot(delayMs, this, [this] {
        const bool writing = m_ctx.data.database().inWriteGroup();
        bool finished = true;
        try {
            finished = m_search->buildStep(kRowsPerSlice);
        } catch (const UserVisibleError &) {
        }
        if (!finished)
            prepareSearchWhileIdle(writing ? kWaitForWritesMs : 0);
    });
}

// Clearing a field that is already empty emits no change, so each of the four text boxes runs at
// most one query.
void StockQueryView::clearConditions()
{
    // Each text box that changes re-runs the query through its own change signal, with the
    // fields not yet emptied still applied; the lists and the tick run none.
    m_name->clear();
    m_code->clear();
    m_model->clear();
    {
        const QSignalBlocker quiet(m_category);
        m_category->setEditText(QString());
    }
    m_remark->clear();
    {
        const QSignalBlocker quiet(m_supplier);
        m_supplier->setEditText(QString());
    }
    m_dateRange->setChecked(false);
    // The focus goes to the code field, ready for a scanner.
    m_code->setFocus(Qt::OtherFocusReason);
}

// The listing is only switched here, not run; setChecked does not emit clicked, so
// zeroStockClicked is not entered again.
void StockQueryView::setZeroStockHidden(bool hidden)
{
    m_listing = hidden ? StockListing::nonZeroStock() : StockListing::allRows();
    m_hideZero->setChecked(hidden);
}

bool StockQueryView::zeroStockHidden() const
{
    return m_hideZero->isChecked();
}

void StockQueryView::zeroStockClicked(bool hidden)
{
    setZeroStockHidden(hidden);
    // The setting "n0" holds "no" when zero stock is hidden and "yes" when it is shown.
    storeSetting(m_ctx.settings, m_ctx.messages, QStringLiteral("n0"), hidden ? QStringLiteral("no") : QStringLiteral("yes"));
    guarded(m_ctx.messages, [&] { refreshAll(); });
}

// An empty text becomes "0", whose change signal re-enters here; each non-empty value is stored
// under "number", and the grid is redrawn so the alarm rows are drawn again.
void StockQueryView::alarmChanged(const QString &text)
{
    if (text.isEmpty()) {
        m_alarm->setText(QStringLiteral("0")); // comes back here with "0"
        return;
    }
    m_alarmNumber = text.toDouble();
    storeSetting(m_ctx.settings, m_ctx.messages, QStringLiteral("number"), text);
    m_grid->redraw();
}

// Column "7" is the stock quantity; the comparison includes equality, so with the alarm number at
// 5 a stock of 5 is an alarm row. When the column is missing, no row is an alarm row.
bool StockQueryView::isLowStock(int row) const
{
    const Dataset &stock = m_ctx.data.stockQuery;
    const int column = stock.columnIndex(QStringLiteral("7"));
    return column >= 0 && double(numbertext::roundHalfEven(stock.value(row, column).toDouble())) <= m_alarmNumber;
}

// The date range starts at today on both ends. A stored alarm number is taken only when it is all
// digits, with signals blocked, so it is not stored again or drawn until the grid is.
void StockQueryView::prepareFirstShow(const QDate &today, const QString &alarmNumber)
{
    m_from->setDate(today);
    m_to->setDate(today);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(alarmNumber).hasMatch()) {
        const QSignalBlocker quiet(m_alarm);
        m_alarm->setText(alarmNumber);
        m_alarmNumber = alarmNumber.toDouble();
    }
}

// The layout goes to the main grid's section of the layout store; the result tells whether it was
// stored.
bool StockQueryView::saveLayout()
{
    return storeLayout(m_ctx.layouts, m_ctx.messages, QLatin1String(LayoutStore::kMainGridSection),
                       m_grid->captureLayout());
}

void StockQueryView::restoreLayout()
{
    m_grid->applyLayout(m_ctx.layouts.load(QLatin1String(LayoutStore::kMainGridSection)));
}

void StockQueryView::exportGrid()
{
    GridExport(m_ctx).runReport(*m_grid, QStringLiteral("商品进货统计报表"));
}

void StockQueryView::printGrid()
{
    gridprint::preview(m_ctx.printing, m_ctx.messages, *m_grid,
                       gridprint::signedReport(QStringLiteral("商品进货统计报表"), QStringLiteral("商 品 进 货 统 计 报 表"), 2,
                                               QStringLiteral("%[Today1]"), 70, m_ctx.session.userName,
                                               m_ctx.clock.today()));
}

// The grid locks these fields hidden.
void StockQueryView::hideColumns(const QStringList &fields)
{
    m_grid->lockHidden(fields);
}

// The Qt table view inside the Grid, not the Grid itself.
QTableView *StockQueryView::grid() const
{
    return m_grid->view();
}
