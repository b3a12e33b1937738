#pragma once

// Routines several screens share: dictionaries, the account date, the dialog
// skin hook and the table of security categories.

#include "host/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>

class QWidget;

// A (key, value) pair of texts.
struct TKeyValueNode {
    QString Key;
    QString Value;
};

// The security categories, in their fixed order.
extern const std::array<TKeyValueNode, 16> SecurityCategories;

// Fills Keys and Names, in step, from the host's dictionary DictName through
// "FillDictionaryToItems" of qvCommon.dll, and returns the number of entries
// (an "all" entry not counted). Either list may be null.
// - Without qvCommon.dll or the export: returns 0, the lists untouched.
// - A count of 0 or less is returned as it is, nothing joined or added.
// - JoinKey Null (or not a Boolean): display texts get "key_" in front exactly
//   for "用户账套", "基金账套" and "管理账套"; true or false decides for any name.
// - AddAll with more than one entry: "0" / "<全部>" goes in front of the lists.
// Errors the host's function raises pass through.
int FillDictionaryEx(const QString &DictName, QStringList *Keys, QStringList *Names, bool AddAll,
                     const QVariant &JoinKey);
// FillDictionaryEx without the "all" entry and with the default join rule.
int FillDictionary(const QString &DictName, QStringList *Keys, QStringList *Names);

// The account date: midnight of the database date (GetDatabaseDate of
// qvCommon.dll, or the local clock without it) plus "AccountDateStep" days of
// section "SysInfo" of the host settings file (IniFilename; 0 when missing).
TDateTime GetAccountDate();

// Gives Form the host's dialog skin ("SkinDialogForm" of qvSkin.dll with Form
// and Flag) when that export exists and the host settings block is mapped;
// otherwise does nothing.
void SkinDialog(QWidget *Form, int32_t Flag);
