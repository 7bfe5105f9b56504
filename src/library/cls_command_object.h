// SPDX-License-Identifier: MIT
// CommandObject: what the library's two commands and its tool have in
// common: the fixed texts the host shows, the picture of its Bitmap, the
// application and extension references taken in OnCreate, and Enabled from
// the extension's state.
// DialogCommandObject adds the dialog object a dialog command creates with
// itself and shows at each click.
//
//   class clsExtSelectByLine
//       : public DialogCommandObject<section::frmSelectByLine,
//                                    IClsExtSelectByLine> {...};
#ifndef QUARVIK_LIBRARY_CLS_COMMAND_OBJECT_H_
#define QUARVIK_LIBRARY_CLS_COMMAND_OBJECT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/dialog.h"
#include "host/host.h"
#include "library/classes.h"
#include "library/com_object.h"
#include "library/frm_resources.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "platform/error.h"

namespace quarvik::library {

// The host's value of an enabled extension.
inline constexpr int32_t kEnabledExtensionState = 1;

// A member used a reference it never got (error 91).
[[noreturn]] inline void RaiseObjectNotSet() {
  throw platform::RuntimeError::FromCatalogue(platform::kObjectNotSet);
}

template <class... Interfaces>
class CommandObject : public ComObject<ICommand, Interfaces...> {
 public:
  // The handle of the command's picture in the library's image resources
  // (created at the first call); a key the image list lacks fails back to
  // the host.
  int32_t Bitmap() override { return PictureHandle(bitmap_key_); }
  std::string Caption() override { return std::string(caption_); }
  std::string Category() override { return "Morvane"; }
  bool Checked() override { return false; }
  // True exactly while the extension's state is 1; without an extension
  // reference the call fails back to the host.
  bool Enabled() override {
    if (!extension_) RaiseObjectNotSet();
    return extension_->State() == kEnabledExtensionState;
  }
  int32_t HelpContextID() override { return 0; }
  std::string HelpFile() override { return {}; }
  std::string Message() override { return std::string(caption_); }
  std::string Name() override { return std::string(name_); }
  std::string Tooltip() override { return std::string(caption_); }

 protected:
  CommandObject(std::string_view name, std::string_view caption,
                std::string_view bitmap_key)
      : name_(name), caption_(caption), bitmap_key_(bitmap_key) {}

  // The handle of the picture of `key` in imlMorvaneCommand.
  static int32_t PictureHandle(std::string_view key) {
    return TheResources().imlMorvaneCommand().Handle(key);
  }

  // OnCreate's first step: `hook` as the application reference (error 13
  // when it is no application).
  void TakeApplication(const std::shared_ptr<host::IHostObject>& hook) {
    application_ = host::QueryHost<host::IApplication>(hook);
  }
  // OnCreate's extension step: the application's loaded extension of the
  // library, as its configuration; the result is not tested (no extension,
  // or one without a configuration, leaves the reference empty).
  void FindExtension() {
    extension_ = host::QueryInterface<IExtensionConfig>(
        application_->FindExtensionByProgId(kProgIdMorvaneExt));
  }

  // Declared in this order so that, left to themselves, the extension
  // reference goes before the application reference.
  std::shared_ptr<host::IApplication> application_;
  host::ComPtr<IExtensionConfig> extension_;

 private:
  std::string_view name_;
  std::string_view caption_;
  std::string_view bitmap_key_;
};

// A command whose click shows its dialog form `Form` without modality.
template <class Form, class OwnInterface>
class DialogCommandObject
    : public CommandObject<host::IDialogCommand, OwnInterface> {
 public:
  ~DialogCommandObject() override {
    // The extension reference goes first, then the application reference;
    // the dialog object goes with the command, open or not.
    this->extension_.Reset();
    this->application_.reset();
  }

  // Keeps the application, finds the extension, then hands the application
  // to the dialog object. A failing step ends OnCreate there.
  void OnCreate(std::shared_ptr<host::IHostObject> hook) override {
    this->TakeApplication(hook);
    this->FindExtension();
    dialog_.SetApplication(this->application_);
  }
  // Loads the dialog with its initial values, or brings an open one to the
  // front.
  void OnClick() override { dialog_.Show(); }

  host::DialogModel& Dialog() override { return dialog_; }

 protected:
  DialogCommandObject(hand_off::ActionContext& library, std::string_view name,
                      std::string_view caption, std::string_view bitmap_key)
      : CommandObject<host::IDialogCommand, OwnInterface>(name, caption,
                                                          bitmap_key),
        dialog_(library) {}

 private:
  Form dialog_;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_COMMAND_OBJECT_H_
