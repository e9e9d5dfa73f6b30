#pragma once

#include "BaseForm.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace storeroom {

// "批量处理": takes the point-of-sale system's dishes into the dish list
// (importPosDishes), with its progress.
class TFmDoBatchMenu : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmDoBatchMenu(QWidget *parent = nullptr);

    // "生成"; false after the error box.
    bool generate();

    QPushButton *BtnGenerate = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *LbOutlet = nullptr;
    QLabel *LbCategory = nullptr;
    QLabel *LbDish = nullptr;
    QLabel *LbCode = nullptr;
};

} // namespace storeroom
