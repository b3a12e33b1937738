#pragma once

#include <QString>

// The columns the frame adds to its grid itself, by field name; the frame's
// units share them.
namespace FrameColumns {
inline const QString Select = QStringLiteral("_Select");      // the selection's check boxes
inline const QString SerialNO = QStringLiteral("_SerialNO");  // the serial numbers
inline const QString State = QStringLiteral("state");         // the verify state
}  // namespace FrameColumns
