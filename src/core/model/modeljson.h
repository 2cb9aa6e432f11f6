#pragma once

// The nested-record and list helpers moved to the common JSON-record toolkit.
#include "common/jsonrecord.h"
