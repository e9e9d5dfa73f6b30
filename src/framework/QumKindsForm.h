#pragma once

#include "ListFrames.h"

#include <QPointer>

class QLineEdit;
class QSpinBox;

namespace storeroom {

class FormRegistry;

// Edit dialog of a direct-issue kind.
class TFmQumKindsEd : public TFmBillBaseEd {
    Q_OBJECT
public:
    explicit TFmQumKindsEd(QWidget *parent = nullptr);
    QSpinBox *EdQid = nullptr;
    QLineEdit *EdQname = nullptr;
    // Binds the controls after the list window attached its data set.
    void bindControls();

protected:
    bool RefuseSave(QString &msg) override;
};

// The kinds of direct issue (table Qumkinds): a list window with its edit
// dialog; as a picker (dialog kind DtlQumKinds) it returns id and name.
class TFmQumKinds : public TFmBillBaseFmEx {
    Q_OBJECT
public:
    explicit TFmQumKinds(QWidget *parent = nullptr);
    TDBGridehEx *DBGrid = nullptr;

    // The picker: true with the chosen kind.
    static bool pick(int &id, QString &name);
    // The edit dialog, created on first use.
    TFmQumKindsEd *editDialog();

protected:
    void ActNewExecute() override;
    void ActEditExecute() override;

private:
    void runEditDialog();
    QPointer<TFmQumKindsEd> dialog_;
};

// Registers the screens of the form framework itself.
void registerQumKindsForms(FormRegistry &registry);

} // namespace storeroom
