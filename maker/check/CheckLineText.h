#pragma once

#include "maker/check/DeploymentCheck.h"

#include <QString>

// One line of the check's report as the maker reads it, in the command's output and on the desk
// alike: ✓ passed, ✗ failed with what to do after the arrow, ⚠ a warning, – not checked, … under
// way.
QString checkLineText(const CheckLine& line);

// The line after the report: ready to ship, or how many steps failed.
QString checkSummaryText(bool passed, int failed);
