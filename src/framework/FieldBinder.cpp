/*
 * Keeps edit widgets and the fields of a data set's current row in step, in both directions.
 * Data-set signals drive show(), which sets access through applyAccess() and then loads the
 * widget. Widget signals, and focus-out for plain text, drive write(), which reads the widget
 * through controlValue() and hands the value to the data set. The shared updating_ flag marks
 * programmatic loads so that date edits do not write back what show() has just set. commit()
 * flushes pending edits without waiting for the focus to move.
 */
#include "FieldBinder.h"

#include "DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace storeroom {
namespace {

// Two nulls are equal and a null never equals a non-null; two Decimal values use Decimal's own
// comparison; anything else uses QVariant equality.
bool sameNormalized(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.userType() == qMetaTypeId<Decimal>() && b.userType() == qMetaTypeId<Decimal>())
        return a.value<Decimal>() == b.value<Decimal>();
    return a == b;
}

} // namespace

FieldBinder::FieldBinder(DataSet *dataSet, QObject *parent) : QObject(parent), dataSet_(dataSet)
{
    connect(dataSet, &DataSet::currentRowChanged, this, [this] { refresh(); });
    connect(dataSet, &DataSet::reset, this, [this] { refresh(); });
    // A state change alone must not overwrite what the user is still typing elsewhere.
    connect(dataSet, &DataSet::stateChanged, this, [this] {
        for (const Binding &b : std::as_const(bindings_)) applyAccess(b);
    });
    // A field change can alter the read-only, calculated or identity flags, so only access is
    // recomputed here and the shown values stay as they are.
    connect(dataSet, &DataSet::fieldsChanged, this, [this] {
        for (const Binding &b : std::as_const(bindings_)) applyAccess(b);
    });
    // Changes to other rows are ignored, and every binding whose field name matches without regard
    // to case is shown again.
    connect(dataSet, &DataSet::valueChanged, this, [this](int row, int fieldIndex) {
        if (!dataSet_ || row != dataSet_->currentRow()) return;
        const QString name = dataSet_->field(fieldIndex).name;
        for (const Binding &b : std::as_const(bindings_))
            if (b.field.compare(name, Qt::CaseInsensitive) == 0) show(b);
    });
}

void FieldBinder::bind(QWidget *control, const QString &field)
{
    // Unbinding first keeps a rebound widget from getting a second set of connections and a
    // duplicate binding.
    unbind(control);
    bindings_ << Binding{control, field};
    // Lets tools that only see widgets (the keyboard tests' focus probe) name the field.
    control->setProperty("storeroomField", field);
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        // Only text the user changed is written; show() clears the modified flag after each load.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { if (e->isModified()) write(e); });
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        connect(c, &QComboBox::activated, this, [this, c] { write(c); });
        // An editable combo also writes its typed text when its line edit finishes, not just when
        // an item is activated.
        if (c->lineEdit())
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { write(c); });
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(control)) {
        // An empty date is the minimum, shown blank rather than as a made-up day.
        if (d->specialValueText().isEmpty()) {
            // The minimum and blank special text are set only when the widget has no special text
            // of its own, so a caller's own empty-value setup is kept.
            d->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
            d->setSpecialValueText(QStringLiteral(" "));
        }
        // dateTimeChanged also fires on setDateTime calls from show(), so updating_ blocks those
        // from being written back.
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, d] { if (!updating_) write(d); });
    } else if (auto *k = qobject_cast<QCheckBox *>(control)) {
        // clicked fires only on user action and not on setChecked, so loading a value never
        // writes.
        connect(k, &QCheckBox::clicked, this, [this, k] { write(k); });
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(control)) {
        // Plain text edits have no editing-finished signal, so eventFilter writes them on
        // focus-out.
        t->installEventFilter(this);
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(control)) {
        connect(s, &QDoubleSpinBox::editingFinished, this, [this, s] { write(s); });
    } else if (auto *i = qobject_cast<QSpinBox *>(control)) {
        connect(i, &QSpinBox::editingFinished, this, [this, i] { write(i); });
    }
    // The new widget shows the current value at once.
    show(bindings_.last());
}

