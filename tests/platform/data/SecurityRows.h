/*
 * Builds a small recordset of securities for the data tests and reads back from it what they
 * compare. securityRows() makes a new recordset on each call, so a test may filter, sort or move
 * in its own without disturbing another. The other two functions reduce the rows in view and the
 * cursor's row to l_zqnm numbers, which are unique in this list and so identify a row.
 */
#pragma once

#include "platform/data/Recordset.h"

#include <QList>
#include <QVariant>

// The small security list the data tests share:
//   l_zqnm vc_zqdm  vc_zqjc   l_sclb xz
//   1      600000   浦发银行   1      0
//   2      600036   招商银行   1      1
//   3      000001   平安银行   2      0
//   4      601318   中国平安   1      0
//   5      a'b      Quote     44     0
//   6      A'B      Quote2    2      0
//   7      300750   (Null)    30     1
//   8      (Null)   NoCode    2      0
inline RecordsetPtr securityRows()
{
    FieldDef zqnm{QStringLiteral("l_zqnm"), TFieldType::Integer};
    FieldDef zqdm{QStringLiteral("vc_zqdm"), TFieldType::WideString, 20};
    FieldDef zqjc{QStringLiteral("vc_zqjc"), TFieldType::WideString, 40};
    FieldDef sclb{QStringLiteral("l_sclb"), TFieldType::Integer};
    FieldDef xz{QStringLiteral("xz"), TFieldType::Integer};
    RecordsetPtr rs = Recordset::create({zqnm, zqdm, zqjc, sclb, xz});
    // An invalid variant stands for Null, which is not the same as an empty text.
    const QVariant null;
    rs->appendRow({1, QStringLiteral("600000"), QStringLiteral("浦发银行"), 1, 0});
    rs->appendRow({2, QStringLiteral("600036"), QStringLiteral("招商银行"), 1, 1});
    rs->appendRow({3, QStringLiteral("000001"), QStringLiteral("平安银行"), 2, 0});
    rs->appendRow({4, QStringLiteral("601318"), QStringLiteral("中国平安"), 1, 0});
    rs->appendRow({5, QStringLiteral("a'b"), QStringLiteral("Quote"), 44, 0});
    rs->appendRow({6, QStringLiteral("A'B"), QStringLiteral("Quote2"), 2, 0});
    rs->appendRow({7, QStringLiteral("300750"), null, 30, 1});
    rs->appendRow({8, null, QStringLiteral("NoCode"), 2, 0});
    // The caller gets the cursor on the first row, l_zqnm 1.
    rs->MoveFirst();
    return rs;
}

// The l_zqnm of the visible rows in view order.
inline QList<int> visibleIds(const Recordset &rs)
{
    QList<int> ids;
    const int column = rs.fieldIndex(QStringLiteral("l_zqnm"));
    for (int i = 0; i < rs.RecordCount(); ++i)
        ids.append(rs.valueAt(i, column).toInt());
    return ids;
}

inline int currentId(const Recordset &rs)
{
    // The l_zqnm values start at 1, so -1 can't be mistaken for a row.
    return rs.IsBOF() || rs.IsEOF() ? -1 : rs.value(QStringLiteral("l_zqnm")).toInt();
}
