#pragma once

#include "batch/batch.hpp"

// Runs every conversion of the request, up to request.jobs at once; each failure is one line on
// standard error. Returns the exit status: 0 when all converted, 1 when any failed.
int runConversions(const BatchRequest& request);
