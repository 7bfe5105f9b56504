#include "arcmap/cls_ext_select_by_line.h"

#include "arcmap/classes.h"
#include "platform/error.h"

namespace quarvik::arcmap {

namespace {

constexpr char kCaption[] = "Select Borings/Water Works from line";

}  // namespace

clsExtSelectByLine::clsExtSelectByLine(LibraryContext& library)
    : dialog_(library) {}

clsExtSelectByLine::~clsExtSelectByLine() {
  // The extension reference goes first, then the application reference; the
  // dialog object goes with the command.
  extension_.Reset();
  application_.reset();
}

// The library carries no pictures yet: no picture handle.
int32_t clsExtSelectByLine::Bitmap() { return 0; }
std::string clsExtSelectByLine::Caption() { return kCaption; }
std::string clsExtSelectByLine::Category() { return "Morvane"; }
bool clsExtSelectByLine::Checked() { return false; }

bool clsExtSelectByLine::Enabled() {
  if (!extension_) {
    throw platform::RuntimeError(
        91, {}, "Object variable or With block variable not set");
  }
  return extension_->State() == 1;
}

int32_t clsExtSelectByLine::HelpContextID() { return 0; }
std::string clsExtSelectByLine::HelpFile() { return {}; }
std::string clsExtSelectByLine::Message() { return kCaption; }
std::string clsExtSelectByLine::Name() { return "Morvane_SelectByLine"; }
std::string clsExtSelectByLine::Tooltip() { return kCaption; }

void clsExtSelectByLine::OnCreate(std::shared_ptr<IHostObject> hook) {
  application_ = QueryHost<IApplication>(hook);
  extension_ = arcmap::QueryInterface<IExtensionConfig>(
      application_->FindExtensionByProgId(kProgIdMorvaneExt));
  dialog_.SetApplication(application_);
}

void clsExtSelectByLine::OnClick() { dialog_.Show(); }

DialogModel& clsExtSelectByLine::Dialog() { return dialog_; }

ComPtr<IUnknown> CreateExtSelectByLine(LibraryContext& library) {
  auto command = MakeComObject<clsExtSelectByLine>(library);
  return ComPtr<IUnknown>::Adopt(static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::arcmap
