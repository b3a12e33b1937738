#pragma once

// Runs body, then restore, also when body throws (the error then goes on). Unlike a
// scope guard, restore may itself throw: it is never run during unwinding.
template <class Body, class Restore>
void Guarded(Body &&body, Restore &&restore)
{
    try {
        body();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
