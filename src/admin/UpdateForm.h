#pragma once

#include "BaseForm.h"
#include "LegacyImport.h"

#include <QComboBox>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace storeroom {

struct OutsideConnection;

// A drop-down that fills itself just before it opens (the database list).
class TFillOnOpenCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeOpen;
    void showPopup() override;
};

// The import wizard from the previous store-room system ("数据库升级"):
// welcome, the old database, then the import with one box per part and a
// progress bar. The import itself is LegacyImport (all or nothing); the
// wizard only gathers the connection and shows how far it came.
class TFmUpdate : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmUpdate(QWidget *parent = nullptr);

    QStackedWidget *Pages = nullptr;
    QLabel *LblTitle = nullptr;
    QLabel *LblWelcome = nullptr;
    QLabel *LblNotice = nullptr; // the system is not started
    QCheckBox *ChkAnalyse = nullptr;
    QComboBox *CbDriver = nullptr;
    QComboBox *CbServer = nullptr;
    QPushButton *BtnServers = nullptr;
    QLineEdit *EdUser = nullptr;
    QLineEdit *EdPassword = nullptr;
    TFillOnOpenCombo *CbDatabase = nullptr;
    std::array<QCheckBox *, kLegacyStepCount> ChkSteps{};
    QLabel *LblProgress = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *BtnPrior = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnFinish = nullptr;
    QPushButton *BtnCancel = nullptr;

    void goNext();
    void goPrior();
    // "&D.完成": runs the import, or closes the window after a success.
    void finish();
    // The servers typed before (this workstation), "localhost" first.
    void fillServers();
    // The databases of the server as typed (for SQLite: nothing to list).
    void fillDatabases();
    OutsideConnection connection() const;
    bool importAvailable() const { return available_; }

private:
    void showPage(int page);
    void rememberServer();
    void resetStepBoxes();

    bool available_ = false;
    bool importing_ = false;
};

} // namespace storeroom
