#include "maker/deployment/ProvinceOrder.h"

#include "maker/deployment/PickListContent.h"
#include "settings/SettingsDocument.h"

#include <QHash>

#include <algorithm>
#include <exception>

QStringList deploymentProvinces(const QString& configPath) {
    try {
        SettingsDocument settings;
        settings.load(configPath);
        return readPickListContent(settings.document()).provinceNames();
    } catch (const std::exception&) {
        // Without the deployment's order the pick list keeps the archive's own.
        return {};
    }
}

QStringList inProvinceOrder(const QStringList& values, const QStringList& deploymentOrder) {
    QHash<QString, qsizetype> place;
    for (qsizetype i = 0; i < deploymentOrder.size(); ++i)
        place.insert(deploymentOrder.at(i), i);
    QStringList ordered = values;
    std::ranges::stable_sort(ordered, [&](const QString& a, const QString& b) {
        return place.value(a, deploymentOrder.size()) < place.value(b, deploymentOrder.size());
    });
    return ordered;
}
