// The information window: logo, licence and manual pages, the browser link.
#pragma once

#include "core/commun.h"

#include <QDialog>

class QStackedWidget;

namespace kalderyn::ui {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(core::Commun& commun, QWidget* parent = nullptr);

    // Pages 0 "Défaut", 1, 2 and 3 (language choice).
    QStackedWidget* Notebook1 = nullptr;

    // The web-site link; the main window's logo calls it too.
    void Image1Click();

private:
    core::Commun& m_commun;
};

} // namespace kalderyn::ui
