#pragma once

#include "platform/data/Column.h"
#include "platform/data/FieldDef.h"
#include "platform/data/FieldValue.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

// A compiled Sort text "name [ASC|DESC] {, name [ASC|DESC]}". Rows compare key by
// key, Null lowest; rows with equal keys keep their load order (row id), which
// makes the order stable whatever order the rows came in.
class RecordsetSort {
public:
    using FieldLookup = std::function<int(const QString &name)>;

    RecordsetSort() = default;  // load order
    // Throws EDatabaseError naming the text and the fault.
    static RecordsetSort parse(const QString &text, const QVector<FieldDef> &fields, const FieldLookup &lookup);

    bool isEmpty() const { return m_keys.empty(); }
    // Orders row ids, all below rowCount, by the values of the columns.
    void sort(std::vector<int> &rows, const std::vector<Column> &columns, int rowCount) const;

private:
    struct Key {
        int field;
        FieldValue::Domain domain;
        bool descending;
    };
    std::vector<Key> m_keys;
};
