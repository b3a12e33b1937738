#pragma once

// A compound file (the container of .xls files): a small file system of
// storages and streams in fixed-size sectors. Internal to platform/workbook.

#include <QByteArray>
#include <QString>

#include <vector>

class CompoundFile {
public:
    struct Entry {
        QString name;
        int type = 2;            // 1 storage, 2 stream, 5 root
        QByteArray clsid;        // 16 bytes
        quint32 stateBits = 0;
        QByteArray times;        // creation and modification, 16 bytes
        QByteArray data;         // a stream's content
        std::vector<int> children;
    };

    // Reads every stream; throws EWorkbookError on a truncated or broken file
    // (chains that loop, cross or run past the end, sizes beyond the file).
    static CompoundFile read(const QByteArray &bytes, const QString &name);
    // A new compound file holding only a root storage.
    CompoundFile();

    // The entry named `name` (without regard to case) directly under `parent`, or -1.
    int child(int parent, const QString &name) const;
    // Adds a stream under the root or replaces the content of one there.
    void setStream(const QString &name, const QByteArray &data);

    QByteArray write() const;

    std::vector<Entry> entries;  // 0 is the root
};
