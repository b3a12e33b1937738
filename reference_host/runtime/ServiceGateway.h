#pragma once

#include "host/IBusinessProvider.h"
#include "qvruntime_export.h"

// Registers the provider, replacing the one before; nullptr removes it. The
// provider is not owned and must outlive its registration. UI thread only.
QVRUNTIME_EXPORT void RegisterBusinessProvider(IBusinessProvider *provider);
QVRUNTIME_EXPORT IBusinessProvider *BusinessProvider();
