// clsExtInsertSelection: the save-selection command. Its click shows the
// selection dialog (frmInsertSelection), which it creates with itself and
// keeps for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_
#define QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_

#include <memory>
#include <string>

#include "arcmap/com_object.h"
#include "arcmap/dialog.h"
#include "arcmap/interfaces.h"
#include "arcmap/library.h"
#include "selection/frm_insert_selection.h"

namespace quarvik::arcmap {

class clsExtInsertSelection
    : public ComObject<ICommand, IDialogCommand, IClsExtInsertSelection> {
 public:
  explicit clsExtInsertSelection(LibraryContext& library);
  ~clsExtInsertSelection() override;

  // ICommand:
  int32_t Bitmap() override;
  std::string Caption() override;
  std::string Category() override;
  bool Checked() override;
  bool Enabled() override;
  int32_t HelpContextID() override;
  std::string HelpFile() override;
  std::string Message() override;
  std::string Name() override;
  std::string Tooltip() override;
  void OnCreate(std::shared_ptr<IHostObject> hook) override;
  void OnClick() override;

  // IDialogCommand:
  DialogModel& Dialog() override;

 private:
  selection::frmInsertSelection dialog_;
  std::shared_ptr<IApplication> application_;
  ComPtr<IExtensionConfig> extension_;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_
