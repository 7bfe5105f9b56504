// SPDX-License-Identifier: GPL-2.0-or-later
// The save-selection floor on the QGIS host: QGIS's core started as
// `quarvik2005 --host qgis` starts it, then the three fields a record line
// carries (com, job, bor) of the features with ids FIRST to LAST read
// through QgsVectorLayer::getFeatures with one QgsFeatureRequest for those
// ids and only those attributes, no geometry.
//   floor_qgis_row_read DATA FIRST LAST
//   floor_qgis_row_read            (QGIS's start and end alone)
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectorlayer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qgis_session/qgis_runtime.h"

int main(int argc, char** argv) {
  if (argc != 1 && argc != 4) {
    std::fprintf(stderr, "usage: floor_qgis_row_read [DATA FIRST LAST]\n");
    return 2;
  }
  quarvik::qgis_session::QgisRuntime qgis;
  if (argc == 1) return 0;
  size_t bytes = 0;
  {
    QgsVectorLayer layer(QString::fromLocal8Bit(argv[1]),
                         QStringLiteral("floor"), QStringLiteral("ogr"));
    if (!layer.isValid()) return 1;
    const QgsFields fields = layer.fields();
    const int com = fields.indexOf(QStringLiteral("com"));
    const int job = fields.indexOf(QStringLiteral("job"));
    const int bor = fields.indexOf(QStringLiteral("bor"));
    if (com < 0 || job < 0 || bor < 0) return 1;
    QgsFeatureIds ids;
    const long long first = std::atoll(argv[2]);
    const long long last = std::atoll(argv[3]);
    ids.reserve(static_cast<int>(last - first + 1));
    for (long long id = first; id <= last; ++id) ids.insert(id);
    QgsFeatureRequest request(ids);
    request.setSubsetOfAttributes(QgsAttributeList{com, job, bor});
    request.setFlags(QgsFeatureRequest::NoGeometry);
    QgsFeatureIterator iterator = layer.getFeatures(request);
    QgsFeature feature;
    while (iterator.nextFeature(feature)) {
      bytes += feature.attribute(com).toString().toUtf8().size() +
               feature.attribute(job).toString().toUtf8().size() +
               feature.attribute(bor).toString().toUtf8().size();
    }
  }
  std::printf("%zu bytes of values\n", bytes);
  return 0;
}
