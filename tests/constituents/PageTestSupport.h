#pragma once

// What the page's and the main window's tests share: a query-parameter callback
// that answers a fixed text, the forms' components by their names, and mouse and
// key gestures on a grid's cells (GridGestures).

#include "tests/platform/grid/GridGestures.h"

#include <QString>
#include <QStringList>

// The component of form named name, as a host finds it. Its absence ends the test
// run with the name, rather than a null pointer further on.
template <class T>
T *Part(const QObject *form, const char *name)
{
    T *part = form->findChild<T *>(QLatin1String(name));
    if (!part)
        qFatal("%s has no component %s", qPrintable(form->metaObject()->className()), name);
    return part;
}

// A container's query-parameter callback: declines while not Ready, otherwise
// answers Xml; records the text of every call.
struct FakeQuery {
    bool Ready = true;
    QString Xml;
    QStringList Inputs;

    static bool Proc(void *data, QString &params)
    {
        auto *query = static_cast<FakeQuery *>(data);
        query->Inputs.append(params);
        if (!query->Ready)
            return false;
        params = query->Xml;
        return true;
    }

    static QString Text(const QString &fundId, const QString &sclb, const QString &zqdm, int grant, double tzrq)
    {
        return QStringLiteral("<param FundID=\"%1\" FundName=\"基金%1\" sclb=\"%2\" zqdm=\"%3\" Grant=\"%4\" dTZRQ=\"%5\"/>")
            .arg(fundId, sclb, zqdm)
            .arg(grant)
            .arg(tzrq, 0, 'g', 17);
    }
};
