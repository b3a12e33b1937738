#pragma once

// What the page's and the main window's tests share: a query-parameter callback
// that answers a fixed text, the forms' components by their names, and mouse and
// key gestures on a grid's cells.

#include "platform/grid/TDBGridEh.h"

#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTest>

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

// Gestures on cells of a grid with titles: row 0 is the title row.
namespace GridGestures {

// In the viewport's coordinates, where the mouse events of data cells go.
inline QPoint CellCentre(TDBGridEh *grid, int col, int row)
{
    return grid->viewport()->mapFrom(grid, grid->CellRect(col, row).center());
}

inline void Click(TDBGridEh *grid, int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (row == 0) {
        QHeaderView *header = grid->horizontalHeader();
        const int section = col - grid->IndicatorOffset();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
        return;
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, CellCentre(grid, col, row));
}

inline void DoubleClick(TDBGridEh *grid, int col, int row)
{
    if (row == 0) {
        QHeaderView *header = grid->horizontalHeader();
        const int section = col - grid->IndicatorOffset();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseMove(header->viewport(), at);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    const QPoint at = CellCentre(grid, col, row);
    QTest::mouseMove(grid->viewport(), at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace GridGestures
