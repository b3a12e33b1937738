#pragma once

// What the base list frame's tests share: rows of (ID, CODE, NAME), a frame with
// its protected state in reach, a fixture that loads rows through OnRefresh, the
// host's row colours in a settings block of the test's own, and mouse gestures on
// the grid's cells (GridGestures).

#include "base_list_frame/TBaseListFrame.h"
#include "common/HostSettingsBlock.h"
#include "host/HostContract.h"
#include "host/TVariantList.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"
#include "platform/os/TSharedMemory.h"
#include "tests/platform/grid/GridGestures.h"

#include <QCoreApplication>
#include <cstring>
#include <memory>

namespace {

struct Row {
    int id;
    QString code;
};
using Rows = QList<Row>;

inline Rows rowsOf(std::initializer_list<int> ids)
{
    Rows rows;
    for (int id : ids)
        rows.append({id, QStringLiteral("c%1").arg(id)});
    return rows;
}

inline RecordsetPtr recordsetOf(const Rows &rows)
{
    RecordsetPtr rs = Recordset::create({{QStringLiteral("ID"), TFieldType::Integer},
                                         {QStringLiteral("CODE"), TFieldType::WideString},
                                         {QStringLiteral("NAME"), TFieldType::WideString}});
    for (const Row &r : rows)
        rs->appendRow({r.id, r.code, QStringLiteral("name %1").arg(r.id)});
    return rs;
}

// The frame with its protected state in reach of the tests.
class Frame : public TBaseListFrame {
public:
    using TBaseListFrame::TBaseListFrame;
    using TBaseListFrame::FKeyFields;
    using TBaseListFrame::FKeyViaRecordset;
    using TBaseListFrame::FSelection;
};

// A frame whose OnRefresh loads `rows` into its own ADO dataset, with one grid
// column per field; `loads` counts the reloads.
struct Fixture {
    Fixture()
    {
        frame.OnRefresh = [this](TDataSet *&ds) {
            ++loads;
            data.SetRecordset(recordsetOf(rows));
            ds = &data;
        };
        for (const char *name : {"ID", "CODE", "NAME"})
            frame.ColumnByFieldName(QLatin1String(name), true);
    }
    void load(const Rows &r, const QString &lookField = QStringLiteral("ID"))
    {
        rows = r;
        frame.SetLookField(lookField);
        frame.RefreshList();
    }
    int currentId() const { return data.FieldByName(QStringLiteral("ID"))->AsInteger(); }
    Frame frame;
    TADODataSet data;
    Rows rows;
    int loads = 0;
};

inline QString nodeText(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("Null");
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << e.toString();
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return v.toString();
}


// The selection as "3,4,5" (node ids in selection order).
inline QString selectionText(const TVariantList &selection)
{
    QStringList ids;
    for (int i = 0; i < selection.Count(); ++i)
        ids << nodeText(selection.Get(i));
    return ids.join(QLatin1Char(','));
}

// The four row colours, distinct, written into a settings block that the
// module maps for the test's process, as the host does.
struct HostColours {
    static constexpr QRgb Ordinary = 0xfff0f0f0, Even = 0xffd0e0f0, Highlighted = 0xffffc040, Unverified = 0xffc00000;

    HostColours()
    {
        const QString name = QStringLiteral("tst_frame_colours_%1").arg(QCoreApplication::applicationPid());
        block = TSharedMemory::OpenOrCreate(name, SettingsBlockLayout::Size);
        char *view = static_cast<char *>(block->Map());
        for (const auto &[offset, rgb] : {std::pair{SettingsBlockLayout::OrdinaryRowColour, Ordinary},
                                          {SettingsBlockLayout::EvenRowColour, Even},
                                          {SettingsBlockLayout::HighlightedRowColour, Highlighted},
                                          {SettingsBlockLayout::UnverifiedFontColour, Unverified}}) {
            const uint32_t windows = uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16;
            std::memcpy(view + offset, &windows, sizeof windows);
        }
        HostSettingsBlock::Map(name);
    }
    ~HostColours() { HostSettingsBlock::Unmap(); }
    std::unique_ptr<TSharedMemory> block;
};

}  // namespace
