/*
 * Stores the message as UTF-8 bytes, from which message() rebuilds the text.
 */
#include "platform/data/EDatabaseError.h"

EDatabaseError::EDatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
