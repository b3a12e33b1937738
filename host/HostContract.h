#pragma once

// What the module and its host must agree on, named once for both sides: the
// business methods and their parameters, the bits of an account set's rights
// words, the host settings block and the market codes. The module, the host's
// runtime and services, and the tests' fakes all take them from here.

#include <QLatin1StringView>
#include <cstdint>

// Business methods, called by name through BussinessMethod (host/qvzoLib.h).
namespace HostMethod {
// The constituent screen's own methods.
inline constexpr QLatin1StringView GetStockinfo{"qvXELBO_PLUS_StockPool_GetStockinfo"};
inline constexpr QLatin1StringView GetStockPool{"qvXELBO_PLUS_StockPool_GetStockPool"};
inline constexpr QLatin1StringView InsertStockPool{"qvXELBO_PLUS_StockPool_InsertStockPool"};
inline constexpr QLatin1StringView DeleteStockPool{"qvXELBO_PLUS_StockPool_DeleteStockPool"};
// The import's replacement of a date's whole list.
inline constexpr QLatin1StringView ExportStockPool{"qvXELBO_PLUS_StockPool_Export"};
inline constexpr QLatin1StringView StockList{"Stock_List"};
// The host's own methods, behind its libraries (dictionaries, database date, rights).
inline constexpr QLatin1StringView GetDictionary{"Sys_GetDictionary"};
inline constexpr QLatin1StringView GetDatabaseDate{"Sys_GetDatabaseDate"};
inline constexpr QLatin1StringView GetBookRights{"Sys_GetBookRights"};
// The reference host's history of an account set's adjustments, for its auditors.
inline constexpr QLatin1StringView GetHistory{"qvXELBO_PLUS_StockPool_GetHistory"};
}  // namespace HostMethod

// Attributes of a business method's "Param" element.
namespace HostParam {
inline constexpr QLatin1StringView FundID{"FundID"};  // the account set
inline constexpr QLatin1StringView BusinessDate{"ywrq"};  // in qvDateToStr's form
inline constexpr QLatin1StringView Market{"sclb"};
inline constexpr QLatin1StringView CodePrefix{"zqdm"};
// Security internal numbers, "(n,n,...)", of an insert or delete.
inline constexpr QLatin1StringView SecurityNumbers{"zqnm"};
// The account set of the import's replacement.
inline constexpr QLatin1StringView ImportFundID{"ztbh"};
inline constexpr QLatin1StringView DictName{"DictName"};
inline constexpr QLatin1StringView BookType{"BookType"};
// The adjustment dates a history covers, both optional, in qvDateToStr's form.
inline constexpr QLatin1StringView HistoryFrom{"ksrq"};
inline constexpr QLatin1StringView HistoryTo{"jsrq"};
}  // namespace HostParam

// Bits of an account set's two rights words: "Grant" (l_grant, also the query's
// "Grant") and "GrantEx" (l_grantex).
enum class GrantRight : int32_t {
    Adjust = 0x1,  // tick, move and export the constituents
};
enum class GrantExRight : int32_t {
    Import = 0x1,  // replace the constituents from a workbook
};

constexpr bool HasRight(int32_t grant, GrantRight right)
{
    return (grant & int32_t(right)) != 0;
}

constexpr bool HasRight(int32_t grantEx, GrantExRight right)
{
    return (grantEx & int32_t(right)) != 0;
}

// The host settings block: named shared memory that the host fills and its
// modules only read.
namespace SettingsBlockLayout {
// The name is the prefix followed by the host application's handle in signed decimal.
inline constexpr QLatin1StringView NamePrefix{"GlobalMemoryVariantOf"};
constexpr int Size = 352;
// Byte offsets of the row colours, 32-bit Windows colours (0x00BBGGRR) in the
// machine's byte order.
constexpr int OrdinaryRowColour = 256;
constexpr int EvenRowColour = 260;  // rows with an even record number
constexpr int HighlightedRowColour = 268;
constexpr int UnverifiedFontColour = 308;  // font of rows not yet verified
}  // namespace SettingsBlockLayout

// Market codes ("sclb", the field "l_sclb"), the keys of the dictionary "交易市场".
enum class MarketCode : int32_t {
    All = 0,  // a query for every market; no security has it
    Shanghai = 1,
    Shenzhen = 2,
    ShanghaiHongKong = 44,  // 沪港通
    ShenzhenHongKong = 30,  // 深港通
};
