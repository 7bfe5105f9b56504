// clsExtSelectByLine: the section-from-line command. Its click shows the
// section dialog (frmSelectByLine), which it creates with itself and keeps
// for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_
#define QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_

#include <memory>
#include <string>

#include "arcmap/com_object.h"
#include "arcmap/dialog.h"
#include "arcmap/interfaces.h"
#include "arcmap/library.h"
#include "section/frm_select_by_line.h"

namespace quarvik::arcmap {

class clsExtSelectByLine
    : public ComObject<ICommand, IDialogCommand, IClsExtSelectByLine> {
 public:
  explicit clsExtSelectByLine(LibraryContext& library);
  ~clsExtSelectByLine() override;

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
  section::frmSelectByLine dialog_;
  std::shared_ptr<IApplication> application_;
  ComPtr<IExtensionConfig> extension_;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_
