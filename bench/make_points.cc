// SPDX-License-Identifier: MIT
// quarvik_make_points: writes a large point layer through OGR.
//   quarvik_make_points OUT [--count N] [--driver NAME] [--layer NAME]
//                       [--seed S] [--extent XMIN YMIN XMAX YMAX] [--no-index]
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <vector>

#include "point_data.h"

// Fills a PointDataOptions from the command line and hands it to WritePoints, so a flag left out
// keeps the default from point_data.h. An exception from WritePoints becomes one line on standard
// error and exit code 1.
int main(int argc, char** argv) {
  CLI::App app{"Writes N points with id, bor, com, job and depth through OGR"};
  std::string out;
  quarvik::bench::PointDataOptions options;
  std::vector<double> extent;
  bool no_index = false;
  app.add_option("out", out, "the data set to write")->required();
  app.add_option("--count", options.count, "number of points")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--driver", options.driver,
                 "OGR driver (GPKG, "
                 "\"ESRI Shapefile\", GeoJSON...)");
  app.add_option("--layer", options.layer, "layer name");
  app.add_option("--seed", options.seed, "random seed");
  app.add_option("--extent", extent, "XMIN YMIN XMAX YMAX")->expected(4);
  app.add_flag("--no-index", no_index, "do not build a spatial index");
  // On a parse error, and also for --help, the macro returns from main with the parser's exit
  // code, so nothing is written.
  CLI11_PARSE(app, argc, argv);
  // Without --extent the vector stays empty and the default extent holds.
  if (extent.size() == 4) {
    options.xmin = extent[0];
    options.ymin = extent[1];
    options.xmax = extent[2];
    options.ymax = extent[3];
  }
  // The flag is negative and the option positive, hence the inversion.
  options.spatial_index = !no_index;
  try {
    quarvik::bench::WritePoints(out, options);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::cout << "wrote " << options.count << " points to " << out << "\n";
  return 0;
}
