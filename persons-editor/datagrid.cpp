#include "persons-editor/datagrid.h"

#include "desktop/errorreporter.h"
#include "persons-editor/fieldtext.h"
#include "persons-editor/prompts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace persons {
namespace {

const QColor conflictColour(255, 192, 64);

} // namespace

// ---- RowIndicator

RowIndicator::RowIndicator(int width, QWidget* parent) : QHeaderView(Qt::Vertical, parent), width_(width)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicator::sizeHint() const
{
    return {width_, QHeaderView::sizeHint().height()};
}

void RowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    const int state = model()->headerData(logicalIndex, Qt::Vertical, PersonsModel::RowStateRole).toInt();
    const bool conflict = state == PersonsModel::ConflictRow || state == PersonsModel::CurrentConflictRow;
    painter->fillRect(rect, conflict ? QBrush(conflictColour) : palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect).center();
    switch (state) {
    case PersonsModel::CurrentRow:
    case PersonsModel::CurrentConflictRow: {
        QPainterPath arrow;
        arrow.moveTo(centre.x() - 2, centre.y() - 4);
        arrow.lineTo(centre.x() + 2.5, centre.y());
        arrow.lineTo(centre.x() - 2, centre.y() + 4);
        arrow.closeSubpath();
        painter->drawPath(arrow);
        break;
    }
    case PersonsModel::CurrentNewRow:
        for (int i = 0; i < 3; ++i) {
            painter->save();
            painter->translate(centre);
            painter->rotate(60.0 * i);
            painter->drawLine(QPointF(0, -3.5), QPointF(0, 3.5));
            painter->restore();
        }
        break;
    case PersonsModel::ConflictRow:
        painter->drawLine(QPointF(centre.x(), centre.y() - 5), QPointF(centre.x(), centre.y() + 1.5));
        painter->drawEllipse(QPointF(centre.x(), centre.y() + 4), 0.8, 0.8);
        break;
    default:
        break;
    }
    painter->restore();
}

// ---- CellDelegate

CellDelegate::CellDelegate(PersonsModel& model, QList<int> secretColumns, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), secretColumns_(std::move(secretColumns))
{
}

QString CellDelegate::mask(const QString& value)
{
    if (value.isEmpty())
        return {};
    const QChar maskCharacter(QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    return QString(8, maskCharacter);
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (secretColumns_.contains(index.column()))
        option->text = mask(option->text);
}

QString CellDelegate::shownText(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const int column = index.column();
    new ColumnInput([this, column] { return model_.column(column); }, model_.label(column), editor);
    if (secretColumns_.contains(column))
        editor->setEchoMode(QLineEdit::Password);
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A row shown anew (a refused save) keeps what is being typed.
    if (static_cast<QLineEdit*>(editor)->isModified())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (editor == refusedEditor_ && text == refusedText_) {
        refused_ = true; // already said, and nothing changed since
        return;
    }
    writing_ = true;
    refused_ = !desktop::ErrorReporter::instance().guard([&] { model_.setText(index, text); });
    writing_ = false;
    refusedEditor_ = refused_ ? editor : nullptr;
    refusedText_ = refused_ ? text : QString();
}

// ---- DataGrid

DataGrid::DataGrid(PersonsModel& model, QList<int> secretColumns, int indicatorWidth, QWidget* parent)
    : QTableView(parent), confirmDeletion(askToDeleteRow), model_(model), secretColumns_(std::move(secretColumns))
{
    setVerticalHeader(new RowIndicator(indicatorWidth, this));
    setModel(&model_);
    setItemDelegate(new CellDelegate(model_, secretColumns_, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell opens its editor at once (mouseReleaseEvent):
    // the view's own delayed opening would let the keys typed meanwhile
    // go to a search that moves to another row.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone); // a cell too narrow clips its text
    setCornerButtonEnabled(false);
    // With many persons the scroll bar shows where the grid stands.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The model's current row is the grid's current row; the view has
    // taken a reset before the grid follows.
    connect(&model_, &QAbstractItemModel::modelReset, this, &DataGrid::followModel);
    connect(&model_, &PersonsModel::currentRowChanged, this, &DataGrid::followModel);
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::focusLeft);

    append_ = makeAction("appendRow", QStringLiteral("Додај ред"), &DataGrid::appendRow);
    delete_ = makeAction("deleteRow", QStringLiteral("Избриши ред..."), &DataGrid::deleteCurrentRow);
    post_ = makeAction("postRow", QStringLiteral("Потврди ред"), &DataGrid::postRow);
    cancel_ = makeAction("cancelRow", QStringLiteral("Откажи промени во редот"), &DataGrid::cancelRow);
    reload_ = makeAction("reloadRow", QStringLiteral("вчитај повторно"), &DataGrid::reloadRow);
}

DataGrid::~DataGrid()
{
    // The focus leaves the grid's children while QWidget's destructor runs,
    // when this is no longer a DataGrid: stop hearing of it first.
    disconnect(qApp, nullptr, this, nullptr);
}

CellDelegate* DataGrid::cellDelegate() const
{
    return static_cast<CellDelegate*>(itemDelegate());
}

QLineEdit* DataGrid::openEditor() const
{
    return state() == EditingState ? qobject_cast<QLineEdit*>(indexWidget(currentIndex())) : nullptr;
}

QAction* DataGrid::makeAction(const char* name, const QString& text, void (DataGrid::*handler)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void DataGrid::followModel()
{
    following_ = true;
    const int row = model_.currentRow();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        setCurrentIndex(model_.index(row, column));
        // After a reset the scroll range is laid out only later; the current
        // row (a new one at the bottom) must show whole now.
        updateGeometries();
        scrollTo(currentIndex());
    }
    following_ = false;
}

bool DataGrid::goToRow(int row)
{
    bool moved = false;
    desktop::ErrorReporter::instance().guard([&] {
        model_.moveTo(row);
        moved = true;
    });
    return moved;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (following_ || !current.isValid() || current.row() == model_.currentRow())
        return;
    // Mouse and keys move the model before the view (mousePressEvent,
    // moveCursor); any other way of changing the current cell catches up
    // here, outside the selection model's own bookkeeping, since the move
    // may drop a row and so reset the model.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (currentIndex().isValid() && currentIndex().row() != model_.currentRow())
                goToRow(currentIndex().row());
        },
        Qt::QueuedConnection);
}