void FieldBinder::unbind(QWidget *control)
{
    // Walking backwards keeps removeAt from skipping entries. A null control matches bindings
    // whose widgets were destroyed, because their QPointer has cleared, so unbind(nullptr) drops
    // them.
    for (int i = bindings_.size() - 1; i >= 0; --i) {
        if (bindings_[i].control != control) continue;
        if (control) {
            // Drops every connection from the widget to this binder, plus the editable combo's
            // inner line edit and the event filter set up by bind().
            disconnect(control, nullptr, this, nullptr);
            if (auto *c = qobject_cast<QComboBox *>(control); c && c->lineEdit())
                disconnect(c->lineEdit(), nullptr, this, nullptr);
            control->removeEventFilter(this);
        }
        bindings_.removeAt(i);
    }
}

QString FieldBinder::fieldOf(const QWidget *control) const
{
    for (const Binding &b : bindings_)
        if (b.control == control) return b.field;
    // An empty string means the widget is not bound.
    return {};
}

// The pointer stays valid only until bindings_ changes.
FieldBinder::Binding *FieldBinder::find(const QObject *control)
{
    for (Binding &b : bindings_)
        if (b.control == control) return &b;
    return nullptr;
}

void FieldBinder::refresh()
{
    for (const Binding &b : std::as_const(bindings_)) show(b);
}

void FieldBinder::applyAccess(const Binding &b)
{
    QWidget *w = b.control;
    if (!w || !dataSet_) return;
    const int f = dataSet_->fieldIndex(b.field);
    // A control is usable only when the field exists, the data set is open and it has a current
    // row.
    const bool usable = f >= 0 && dataSet_->isOpen() && dataSet_->currentRow() >= 0;
    bool readOnly = !usable || dataSet_->isReadOnly();
    if (f >= 0) {
        const DataSetField &field = dataSet_->field(f);
        readOnly = readOnly || field.readOnly || field.calculated || field.identity;
    }
    // Text and spin widgets stay enabled when read-only, which still lets their text be selected.
    // Combos, check boxes and date edits have no read-only mode here, so they are disabled
    // instead.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setEnabled(usable);
        e->setReadOnly(readOnly);
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        t->setEnabled(usable);
        t->setReadOnly(readOnly);
    } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w); s && !qobject_cast<QDateTimeEdit *>(w)) {
        s->setEnabled(usable);
        s->setReadOnly(readOnly);
    } else {
        w->setEnabled(usable && !readOnly);
    }
}

void FieldBinder::show(const Binding &b)
{
    QWidget *w = b.control;
    if (!w || !dataSet_) return;
    // Access is set before loading, so a widget never holds a value it would wrongly let the user
    // edit.
    applyAccess(b);
    const int f = dataSet_->fieldIndex(b.field);
    const QVariant v = f >= 0 ? dataSet_->valueAt(dataSet_->currentRow(), f) : QVariant();
    const QString text = f >= 0 ? dataSet_->field(f).displayText(v) : QString();
    updating_ = true;
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // Text is replaced only when it differs, which keeps the cursor. The modified flag is
        // cleared so that commit() and editingFinished skip the widget.
        if (e->text() != text) e->setText(text);
        e->setModified(false);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // A Decimal is looked up as item data by its display text; other values by their own
        // value. Failing that, the value's text is matched against item text. A null value, or no
        // match, clears the selection, and an editable combo then shows the raw text.
        int i = v.isNull() ? -1 : c->findData(v.userType() == qMetaTypeId<Decimal>() ? QVariant(text) : v);
        if (i < 0 && !v.isNull()) i = c->findText(v.toString());
        c->setCurrentIndex(i);
        if (i < 0 && c->isEditable()) c->setEditText(v.toString());
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        const QDateTime dt = v.toDateTime();
        // An invalid or null date shows the minimum, which bind() displays blank.
        d->setDateTime(dt.isValid() ? dt : d->minimumDateTime());
    } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
        k->setChecked(v.toBool());
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        if (t->toPlainText() != v.toString()) t->setPlainText(v.toString());
        t->document()->setModified(false);
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
        s->setValue(Decimal::fromVariant(v).toDouble());
    } else if (auto *i = qobject_cast<QSpinBox *>(w)) {
        // The integer spin box gets the value rounded to zero decimals.
        i->setValue(int(Decimal::fromVariant(v).rounded(0).toDouble()));
    }
    updating_ = false;
}

