#pragma once

#include <QString>

// Makes `folder` (and the folders above it) a deployment from the examples in `examplesDir`:
// its config.xml and mail.ini, writable by the maker. Refuses a folder that already holds either
// file, so that nothing of the maker's is overwritten. Raises std::runtime_error with a Chinese
// text.
void createDeploymentFromExamples(const QString& folder, const QString& examplesDir);
