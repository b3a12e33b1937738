#pragma once

#include "platform/data/AdoXml.h"
#include "reference_host/runtime/ServiceGateway.h"

#include <QMap>
#include <QStringList>

// A business-method provider for tests: answers the methods it was given and
// records every call as "method|params".
class RecordingProvider : public IBusinessProvider {
public:
    struct Answer {
        int code = 0;
        QVariant result;
        QString errorText;
    };
    QMap<QString, Answer> answers;
    QStringList calls;

    int Call(const QString &method, const QString &params, QVariant &result, QString &errorText) override
    {
        calls << method + QLatin1Char('|') + params;
        const auto it = answers.constFind(method);
        if (it == answers.cend()) {
            errorText = QStringLiteral("unknown method ") + method;
            return -1;
        }
        result = it->result;
        errorText = it->errorText;
        return it->code;
    }

    // Registers itself for its lifetime.
    RecordingProvider() { RegisterBusinessProvider(this); }
    ~RecordingProvider() override { RegisterBusinessProvider(nullptr); }
};

// ADO XML of a recordset with text columns and these rows.
inline QString adoXmlOf(const QStringList &columns, const QList<QVariantList> &rows,
                        const QStringList &intColumns = {})
{
    QVector<FieldDef> defs;
    for (const QString &c : columns) {
        FieldDef def;
        def.name = c;
        def.type = intColumns.contains(c) ? TFieldType::Integer : TFieldType::WideString;
        def.size = intColumns.contains(c) ? 0 : 50;
        defs << def;
    }
    RecordsetPtr rs = Recordset::create(defs);
    for (const QVariantList &row : rows)
        rs->appendRow(QVector<QVariant>(row.begin(), row.end()));
    return AdoXml::write(*rs);
}
