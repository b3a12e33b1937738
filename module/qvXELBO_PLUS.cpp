#define QVXELBO_PLUS_BUILDING
#include "module/qvXELBO_PLUS.h"

#include "common/HostSettingsBlock.h"
#include "host/Application.h"
#include "constituents/TFramXELBO_PLUS_List.h"
#include "main_window/TFrmXELBO_PLUS.h"

#include <exception>

namespace {

// Library start-up and shut-down, run when the host loads and unloads the
// library. Start-up reads no other unit's static state (the block's variables
// are constant-initialised), so the order the units initialise in is no matter.
class LibraryLifetime {
public:
    LibraryLifetime()
    {
        try {
            HostSettingsBlock::Map(Runtime::SettingsBlockName());
        } catch (...) {
            // dlopen cannot be made to fail from here, so the error waits for the
            // first export called, which raises it instead of returning a window.
            StartupError = std::current_exception();
        }
    }
    ~LibraryLifetime() { HostSettingsBlock::Unmap(); }

    void RaiseStartupError() const
    {
        if (StartupError)
            std::rethrow_exception(StartupError);
    }

private:
    std::exception_ptr StartupError;
};

const LibraryLifetime Library;

}  // namespace

extern "C" {

QWidget *QV_STDCALL SHOW_XELBO_PLUS(const char16_t *, int32_t, int32_t *ResultCode)
{
    if (ResultCode)
        *ResultCode = 0;
    Library.RaiseStartupError();
    return new TFrmXELBO_PLUS(Runtime::Application());
}

QWidget *QV_STDCALL SHOW_XELBO_PLUS_LIST(QWidget *Container, int32_t PageId, TGetParamsEvent::Proc OnGetParamsCode,
                                         void *OnGetParamsData)
{
    Library.RaiseStartupError();
    return TFramXELBO_PLUS_List::CreatePage(Container, PageId, OnGetParamsCode, OnGetParamsData);
}

}  // extern "C"
