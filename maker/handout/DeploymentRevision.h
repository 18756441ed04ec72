#pragma once

#include <QString>

// The deployment's own revision: a number raised at each hand-out and kept in the deployment
// folder (handout-revision.txt), so that a customer's setup program says which lists it carries
// and a newer one is told from an older one. The file is not handed out.
inline constexpr char revisionFileName[] = "handout-revision.txt";

struct RevisionRead {
    int revision = 0; // 0: never handed out
    QString problem;  // Chinese, when the file is there but holds no number
};

RevisionRead deploymentRevision(const QString& folder);

// Writes the revision; empty on success, otherwise a Chinese text saying why not.
QString writeDeploymentRevision(const QString& folder, int revision);