bool DataGrid::keepsFocus() const
{
    // The click gave the focus to the grid first, unless the control that
    // had it refused to let go (a field holding a value its column cannot
    // take); the click then does nothing here.
    const QWidget* focus = window()->focusWidget();
    return focus == this || isAncestorOf(focus);
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    editOnRelease_ = false;
    // An editor still open here holds a value its column refused (any other
    // closed when the click took its focus): the click does nothing.
    if (!keepsFocus() || openEditor())
        return;
    // A new row is always the last one, so dropping it on the way leaves the
    // row under the mouse where it was.
    const QModelIndex at = indexAt(event->position().toPoint());
    editOnRelease_ = event->button() == Qt::LeftButton && at.isValid() && at == currentIndex();
    if (at.isValid() && at.row() != model_.currentRow() && !goToRow(at.row()))
        return;
    QTableView::mousePressEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const bool clickedCurrentCell = editOnRelease_ && indexAt(event->position().toPoint()) == currentIndex();
    editOnRelease_ = false;
    if (clickedCurrentCell && state() != EditingState)
        edit(currentIndex());
}

void DataGrid::keyboardSearch(const QString&)
{
    // Typing never moves to another row: it edits the current cell or does nothing.
}

QModelIndex DataGrid::nextRow(int column)
{
    if (!model_.isOpen())
        return {};
    // A new row nobody typed into is as far as the grid goes.
    if (model_.isPendingNewRowUntouched())
        return currentIndex();
    const int row = model_.currentRow();
    if (row + 1 < model_.rowCount())
        goToRow(row + 1);
    else
        desktop::ErrorReporter::instance().guard([this] { model_.appendRow(); });
    return model_.index(model_.currentRow(), column);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int lastColumn = model_.columnCount() - 1;
    QModelIndex target;
    switch (action) {
    case MoveNext:
        if (current.isValid() && current.column() < lastColumn)
            return model_.index(current.row(), current.column() + 1);
        return nextRow(0);
    case MovePrevious:
        if (current.isValid() && current.column() > 0)
            return model_.index(current.row(), current.column() - 1);
        if (!current.isValid() || current.row() == 0)
            return current;
        target = model_.index(current.row() - 1, lastColumn);
        break;
    case MoveDown:
        return nextRow(current.isValid() ? current.column() : 0);
    default:
        target = QTableView::moveCursor(action, modifiers);
        break;
    }
    if (!target.isValid() || target.row() == model_.currentRow())
        return target;
    goToRow(target.row());
    return model_.index(model_.currentRow(), target.column());
}

