#pragma once

#include <QString>
#include <QStringList>

// The provinces of the config.xml at `configPath` in the order the customers' window offers
// them; empty when the file cannot be read as config.xml.
QStringList deploymentProvinces(const QString& configPath);

// `values` with those the deployment lists first, in the deployment's order, then the others
// (a province since removed from the list, a text from another program) as they came.
QStringList inProvinceOrder(const QStringList& values, const QStringList& deploymentOrder);
