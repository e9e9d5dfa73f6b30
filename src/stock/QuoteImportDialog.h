#pragma once

#include "QuoteImport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace storeroom {

class Database;
class ICommonFunction;

// "导入报价文件": the import schemes of "QuoteCfg.ini" (a list on the left,
// the selected scheme's settings on the right), their maintenance and the
// import of one scheme or of all of them into unaudited quotes. The import
// itself is QuoteImporter's; this window gathers the scheme and shows the
// progress and the outcome.
class TFmImportQuote : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, New, Edit };

    TFmImportQuote(Database &db, QString userId, ICommonFunction *function, QWidget *parent = nullptr,
                   QuoteSchemeFile schemes = QuoteSchemeFile());

    QListWidget *LbSchemes = nullptr;
    QLineEdit *EdName = nullptr;
    QLineEdit *EdProvNo = nullptr;
    QLineEdit *EdProvName = nullptr;
    QToolButton *BtnProv = nullptr;
    QLineEdit *EdFileName = nullptr;
    QToolButton *BtnFile = nullptr;
    QSpinBox *SpTableNo = nullptr;
    QSpinBox *SpRowNo = nullptr;
    QSpinBox *SpGoodsId = nullptr;
    QSpinBox *SpGoodsName = nullptr;
    QSpinBox *SpSpecs = nullptr;
    QSpinBox *SpUnit = nullptr;
    QSpinBox *SpPrice = nullptr;
    QSpinBox *SpPrice1 = nullptr;
    QSpinBox *SpPrice2 = nullptr;
    QSpinBox *SpRemark = nullptr;
    QSpinBox *SpValidDays = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnImport = nullptr;
    QPushButton *BtnImportAll = nullptr;
    QPushButton *BtnClose = nullptr;
    QListWidget *LbProgress = nullptr; // hidden until the first import

    Mode mode() const { return mode_; }
    // The scheme as the fields show it.
    QuoteScheme schemeFromFields() const;
    void showScheme(const QString &name);

    // The commands.
    void newScheme();
    void editScheme();
    bool saveScheme();
    void pickProvider();
    void pickFile();
    // "导入": the selected scheme; "导入所有": every scheme in list order,
    // a failing one does not stop the others.
    void importSelected();
    void importAll();
    // "返回": accepted when a quote was imported since the program started.
    void closeDialog();

    // Closing (Esc, the window's close button) while a scheme is being
    // entered asks first, so that typed settings are not lost unnoticed.
    void reject() override;

    // The quote imported last while the program runs (empty: none yet).
    static QString lastImported();

    // Runs the dialog through the interaction service; true when quotes
    // were imported (the quote list is then to be loaded again).
    static bool run(Database &db, const QString &userId, ICommonFunction *function, QWidget *parent);

private:
    void fillSchemeList();
    void setMode(Mode mode);
    void lookUpProvider();
    bool hasSchemes();
    QuoteImportResult importOne(const QString &name);
    void progress(const QString &text);
    void reportFailure(const QuoteImportResult &result);

    Database &db_;
    QString userId_;
    ICommonFunction *function_;
    QuoteSchemeFile schemes_;
    Mode mode_ = Mode::Browse;
    qint64 lastRepaint_ = 0;
};

} // namespace storeroom
