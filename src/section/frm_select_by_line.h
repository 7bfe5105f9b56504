// SPDX-License-Identifier: MIT
// frmSelectByLine: the section dialog. It collects company, job and section
// names, a layer of the focus map and the search distance; its Ok button runs
// the section builder and its Cancel button closes it.
#ifndef QUARVIK_SECTION_FRM_SELECT_BY_LINE_H_
#define QUARVIK_SECTION_FRM_SELECT_BY_LINE_H_

#include <memory>
#include <string>
#include <string_view>

#include "hand_off/action_context.h"
#include "host/dialog_controls.h"
#include "host/form_model.h"
#include "host/host.h"

namespace quarvik::section {

// The controls, by the names hosts drive them by.
using host::section_dialog::kCancelButton;
using host::section_dialog::kCompanyBox;
using host::section_dialog::kDistanceBox;
using host::section_dialog::kJobBox;
using host::section_dialog::kLayerList;
using host::section_dialog::kOkButton;
using host::section_dialog::kSectionBox;

// Shown when the dialog loads while the active view is not a map.
inline constexpr std::string_view kMapMustBeActiveDanish =
    "Et kort skal v\xC3\xA6re aktivt.";

// The dialog's design: caption, client size and controls in tab order.
host::FormDesign SelectByLineDesign();

class frmSelectByLine : public host::FormModel {
 public:
  // `context` gives the platform and the install location at each Ok.
  explicit frmSelectByLine(hand_off::ActionContext& context);

  // The Application property: the host application object, kept for the
  // life of the dialog object, across closing and reopening.
  void SetApplication(std::shared_ptr<host::IApplication> application);
  const std::shared_ptr<host::IApplication>& application() const {
    return application_;
  }

  // Fills the layer list with the valid feature layers of the focus map
  // that keep a selection, in the map's order. False when it stopped early
  // (the active view is not a map, or a host error).
  bool FillListBox();
  // The text of the chosen layer entry; empty when none is chosen. Never
  // fails.
  std::string GetSelectedLayer() const;

 protected:
  void OnLoad() override;
  void OnClick(std::string_view control) override;

 private:
  hand_off::ActionContext& context_;
  std::shared_ptr<host::IApplication> application_;
};

}  // namespace quarvik::section

#endif  // QUARVIK_SECTION_FRM_SELECT_BY_LINE_H_
