#pragma once

#include <QString>

// The workbook of constituents that the export writes, the import reads and the
// template prepares: the first sheet only, row 1 the titles, then one security a
// row with its market's name, its code and (from the export) its short name, every
// cell formatted as text so that codes keep their leading zeros.
namespace ConstituentWorkbook {

inline const QString MarketTitle = QStringLiteral("市场");
inline const QString CodeTitle = QStringLiteral("证券代码");
inline const QString NameTitle = QStringLiteral("证券名称");
inline const QString TextFormat = QStringLiteral("@");
constexpr int MarketColumn = 1;
constexpr int CodeColumn = 2;
constexpr int NameColumn = 3;
constexpr int FirstDataRow = 2;

// The name the export writes for a market code ("1", "2", "44", "30"), compared
// exactly; the empty text for any other code.
QString NameOfMarket(const QString &code);
// The market code ("1", "2", "44", "30") of a name the import accepts, compared
// exactly (both 沪港通 and 港股通 are "44"); "0" for any other text.
QString MarketOfName(const QString &name);

}  // namespace ConstituentWorkbook
