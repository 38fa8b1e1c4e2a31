#include "unit3.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalderyn::ui {

TForm3::TForm3(core::Commun& commun, QWidget* parent) : QDialog(parent), m_commun(commun)
{
    setObjectName("Form3");
    setWindowTitle("Informations");
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName("Notebook1");
    for (int page = 0; page < 4; ++page)
        Notebook1->addWidget(new QWidget(Notebook1));
}

void TForm3::Image1Click() {}

} // namespace kalderyn::ui
