#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace storeroom {

class DataSet;

// Ties edit controls to fields of a data set's current row, both ways.
// Supported: QLineEdit, QComboBox (item data, else item text, is the value;
// an editable combo writes its text), QDateEdit / QDateTimeEdit, QCheckBox,
// QPlainTextEdit, QDoubleSpinBox, QSpinBox.
//
// Controls show the current row and follow every change of it. A user's
// change is written when the control finishes editing (line edits, spin
// boxes, plain text on leaving the control) or at once (check boxes,
// combo boxes, date edits); in browse state that first puts the row into
// edit state through the data set's gate and guards. A refused or invalid
// value puts the control back to the field's value and reports refused().
// Read-only, calculated and identity fields give read-only controls; all
// controls are disabled while the data set is closed, empty or read-only.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(DataSet *dataSet, QObject *parent = nullptr);

    void bind(QWidget *control, const QString &field);
    void unbind(QWidget *control);
    // Writes every control's pending text (what moving the focus on does).
    bool commit();
    // Shows the current row again.
    void refresh();
    QString fieldOf(const QWidget *control) const;

signals:
    void refused(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QPointer<QWidget> control;
        QString field;
    };
    void show(const Binding &binding);
    void applyAccess(const Binding &binding);
    bool write(QWidget *control);
    QVariant controlValue(QWidget *control) const;
    Binding *find(const QObject *control);

    QPointer<DataSet> dataSet_;
    QList<Binding> bindings_;
    bool updating_ = false;
};

} // namespace storeroom
