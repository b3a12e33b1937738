#include "common/qvPubUtils.h"

#include "common/HostSettingsBlock.h"
#include "host/qvCommon.h"
#include "host/qvLib.h"
#include "host/qvSkin.h"
#include "host/qvzoLib.h"

#include <cmath>

const std::array<TKeyValueNode, 16> SecurityCategories = {{
    {QStringLiteral("1"), QStringLiteral("股票")},
    {QStringLiteral("2"), QStringLiteral("债券")},
    {QStringLiteral("3"), QStringLiteral("回购")},
    {QStringLiteral("4"), QStringLiteral("基金")},
    {QStringLiteral("5"), QStringLiteral("权证")},
    {QStringLiteral("6"), QStringLiteral("股指期货")},
    {QStringLiteral("7"), QStringLiteral("商品期货")},
    {QStringLiteral("11"), QStringLiteral("理财产品")},
    {QStringLiteral("10"), QStringLiteral("期权")},
    {QStringLiteral("14"), QStringLiteral("商品现货")},
    {QStringLiteral("15"), QStringLiteral("债券预发行")},
    {QStringLiteral("8"), QStringLiteral("外汇期货")},
    {QStringLiteral("9"), QStringLiteral("国债期货")},
    {QStringLiteral("12"), QStringLiteral("股票期权")},
    {QStringLiteral("13"), QStringLiteral("指数期权")},
    {QStringLiteral("16"), QStringLiteral("个股期权")},
}};

int FillDictionaryEx(const QString &DictName, QStringList *Keys, QStringList *Names, bool AddAll,
                     const QVariant &JoinKey)
{
    const auto fill = reinterpret_cast<TFillDictionaryToItems>(
        GetLibProcAddress(QString::fromLatin1(qvCommonLibraryName), QString::fromLatin1(FillDictionaryToItemsName)));
    if (!fill)
        return 0;
    // QStringList has no observers, so there are no list updates to suspend here.
    const int n = fill(reinterpret_cast<const char16_t *>(DictName.utf16()), Keys, Names);
    if (n <= 0)
        return n;
    const bool join = JoinKey.typeId() == QMetaType::Bool
                          ? JoinKey.toBool()
                          : DictName == u"用户账套" || DictName == u"基金账套"
                                || DictName == u"管理账套";
    if (join && Keys && Names)
        for (int i = 0; i < n && i < Keys->size() && i < Names->size(); ++i)
            (*Names)[i] = (*Keys)[i] + QLatin1Char('_') + (*Names)[i];
    if (AddAll && n > 1) {
        if (Keys)
            Keys->insert(0, QStringLiteral("0"));
        if (Names)
            Names->insert(0, QStringLiteral("<全部>"));
    }
    return n;
}

int FillDictionary(const QString &DictName, QStringList *Keys, QStringList *Names)
{
    return FillDictionaryEx(DictName, Keys, Names, false, QVariant());
}

TDateTime GetAccountDate()
{
    int step = 0;
    ReadIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    const auto databaseDate = reinterpret_cast<TGetDatabaseDate>(
        GetLibProcAddress(QString::fromLatin1(qvCommonLibraryName), QString::fromLatin1(GetDatabaseDateName)));
    const TDateTime d = databaseDate ? databaseDate() : Now();
    // The whole-number part of d + step, that is the date at midnight.
    return std::trunc(d + step);
}

void SkinDialog(QWidget *Form, int32_t Flag)
{
    const auto skin = reinterpret_cast<TSkinDialogForm>(
        GetLibProcAddress(QString::fromLatin1(qvSkinLibraryName), QString::fromLatin1(SkinDialogFormName)));
    if (skin && HostSettingsBlock::Mapped())
        skin(Form, Flag);
}
