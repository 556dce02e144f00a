// SPDX-License-Identifier: GPL-3.0-or-later
// Creating each kind of widget at its place in the client area, entering it in the widget table
// under its ID, and wiring the user's actions on it to widget events. Signals that the program's
// own changes also raise are filtered by `queueUserWidgetEvent`.
#include "ui/explorer_model.h"
#include "ui/spin_field_style.h"
#include "ui/text_fit.h"
#include "ui/toolkit_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace ui {

using namespace detail;

namespace {

bool canCreate(WidgetId id, Rect place) {
    const Toolkit& state = toolkit();
    return isUiThread() && state.clientArea != nullptr && state.widgets.count(id) == 0 && place.width >= 0 &&
           place.height >= 0;
}

// Places the new widget and enters it in the table; the creation order is also the stacking
// order, so a frame made before the widgets it encloses lies behind them.
bool enter(WidgetId id, WidgetKind kind, Rect place, QWidget* widget) {
    Toolkit& state = toolkit();
    widget->setGeometry(place.x, place.y, place.width, place.height);
    widget->show();
    WidgetEntry entry;
    entry.kind = kind;
    entry.widget = widget;
    entry.place = place;
    state.widgets.emplace(id, std::move(entry));
    state.creationOrder.push_back(id);
    return true;
}

// A track bar ends each move by key or by a click beside its thumb with one more notification,
// when the key or the button comes up; QSlider has no signal for that. A drag ends with
// sliderReleased instead, so its steps (SliderMove, like the wheel's) leave nothing pending.
class SliderMoveEnds : public QObject {
public:
    SliderMoveEnds(WidgetId id, QSlider* slider) : QObject(slider), id_(id) {
        slider->installEventFilter(this);
    }

    void noteAction(int action) {
        if (action != QAbstractSlider::SliderMove) {
            pending_ = lastInput_;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (takesKeyAsNoMove(key)) {
                    return true;
                }
                lastInput_ = Input::Key;
                if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                    pageOneTick(static_cast<QSlider*>(watched), key == Qt::Key_PageUp);
                    return true;
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                lastInput_ = Input::Mouse;
                break;
            case QEvent::KeyRelease:
                // A held key repeats its step; its move ends when the key really comes up.
                if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                    endMove(Input::Key);
                }
                break;
            case QEvent::MouseButtonRelease:
                endMove(Input::Mouse);
                break;
            case QEvent::FocusOut:
                // The key now comes up elsewhere; a later, unrelated release must not end the move.
                if (pending_ == Input::Key) {
                    pending_ = Input::None;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    enum class Input { None, Key, Mouse };

    // Home and End would send a motor to full power in one key press; they do nothing.
    static bool takesKeyAsNoMove(int key) { return key == Qt::Key_Home || key == Qt::Key_End; }

    // The page keys move one tick, a click beside the thumb a whole page: a key pressed by chance
    // never changes a motor's power by much. The page step is back before the next event.
    static void pageOneTick(QSlider* slider, bool up) {
        const int pageStep = slider->pageStep();
        slider->setPageStep(slider->tickInterval());
        slider->triggerAction(up ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        slider->setPageStep(pageStep);
    }

    void endMove(Input released) {
        if (pending_ == released) {
            pending_ = Input::None;
            queueUserWidgetEvent(id_);
        }
    }

    WidgetId id_;
    Input lastInput_ = Input::None;
    Input pending_ = Input::None;
};

// Whether `index` is one of the rows first..last under `parent`, or lies below one of them.
bool withinRows(QModelIndex index, const QModelIndex& parent, int first, int last) {
    for (; index.isValid(); index = index.parent()) {
        if (index.parent() == parent && index.row() >= first && index.row() <= last) {
            return true;
        }
    }
    return false;
}

// When the selected entry goes from disk, a tree view makes a neighbour current and selects it:
// a command would then act on a file the user never chose. The selection is cleared instead, and
// the current entry with it, before the view's own handling (connected later) looks for a
// neighbour. Connect before the model is set.
void keepSelectionFromMovingOnRemoval(QTreeView* view, QAbstractItemModel* model) {
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                     [view](const QModelIndex& parent, int first, int last) {
                         QItemSelectionModel* selection = view->selectionModel();
                         if (selection == nullptr) {
                             return;
                         }
                         const QModelIndexList selected = selection->selectedRows();
                         if (withinRows(selection->currentIndex(), parent, first, last) ||
                             (!selected.isEmpty() && withinRows(selected.first(), parent, first, last))) {
                             ProgramChange own;
                             selection->clear();
                         }
                     });
}

QTreeWidget* newItemView(int columnCount) {
    auto* view = new QTreeWidget(toolkit().clientArea);
    view->setColumnCount(columnCount);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

}  // namespace

bool createFrame(WidgetId id, Rect place, const std::string& caption) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* frame = new QGroupBox(toQt(caption), toolkit().clientArea);
    // A frame only draws; it must not take the clicks meant for the widgets in front of it.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return enter(id, WidgetKind::Frame, place, frame);
}

bool createExplorerTree(WidgetId id, Rect place) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* view = new QTreeView(toolkit().clientArea);
    auto* model = new ExplorerModel(explorerTopFolders(), view);
    keepSelectionFromMovingOnRemoval(view, model);
    view->setModel(model);
    view->setHeaderHidden(true);
    // Names are never cut: the column is as wide as its widest shown name, and the view scrolls
    // sideways; the tooltip gives the whole path.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view->setTextElideMode(Qt::ElideNone);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The home folder, the first top entry, starts open.
    view->expand(model->index(0, 0, QModelIndex()));
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [id] { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::ExplorerTree, place, view);
}

bool createTree(WidgetId id, Rect place) {
    if (!canCreate(id, place)) {
        return false;
    }
    QTreeWidget* view = newItemView(1);
    view->setHeaderHidden(true);
    QObject::connect(view, &QTreeWidget::itemSelectionChanged, view, [id] { queueUserWidgetEvent(id); });
    // The press of a right click has selected the item already; only an item gets a menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QTreeWidget::customContextMenuRequested, view, [id, view](const QPoint& at) {
        if (view->itemAt(at) == nullptr) {
            return;
        }
        toolkit().contextMenuPosition = view->viewport()->mapToGlobal(at);
        queueEvent({EventKind::ContextMenu, id});
    });
    return enter(id, WidgetKind::Tree, place, view);
}

