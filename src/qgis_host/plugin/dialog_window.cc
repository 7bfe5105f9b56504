// SPDX-License-Identifier: GPL-2.0-or-later
#include "dialog_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <exception>

#include "host/dialog_controls.h"
#include "host/form_model.h"

namespace quarvik::qgis_plugin {
namespace {

// Builds a Qt window from a dialog model and carries values between the two. Build creates the
// widgets once and files them by control name; Pull and Push walk those maps to copy values out of
// the model and back. ShowModel pulls before a hidden window appears, and Press pushes, runs the
// model's click, then hides the window or pulls again. Nothing is copied between these moments, so
// a change made to the model elsewhere shows only at the next Pull. The model is held by reference
// and has to outlive the window.
int Pixels(int32_t twips) { return twips / kTwipsPerPixel; }

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

DialogWindow::DialogWindow(host::DialogModel& model,
                           std::function<void(const std::string&)> report,
                           PressHooks press, QWidget* parent)
    : QDialog(parent),
      model_(model),
      report_(std::move(report)),
      press_(std::move(press)) {
  setModal(false);
  // Modeless, and with a parent a tool window: it stays in front of the
  // parent's window, so a click on the map does not hide it.
  setWindowFlags((parent != nullptr ? Qt::Tool : Qt::Dialog) |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The dialogs were designed in 8-point MS Sans Serif at 96 dpi; where it
  // is missing, the narrowest sans-serif at hand keeps the captions inside
  // their controls.
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
       QStringLiteral("Liberation Sans"),
       QStringLiteral("DejaVu Sans Condensed")});
  QFont font(QStringLiteral("MS Sans Serif"));
  // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11. A pixel size keeps the text
  // in step with controls that are also placed in pixels, whatever the screen's dpi.
  font.setPixelSize(11);
  setFont(font);
  Build();
}

void DialogWindow::Build() {
  setWindowTitle(Text(model_.Caption()));
  setFixedSize(Pixels(model_.ClientWidth()), Pixels(model_.ClientHeight()));
  std::string default_button;
  // Only a FormModel names these buttons. For other models cancel_button_ stays empty, and
  // reject() closes the window instead.
  if (const auto* form = dynamic_cast<const host::FormModel*>(&model_)) {
    default_button = form->DefaultButton();
    cancel_button_ = form->CancelButton();
  }
  const auto& controls = model_.Controls();
  // Frames first: other controls are placed inside them.
  for (int pass = 0; pass < 2; ++pass) {
    for (const host::ControlDef& control : controls) {
      const bool frame = control.kind == host::ControlKind::kFrame;
      if ((pass == 0) != frame) continue;
      QWidget* parent = this;
      if (!control.container.empty()) {
        // Left and top count from the parent widget, so the container has to be found for a
        // control to land in place. A container not built yet leaves the window itself as parent;
        // a frame within a frame therefore has to follow it in the list.
        auto found = controls_.find(control.container);
        if (found != controls_.end()) parent = found->second;
      }
      QWidget* widget = nullptr;
      switch (control.kind) {
        case host::ControlKind::kFrame:
          widget = new QGroupBox(Text(control.caption), parent);
          break;
        case host::ControlKind::kLabel: {
          auto* label = new QLabel(Text(control.caption), parent);
          label->setWordWrap(true);
          label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
          widget = label;
          break;
        }
        case host::ControlKind::kTextBox: {
          auto* edit = new QLineEdit(parent);
          text_boxes_[control.name] = edit;
          widget = edit;
          break;
        }
        case host::ControlKind::kListBox: {
          auto* list = new QListWidget(parent);
          list->setSelectionMode(QAbstractItemView::SingleSelection);
          list_boxes_[control.name] = list;
          widget = list;
          break;
        }
        case host::ControlKind::kCommandButton: {
          auto* button = new QPushButton(Text(control.caption), parent);
          // QDialog's buttons are auto-default unless told otherwise, and Enter would then press
          // the one with the focus. With this off, Enter goes to the model's default button.
          button->setAutoDefault(false);
          button->setDefault(control.name == default_button);
          // Copied because the lambda runs long after this loop has ended.
          const std::string name = control.name;
          connect(button, &QPushButton::clicked, this,
                  [this, name] { Press(name); });
          widget = button;
          break;
        }
      }
      widget->setObjectName(Text(control.name));
      // Whole-number division drops the rest: 1500 twips give 100 pixels, 1000 give 66.
      widget->setGeometry(Pixels(control.left), Pixels(control.top),
                          Pixels(control.width), Pixels(control.height));
      QFont font = widget->font();
      if (control.bold) font.setBold(true);
      if (!control.font_name.empty()) font.setFamily(Text(control.font_name));
      // Zero or less keeps the size taken from the parent; a positive size replaces the pixel size
      // by points.
      if (control.font_size > 0) font.setPointSizeF(control.font_size);
      widget->setFont(font);
      controls_[control.name] = widget;
    }
  }
  // Tab order as designed.
  QWidget* previous = nullptr;
  std::vector<const host::ControlDef*> ordered;
  for (const host::ControlDef& control : controls) ordered.push_back(&control);
  // Stable, so controls with the same tab index keep their order in the design.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const host::ControlDef* a, const host::ControlDef* b) {
                     return a->tab_index < b->tab_index;
                   });
  for (const host::ControlDef* control : ordered) {
    QWidget* widget = controls_[control->name];
    // Labels and frames take no focus and are skipped, so that text box, label, button links the
    // text box straight to the button.
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

QWidget* DialogWindow::Control(const std::string& name) const {
  auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

void DialogWindow::ShowModel() {
  if (!model_.Loaded()) return;
  // Pull overwrites the controls, so a visible window is not refreshed: text typed but not yet
  // pushed would be lost.
  if (!isVisible()) {
    Pull();
    if (QWidget* owner = parentWidget();
        owner != nullptr && owner->isVisible()) {
      // Subtracting half the window's own size centres it: for an owner centred at (800,500), a
      // 400 by 300 window has its rect centre at (199,149) and moves to (601,351).
      move(owner->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    show();
  }
  raise();
  activateWindow();
}

void DialogWindow::Pull() {
  try {
    // An exception ends the whole copy: controls not reached yet keep what they showed before, and
    // the failure is only reported.
    for (auto& [name, edit] : text_boxes_) {
      edit->setText(Text(model_.Text(name)));
    }
    for (auto& [name, list] : list_boxes_) {
      list->clear();
      for (const std::string& item : model_.ListItems(name)) {
        list->addItem(Text(item));
      }
      const int index = model_.ListIndex(name);
      if (index >= 0) {
        list->setCurrentRow(index);
      } else {
        list->clearSelection();
        list->setCurrentRow(-1);
      }
    }
  } catch (const std::exception& error) {
    report_(error.what());
  }
}

// Exceptions from the model are not caught here; the caller has to, as Press does.
void DialogWindow::Push() {
  for (auto& [name, edit] : text_boxes_) {
    model_.SetText(name, edit->text().toStdString());
  }
  for (auto& [name, list] : list_boxes_) {
    // An item can be current, holding the keyboard focus, without being selected; only a selected
    // one counts, and otherwise the model gets -1.
    const bool chosen =
        list->currentItem() != nullptr && list->currentItem()->isSelected();
    model_.SetListIndex(name, chosen ? list->currentRow() : -1);
  }
}

void DialogWindow::Press(const std::string& button) {
  const bool acts = host::IsActionButton(button);
  // Runs before Push, so the hook comes ahead of anything the model is told.
  if (acts && press_.before) press_.before();
  bool failed = false;
  try {
    Push();
    model_.Click(button);
  } catch (const std::exception& error) {
    report_(error.what());
    failed = true;
  }
  // Reached after a caught failure as well, so the hooks stay paired and this one learns how the
  // press ended.
  if (acts && press_.after) press_.after(failed);
  // The model decides whether the click closed the dialog. If so the window is only hidden, and
  // ShowModel can bring the same one back; if not, Pull shows what the click changed.
  if (!model_.Loaded()) {
    closing_from_model_ = true;
    hide();
    closing_from_model_ = false;
  } else {
    Pull();
  }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The close box unloads the dialog, as in its own application.
  if (!closing_from_model_ && model_.Loaded()) {
    try {
      model_.Close();
    } catch (const std::exception& error) {
      report_(error.what());
    }
  }
  // Accepted even when Close raised, so the window goes away after the report.
  event->accept();
}

// QDialog calls this for Escape, and its own version would hide the window without telling the
// model. Pressing the cancel button, or close() by way of closeEvent, lets the model act first.
void DialogWindow::reject() {
  if (!cancel_button_.empty()) {
    Press(cancel_button_);
    return;
  }
  close();
}

}  // namespace quarvik::qgis_plugin
