#pragma once

#include <utility>

// A handler that a frame installs on one of its components: a call of one member
// function of one frame. Being a type of its own, an installed handler can be
// recognised again (std::function::target), so a frame removes or replaces only
// the handlers that are its own.
template <class Frame, auto Method>
struct FrameHandler {
    Frame *frame;
    template <class... Args>
    decltype(auto) operator()(Args &&...args) const
    {
        return (frame->*Method)(std::forward<Args>(args)...);
    }
};

// Whether handler (a std::function) holds Method of frame.
template <auto Method, class Frame, class Function>
bool IsFrameHandler(const Function &handler, const Frame *frame)
{
    const auto *own = handler.template target<FrameHandler<Frame, Method>>();
    return own && own->frame == frame;
}
