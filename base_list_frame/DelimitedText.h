#pragma once

#include <QString>
#include <QStringList>

// Splits text into items the way the platform's string lists read delimited text:
// items end at the delimiter and also at any blank or control character; leading
// blanks are skipped; an item that starts with a double quote runs to the closing
// quote and keeps its blanks and delimiters ("" inside stands for one quote); two
// delimiters in a row give an empty item, as does a delimiter at the very end.
QStringList SplitDelimitedText(const QString &text, QChar delimiter);

// Removes leading and trailing blanks and control characters (anything up to ' ').
QString TrimBlanks(const QString &text);
