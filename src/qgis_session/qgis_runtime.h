// SPDX-License-Identifier: GPL-2.0-or-later
// QGIS's core started headless for one process: a QgsApplication without
// its GUI set-up on Qt's offscreen platform, with a profile and settings
// folder of its own in a temporary folder (removed at the end), so that no
// setting of the user is read or written; Qt's and QGIS's own messages are
// kept off standard error. One per process, alive while any QGIS object is.
#ifndef QUARVIK_QGIS_SESSION_QGIS_RUNTIME_H_
#define QUARVIK_QGIS_SESSION_QGIS_RUNTIME_H_

#include <memory>
#include <string>
#include <vector>

class QgsApplication;

namespace quarvik::qgis_session {

class QgisRuntime {
 public:
  // Starts QGIS; raises std::runtime_error saying why it cannot.
  QgisRuntime();
  // Clears the project, then ends QGIS and removes the temporary folder.
  ~QgisRuntime();
  QgisRuntime(const QgisRuntime&) = delete;
  QgisRuntime& operator=(const QgisRuntime&) = delete;

  // QGIS's version, e.g. "3.22.16-Białowieża".
  static std::string Version();
  // The temporary folder holding the profile.
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  // QApplication keeps references to its argument count and vector.
  int argc_ = 0;
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
  std::unique_ptr<QgsApplication> application_;
};

}  // namespace quarvik::qgis_session

#endif  // QUARVIK_QGIS_SESSION_QGIS_RUNTIME_H_
