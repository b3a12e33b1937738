#include "reference_host/services/EServiceError.h"

EServiceError::EServiceError(const QString &message) : std::runtime_error(message.toStdString()) {}
