#include "arcmap/cls_ext_insert_selection.h"

#include "arcmap/classes.h"
#include "platform/error.h"

namespace quarvik::arcmap {

namespace {

constexpr char kCaption[] = "Save Borings/Water Works in selection";

}  // namespace

clsExtInsertSelection::clsExtInsertSelection(LibraryContext& library)
    : dialog_(library) {}

clsExtInsertSelection::~clsExtInsertSelection() {
  // The extension reference goes first, then the application reference; the
  // dialog object goes with the command, open or not.
  extension_.Reset();
  application_.reset();
}

int32_t clsExtInsertSelection::Bitmap() { return 0; }
std::string clsExtInsertSelection::Caption() { return kCaption; }
std::string clsExtInsertSelection::Category() { return "Morvane"; }
bool clsExtInsertSelection::Checked() { return false; }

bool clsExtInsertSelection::Enabled() {
  if (!extension_) {
    throw platform::RuntimeError(
        91, {}, "Object variable or With block variable not set");
  }
  return extension_->State() == 1;
}

int32_t clsExtInsertSelection::HelpContextID() { return 0; }
std::string clsExtInsertSelection::HelpFile() { return {}; }
std::string clsExtInsertSelection::Message() { return kCaption; }
std::string clsExtInsertSelection::Name() { return "Morvane_InsertSelection"; }
std::string clsExtInsertSelection::Tooltip() { return kCaption; }

void clsExtInsertSelection::OnCreate(std::shared_ptr<IHostObject> hook) {
  application_ = QueryHost<IApplication>(hook);
  extension_ = arcmap::QueryInterface<IExtensionConfig>(
      application_->FindExtensionByProgId(kProgIdMorvaneExt));
  dialog_.SetApplication(application_);
}

void clsExtInsertSelection::OnClick() { dialog_.Show(); }

DialogModel& clsExtInsertSelection::Dialog() { return dialog_; }

ComPtr<IUnknown> CreateExtInsertSelection(LibraryContext& library) {
  auto command = MakeComObject<clsExtInsertSelection>(library);
  return ComPtr<IUnknown>::Adopt(static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::arcmap
