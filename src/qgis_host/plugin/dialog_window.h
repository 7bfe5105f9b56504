// SPDX-License-Identifier: GPL-2.0-or-later
// A real, modeless Qt window for one of the library's dialog models: every
// control at its designed place and size (15 twips to a pixel, 96 dpi), the
// model's texts and lists shown, what the user types handed back to the
// model before a button runs, the window hidden when the model unloads.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_DIALOG_WINDOW_H_
#define QUARVIK_QGIS_HOST_PLUGIN_DIALOG_WINDOW_H_

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "host/dialog.h"
#include "press_hooks.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace quarvik::qgis_plugin {

inline constexpr int kTwipsPerPixel = 15;

class DialogWindow : public QDialog {
  Q_OBJECT

 public:
  // `report` tells the user of a failure the model raised; `press` runs
  // around a click of a button that runs the dialog's action
  // (host::IsActionButton).
  DialogWindow(host::DialogModel& model,
               std::function<void(const std::string&)> report, PressHooks press,
               QWidget* parent = nullptr);

  // After the command showed its model: a model that loaded is shown anew
  // with its values; an open one comes to the front unchanged.
  void ShowModel();

  // The controls by their names in the design.
  QWidget* Control(const std::string& name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Build();
  // The model's texts and lists into the controls, and back.
  void Pull();
  void Push();
  void Press(const std::string& button);

  host::DialogModel& model_;
  std::function<void(const std::string&)> report_;
  PressHooks press_;
  std::map<std::string, QWidget*> controls_;
  std::map<std::string, QLineEdit*> text_boxes_;
  std::map<std::string, QListWidget*> list_boxes_;
  std::string cancel_button_;
  bool closing_from_model_ = false;
};

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_DIALOG_WINDOW_H_
