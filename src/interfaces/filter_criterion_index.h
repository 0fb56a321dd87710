// The infobase's filter service (IFilterCriterionIndex, CLSID_FilterCriterionIndex): one interface,
// declared in filter_condition.h; this header is kept for the callers that name the service.
#pragma once

#include "interfaces/filter_condition.h"
