// The search window: drive choice, the search, and the commit of the files taken.
#pragma once

#include "core/commun.h"

#include <QDialog>

namespace kalderyn::ui {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(core::Commun& commun, QWidget* parent = nullptr);

    // TForm1::SpeedButton4Click shows the window with exec() and then reads
    // commun.TestFiles, which the window's commit fills.

private:
    core::Commun& m_commun;
};

} // namespace kalderyn::ui
