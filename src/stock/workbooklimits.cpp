// The refusals of a worksheet beyond the limits every reader keeps. They live apart from the
// readers: the main program raises them too (reading a reader process's stream), without
// bringing the readers' libraries along.
#include "stock/workbookreader.h"
#include "stock/worksheet.h"

namespace workbook {

WorkbookError rowsBeyondLimit()
{
    return WorkbookError(QStringLiteral("工作表超过 %1 行的上限，无法导入").arg(kMaxSheetRows));
}

WorkbookError columnsBeyondLimit()
{
    return WorkbookError(QStringLiteral("工作表超过 %1 列的上限，无法导入").arg(kMaxSheetColumns));
}

WorkbookError cellBeyondLimit()
{
    return WorkbookError(QStringLiteral("工作表中有单元格超过 %1 个字符的上限，无法导入").arg(kMaxCellCharacters));
}

} // namespace workbook

void refuseColumnsBeyondLimit()
{
    throw workbook::columnsBeyondLimit();
}
