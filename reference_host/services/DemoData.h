#pragma once

#include <QSqlDatabase>

// The demo content of a new business database: markets, a few thousand stocks
// (well-known ones first, then generated ones), two users, fund and management
// account sets with rights, and a few pool adjustments to start from.
namespace DemoData {

// Runs inside the caller's transaction on an empty, current schema.
void seed(const QSqlDatabase &db);

// Rights word of the demo user who may do everything.
constexpr int AllRights = 0x7FFFFFFF;

}  // namespace DemoData
