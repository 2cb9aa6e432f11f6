/*
 * Defines the zelu.print logging category that the printing code logs under.
 */
#include "printlog.h"

Q_LOGGING_CATEGORY(lcPrint, "zelu.print")
