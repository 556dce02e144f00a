// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and setting the state and text of widgets by ID: slider positions, spin numbers,
// drop-down selections, check box states, captions and field texts, and the explorer tree's
// selected path.
#include "ui/explorer_model.h"
#include "ui/toolkit_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>

namespace ui {

using namespace detail;

namespace {

// The cast is unchecked: QtWidget must be the class that widgets of this kind are created with. An
// ID not found under that kind gives null, which the getters turn into -1 and the setters into
// false.
template <typename QtWidget>
QtWidget* widgetAs(WidgetId id, WidgetKind kind) {
    WidgetEntry* entry = findWidget(id, kind);
    return entry != nullptr ? static_cast<QtWidget*>(entry->widget.data()) : nullptr;
}

// The explorer tree's selection as a path in the file system's own bytes. A folder's path ends
// with "/" so that callers can tell it from a file without asking the disk again.
std::string explorerSelectionPath(QTreeView* view) {
    // selectedRows() gives one index per selected row, whereas selectedIndexes() would give one
    // per column.
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return {};
    }
    // The view must have the ExplorerModel set on it directly; with a proxy model in between, this
    // cast would be invalid.
    auto* model = static_cast<ExplorerModel*>(view->model());
    const QModelIndex index = selected.first();
    // encodeName gives the bytes used for file names on disk, so this path does not go through
    // fromQt as the other texts do.
    std::string path = QFile::encodeName(model->filePath(index)).toStdString();
    // The check on the last character keeps a root path "/" from becoming "//", while a folder
    // "/home/docs" becomes "/home/docs/".
    if (model->isDir(index) && (path.empty() || path.back() != '/')) {
        path += '/';
    }
    return path;
}

// An empty result means either that nothing is selected or that the selected item has no text;
// selectedTreeItem tells the two apart.
std::string selectedTreeText(QTreeWidget* view) {
    const QList<QTreeWidgetItem*> selected = view->selectedItems();
    return selected.isEmpty() ? std::string() : fromQt(selected.first()->text(0));
}

}  // namespace

int32_t sliderPosition(WidgetId id) {
    auto* slider = widgetAs<QSlider>(id, WidgetKind::Slider);
    return slider != nullptr ? slider->value() : -1;
}

// QSlider limits the value to its own range, so true means the slider was found, not that it took
// the exact number: with a range of 0 to 10, a position of 15 ends at 10.
bool setSliderPosition(WidgetId id, int32_t position) {
    auto* slider = widgetAs<QSlider>(id, WidgetKind::Slider);
    if (slider == nullptr) {
        return false;
    }
    ProgramChange own;
    slider->setValue(position);
    return true;
}

int32_t spinNumber(WidgetId id) {
    auto* spin = widgetAs<QSpinBox>(id, WidgetKind::SpinField);
    return spin != nullptr ? spin->value() : -1;
}

bool setSpinNumber(WidgetId id, int32_t number) {
    auto* spin = widgetAs<QSpinBox>(id, WidgetKind::SpinField);
    if (spin == nullptr) {
        return false;
    }
    ProgramChange own;
    // As with the slider, QSpinBox moves a number outside its range to the nearest limit, and the
    // call still returns true.
    spin->setValue(number);
    return true;
}

// The result is also -1 when the list exists but has no current entry, because that is QComboBox's
// own value for it.
int32_t dropDownSelection(WidgetId id) {
    auto* list = widgetAs<QComboBox>(id, WidgetKind::DropDownList);
    return list != nullptr ? list->currentIndex() : -1;
}

bool setDropDownSelection(WidgetId id, int32_t index) {
    auto* list = widgetAs<QComboBox>(id, WidgetKind::DropDownList);
    // With three entries, only 0 to 2 pass. QComboBox would take -1 as a request to clear the
    // selection, so the check also keeps callers from doing that through this function.
    if (list == nullptr || index < 0 || index >= list->count()) {
        return false;
    }
    ProgramChange own;
    list->setCurrentIndex(index);
    return true;
}

int32_t checkBoxState(WidgetId id) {
    auto* box = widgetAs<QCheckBox>(id, WidgetKind::CheckBox);
    if (box == nullptr) {
        return -1;
    }
    return box->isChecked() ? 1 : 0;
}

bool setCheckBoxState(WidgetId id, bool ticked) {
    auto* box = widgetAs<QCheckBox>(id, WidgetKind::CheckBox);
    if (box == nullptr) {
        return false;
    }
    ProgramChange own;
    box->setChecked(ticked);
    return true;
}

// What counts as text depends on the kind: a caption, the field's content, or the current
// selection for both trees and the drop-down list. Empty is returned for an unknown ID and for
// kinds without text, so it does not by itself show that the widget exists.
std::string widgetText(WidgetId id) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return {};
    }
    QWidget* widget = entry->widget;
    switch (entry->kind) {
        case WidgetKind::Frame:
            return fromQt(static_cast<QGroupBox*>(widget)->title());
        case WidgetKind::ExplorerTree:
            return explorerSelectionPath(static_cast<QTreeView*>(widget));
        case WidgetKind::Tree:
            return selectedTreeText(static_cast<QTreeWidget*>(widget));
        case WidgetKind::TextField:
            return fromQt(static_cast<QLineEdit*>(widget)->text());
        case WidgetKind::DropDownList:
            return fromQt(static_cast<QComboBox*>(widget)->currentText());
        case WidgetKind::CheckBox:
            return fromQt(static_cast<QCheckBox*>(widget)->text());
        case WidgetKind::SpinField:
            // Formatted from the number, so any prefix or suffix shown in the field is not part of
            // the result.
            return std::to_string(static_cast<QSpinBox*>(widget)->value());
        case WidgetKind::Label:
            return fromQt(static_cast<QLabel*>(widget)->text());
        // These kinds are listed rather than left to a default, which lets a compiler warn when a
        // new WidgetKind is not handled here.
        case WidgetKind::ReportList:
        case WidgetKind::Slider:
        case WidgetKind::ImageButton:
            break;
    }
    return {};
}

// Accepts fewer kinds than widgetText reads: selections and spin numbers are refused with false
// and have to be changed through their own functions where there is one. An empty text is valid
// and clears the caption or field.
bool setWidgetText(WidgetId id, const std::string& text) {
    WidgetEntry* entry = findWidget(id);
    if (entry == nullptr) {
        return false;
    }
    // Declared ahead of the switch so that it is alive during whichever setter runs, and until the
    // function returns.
    ProgramChange own;
    QWidget* widget = entry->widget;
    switch (entry->kind) {
        case WidgetKind::Frame:
            static_cast<QGroupBox*>(widget)->setTitle(toQt(text));
            return true;
        case WidgetKind::TextField:
            static_cast<QLineEdit*>(widget)->setText(toQt(text));
            return true;
        case WidgetKind::CheckBox:
            static_cast<QCheckBox*>(widget)->setText(toQt(text));
            return true;
        case WidgetKind::Label:
            static_cast<QLabel*>(widget)->setText(toQt(text));
            return true;
        // A newly added WidgetKind lands here and is refused without a compiler warning, unlike in
        // widgetText.
        default:
            return false;
    }
}

}  // namespace ui
