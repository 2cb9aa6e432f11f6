/*
 * Defines the core's four logging categories, each named under the zelu prefix.
 */
#include "log.h"

Q_LOGGING_CATEGORY(lcStartup, "zelu.startup")
Q_LOGGING_CATEGORY(lcStore, "zelu.store")
Q_LOGGING_CATEGORY(lcCloud, "zelu.cloud")
Q_LOGGING_CATEGORY(lcOrder, "zelu.order")
