#include "reference_host/runtime/Prompter.h"

#include "reference_host/runtime/QtPrompter.h"

namespace {
// The prompter a test or the host installed; null = the Qt one.
IPrompter *g_installed = nullptr;
}  // namespace

IPrompter::~IPrompter() = default;

IPrompter *InstallPrompter(IPrompter *prompter)
{
    IPrompter *previous = g_installed;
    g_installed = prompter;
    return previous;
}

IPrompter &CurrentPrompter()
{
    if (g_installed)
        return *g_installed;
    static QtPrompter qtPrompter;
    return qtPrompter;
}