QVariant FieldBinder::controlValue(QWidget *w) const
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Typed text that differs from the selected item's text wins over the item's data.
        if (c->isEditable() && c->currentText() != c->itemText(c->currentIndex())) return c->currentText();
        if (c->currentIndex() < 0) return QVariant();
        const QVariant data = c->currentData();
        return data.isValid() ? data : QVariant(c->currentText());
    }
    if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        const QDateTime dt = d->dateTime();
        // The minimum date reads back as null, the reverse of show().
        return dt == d->minimumDateTime() ? QVariant() : QVariant(dt);
    }
    if (auto *k = qobject_cast<QCheckBox *>(w)) return k->isChecked();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) return t->toPlainText();
    // The double is sent as text with the box's own decimals: a value 3.5 with 2 decimals gives
    // "3.50".
    if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) return QString::number(s->value(), 'f', s->decimals());
    if (auto *i = qobject_cast<QSpinBox *>(w)) return qlonglong(i->value());
    return {};
}

bool FieldBinder::write(QWidget *control)
{
    Binding *b = find(control);
    // An unbound widget, a missing data set or a write during show() counts as success with
    // nothing done.
    if (!b || !dataSet_ || updating_) return true;
    const int f = dataSet_->fieldIndex(b->field);
    if (f < 0 || dataSet_->currentRow() < 0) return false;
    const DataSetField &field = dataSet_->field(f);
    bool valid = true;
    const QVariant wanted = field.normalize(controlValue(control), &valid);
    const QVariant current = dataSet_->valueAt(dataSet_->currentRow(), f);
    // A valid value equal to the stored one is not written, so merely leaving a control does not
    // put the row into edit state. An invalid value still goes on to setValue, which can refuse it
    // and give a reason.
    if (valid && sameNormalized(wanted, current)) return true;
    // The binding is copied so the later show() calls do not depend on the pointer into bindings_,
    // which a change to the list during setValue would leave dangling.
    const Binding binding = *b;
    const bool ok = dataSet_->setValue(field.name, controlValue(control));
    if (!ok) {
        const QString reason = dataSet_->lastRefusal();
        // On refusal the widget goes back to the stored value; refused() is emitted only when the
        // data set gave a reason.
        show(binding);
        if (!reason.isEmpty()) emit refused(reason);
        return false;
    }
    // Shows the value as the data set stored it, which may differ from what was typed.
    show(binding);
    return true;
}

bool FieldBinder::commit()
{
    bool ok = true;
    // Iterates a copy because write() can lead to handlers that change bindings_.
    const QList<Binding> bindings = bindings_;
    for (const Binding &b : bindings) {
        QWidget *w = b.control;
        if (!w) continue;
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->isModified()) continue;
        if (auto *t = qobject_cast<QPlainTextEdit *>(w); t && !t->document()->isModified()) continue;
        // write() comes first so every widget is tried even after a failure; the result is false
        // if any write failed.
        ok = write(w) && ok;
    }
    return ok;
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // The event is passed on rather than consumed, so the widget still handles its focus-out.
        if (auto *t = qobject_cast<QPlainTextEdit *>(watched); t && t->document()->isModified()) write(t);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace storeroom
