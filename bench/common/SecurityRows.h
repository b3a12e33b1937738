#pragma once

// A security list of the size the screen must handle, for the benchmarks:
// l_zqnm, vc_zqdm, vc_zqjc, l_sclb, xz, with codes spread over the usual prefixes
// and every 97th row ticked.

#include "platform/data/Recordset.h"

inline RecordsetPtr makeSecurities(int rows)
{
    RecordsetPtr rs = Recordset::create({
        FieldDef{QStringLiteral("l_zqnm"), TFieldType::Integer},
        FieldDef{QStringLiteral("vc_zqdm"), TFieldType::WideString, 20},
        FieldDef{QStringLiteral("vc_zqjc"), TFieldType::WideString, 40},
        FieldDef{QStringLiteral("l_sclb"), TFieldType::Integer},
        FieldDef{QStringLiteral("xz"), TFieldType::Integer},
    });
    static const char *const prefixes[] = {"60", "00", "30", "68", "83", "43", "90", "20"};
    for (int i = 0; i < rows; ++i) {
        const QString code = QString::fromLatin1(prefixes[i % 8]) + QStringLiteral("%1").arg(i % 10000, 4, 10, QChar(u'0'));
        rs->appendRow({i + 1, code, QStringLiteral("证券简称%1").arg(i), i % 8 < 2 ? 1 : 2, i % 97 == 0 ? 1 : 0});
    }
    return rs;
}
