#pragma once

#include <nlohmann/json.hpp>

#include "state/state_plan.h"

namespace corvane {

// The pendingChanges of an instance (dsc_instance.h): for each file the plan
// changes, in plan order, {"file": NAME, "changes": [LINE, ...]}, the lines
// corvane-state's plan prints after File=NAME (change/record_change.h), each
// without its line end. A credential's value never appears: its change is
// SecretChanged.R.PATH=true. An unchanged plan gives [].
nlohmann::ordered_json PendingChanges(const StatePlan& plan);

}  // namespace corvane