bool createReportList(WidgetId id, Rect place, const std::vector<ReportColumn>& columns) {
    if (!canCreate(id, place) || columns.empty()) {
        return false;
    }
    QTreeWidget* view = newItemView(static_cast<int>(columns.size()));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    QStringList headers;
    for (const ReportColumn& column : columns) {
        headers << toQt(column.caption);
    }
    view->setHeaderLabels(headers);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    for (size_t i = 0; i < columns.size(); ++i) {
        view->setColumnWidth(static_cast<int>(i), columns[i].widthPx);
    }
    return enter(id, WidgetKind::ReportList, place, view);
}

bool createSlider(WidgetId id, Rect place, int32_t minimum, int32_t maximum, int32_t tickInterval) {
    if (!canCreate(id, place) || minimum > maximum) {
        return false;
    }
    auto* slider = new QSlider(Qt::Horizontal, toolkit().clientArea);
    slider->setRange(minimum, maximum);
    slider->setValue(minimum);
    slider->setSingleStep(1);
    // A page is a fifth of the range, as a track bar pages by default.
    slider->setPageStep(std::max(1, (maximum - minimum) / 5));
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(std::max(1, tickInterval));
    // actionTriggered comes only from the user (drag steps, page clicks, keys, wheel); the end
    // of a drag is sliderReleased, that of a key or a page click comes from SliderMoveEnds.
    // setValue from the program raises none of them.
    auto* moveEnds = new SliderMoveEnds(id, slider);
    QObject::connect(slider, &QSlider::actionTriggered, slider, [id, moveEnds](int action) {
        queueUserWidgetEvent(id);
        moveEnds->noteAction(action);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [id] { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::Slider, place, slider);
}

bool createTextField(WidgetId id, Rect place) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* field = new QLineEdit(toolkit().clientArea);
    QObject::connect(field, &QLineEdit::textEdited, field, [id] { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::TextField, place, field);
}

bool createDropDownList(WidgetId id, Rect place, const std::vector<std::string>& items) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* list = new QComboBox(toolkit().clientArea);
    list->setEditable(false);
    for (const std::string& item : items) {
        list->addItem(toQt(item));
    }
    list->setCurrentIndex(items.empty() ? -1 : 0);
    // The list that opens may be wider than the field, so that no item is cut; in the field
    // itself, beside its arrow, the longest item is set narrower, then smaller, until it fits whole.
    list->view()->setFont(list->font());
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 2 * list->view()->frameWidth());
    constexpr int kArrowAndMarginsPx = 28;
    QString widest;
    for (const std::string& item : items) {
        const QString text = toQt(item);
        if (list->fontMetrics().horizontalAdvance(text) > list->fontMetrics().horizontalAdvance(widest)) {
            widest = text;
        }
    }
    list->setFont(fontFitting(list->font(), widest, place.width - kArrowAndMarginsPx));
    storeDropDownCopy(id, list->currentIndex());
    QObject::connect(list, &QComboBox::currentIndexChanged, list,
                     [id](int index) { storeDropDownCopy(id, index); });
    QObject::connect(list, &QComboBox::activated, list, [id](int) { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::DropDownList, place, list);
}

bool createCheckBox(WidgetId id, Rect place, const std::string& caption, bool ticked) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* box = new QCheckBox(toQt(caption), toolkit().clientArea);
    box->setChecked(ticked);
    storeCheckBoxCopy(id, ticked);
    // The copy follows every change, the program's included; only the user's click is an event.
    QObject::connect(box, &QCheckBox::toggled, box, [id](bool on) { storeCheckBoxCopy(id, on); });
    QObject::connect(box, &QCheckBox::clicked, box, [id] { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::CheckBox, place, box);
}

bool createSpinField(WidgetId id, Rect place, int32_t minimum, int32_t maximum, int32_t value) {
    if (!canCreate(id, place) || minimum > maximum) {
        return false;
    }
    auto* spin = new QSpinBox(toolkit().clientArea);
    spin->setRange(minimum, maximum);
    spin->setWrapping(false);
    spin->setSingleStep(1);
    spin->setGroupSeparatorShown(false);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setStyle(detail::spinFieldStyle());
    // The longest number of the range must show whole in the edit part beside the arrows, or
    // the field scrolls its first digit out of sight ("4000" for 14000).
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = QRect(0, 0, place.width, place.height);
    option.frame = true;
    const QRect editPart =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
    // The edit keeps two pixels each side and one for the cursor.
    constexpr int kEditMarginsPx = 2 + 2 + 1;
    const QString longest = QString::number(minimum).size() > QString::number(maximum).size()
                                ? QString::number(minimum)
                                : QString::number(maximum);
    spin->setFont(fontFitting(spin->font(), longest, editPart.width() - kEditMarginsPx));
    {
        ProgramChange own;
        spin->setValue(value);
    }
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [id](int) { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::SpinField, place, spin);
}

bool createLabel(WidgetId id, Rect place, const std::string& text) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* label = new QLabel(toQt(text), toolkit().clientArea);
    label->setTextFormat(Qt::PlainText);
    // A caption that would be cut at the label's right edge ("Motor A" in 40 pixels) is set
    // narrower instead.
    label->setFont(fontFitting(label->font(), label->text(), place.width));
    return enter(id, WidgetKind::Label, place, label);
}

bool createImageButton(WidgetId id, Rect place, const RgbaImage* icon) {
    if (!canCreate(id, place)) {
        return false;
    }
    auto* button = new QPushButton(toolkit().clientArea);
    if (icon != nullptr && icon->rgba != nullptr && icon->width > 0 && icon->height > 0) {
        const QImage image(icon->rgba, icon->width, icon->height, icon->width * 4, QImage::Format_RGBA8888);
        button->setIcon(QIcon(QPixmap::fromImage(image.copy())));
        button->setIconSize(QSize(icon->width, icon->height));
    }
    QObject::connect(button, &QPushButton::clicked, button, [id] { queueUserWidgetEvent(id); });
    return enter(id, WidgetKind::ImageButton, place, button);
}

}  // namespace ui