bool DataGrid::leavesEditor(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return true;
    }
    QLineEdit* editor = openEditor();
    if (!editor)
        return true;
    // The value goes into the row before the keys move on; one the column
    // refuses keeps the editor, and the keys stay with it.
    commitData(editor);
    if (cellDelegate()->takeRefusal()) {
        keepEditor(editor);
        return false;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::keepEditor(QWidget* editor)
{
    editor->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Framed, so the operator sees which cell holds the keys until the
        // value is corrected or taken back with Esc (either closes the editor).
        line->setFrame(true);
        line->selectAll();
        // When the editor is losing the focus, it drops its selection once
        // this returns; select again after that.
        QMetaObject::invokeMethod(line, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
}

bool DataGrid::focusWentAway() const
{
    return !isActiveWindow() || QApplication::activePopupWidget();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Keys the open editor leaves alone come here.
    if (!leavesEditor(event->key())) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) && secretColumns_.contains(currentIndex().column())) {
        event->accept(); // a secret is not copied out in the clear either
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab goes from cell to cell; Ctrl+Tab leaves the grid.
        if (ctrl)
            QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab
                                                    && !(event->modifiers() & Qt::ShiftModifier));
        else
            moveToCell(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_Return: // Enter goes from cell to cell as Tab does
    case Qt::Key_Enter:
        moveToCell(true);
        event->accept();
        return;
    case Qt::Key_Delete:
        if (ctrl) {
            deleteCurrentRow();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (state() != EditingState) {
            desktop::ErrorReporter::instance().guard([this] {
                // The row's own changes go first; on a row whose change met
                // another user's, a further Esc reads the row anew.
                if (!model_.hasPendingRow() && model_.conflict(model_.currentRow()) != Conflict::None)
                    model_.reloadRow();
                else
                    model_.cancel();
            });
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::commitData(QWidget* editor)
{
    // Focus lost to a message box, a menu or another window is no leaving
    // the cell: the editor stays as it is.
    if (focusWentAway())
        return;
    QTableView::commitData(editor);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // On Enter the delegate asks to close its editor once more, later, when
    // the key itself has already written the cell and moved on
    // (leavesEditor): an editor no longer open is left alone.
    if (state() != EditingState || editor != indexWidget(currentIndex()))
        return;
    const bool reverting = hint == QAbstractItemDelegate::RevertModelCache;
    const bool refused = cellDelegate()->takeRefusal();
    if (!reverting && (refused || cellDelegate()->isWriting() || focusWentAway())) {
        // A refused value stays in its cell for correction.
        if (refused)
            keepEditor(editor);
        return;
    }
    // Tab and Enter leave the edited cell for the next one without opening
    // an editor there; Shift+Tab for the previous one.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::SubmitModelCache;
    const bool back = hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, forward || back ? QAbstractItemDelegate::NoHint : hint);
    if (forward || back)
        moveToCell(forward);
}

void DataGrid::moveToCell(bool forward)
{
    // The keys stay in the grid even where there is no further cell.
    const QModelIndex target = moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier);
    if (target.isValid())
        setCurrentIndex(target);
}

void DataGrid::focusLeft(QWidget* old, QWidget* now)
{
    const auto inGrid = [this](QWidget* w) { return w == this || isAncestorOf(w); };
    if (!old || !now || !inGrid(old) || inGrid(now) || now->window() != window())
        return;
    if (model_.isOpen() && model_.isPendingNewRowUntouched())
        desktop::ErrorReporter::instance().guard([this] { model_.cancel(); });
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse && !keepsFocus())
        return;
    const bool open = model_.isOpen();
    append_->setEnabled(open);
    delete_->setEnabled(open && model_.rowCount() > 0);
    post_->setEnabled(open && model_.currentRow() >= 0);
    cancel_->setEnabled(open && model_.currentRow() >= 0);
    reload_->setEnabled(open && model_.isStoredRow(model_.currentRow()));
    QMenu menu(this);
    menu.addAction(append_);
    menu.addAction(delete_);
    menu.addSeparator();
    menu.addAction(post_);
    menu.addAction(cancel_);
    menu.addAction(reload_);
    menu.exec(event->globalPos());
}

void DataGrid::deleteCurrentRow()
{
    if (!model_.isOpen() || model_.rowCount() == 0)
        return;
    if (!confirmDeletion(this))
        return;
    desktop::ErrorReporter::instance().guard([this] { model_.deleteRow(); });
}

void DataGrid::submitEditor()
{
    QLineEdit* editor = openEditor();
    if (!editor)
        return;
    model_.setText(currentIndex(), editor->text());
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::dropTyping()
{
    if (QLineEdit* editor = openEditor())
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DataGrid::appendRow()
{
    desktop::ErrorReporter::instance().guard([this] { model_.appendRow(); });
}

void DataGrid::postRow()
{
    desktop::ErrorReporter::instance().guard([this] { model_.settle(); });
}

void DataGrid::cancelRow()
{
    desktop::ErrorReporter::instance().guard([this] { model_.cancel(); });
}

void DataGrid::reloadRow()
{
    desktop::ErrorReporter::instance().guard([this] { model_.reloadRow(); });
}

} // namespace persons
