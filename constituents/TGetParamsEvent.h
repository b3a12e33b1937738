#pragma once

#include <QString>

// The query-parameter callback a page holds: a method of an object of its
// container, as a (code, data) pair. Code takes the object and the parameter
// text (in and out) and returns whether it could describe a complete query.
struct TGetParamsEvent {
    using Proc = bool (*)(void *data, QString &params);
    Proc Code = nullptr;
    void *Data = nullptr;

    bool assigned() const { return Code != nullptr; }
    bool operator()(QString &params) const { return Code(Data, params); }
};
