#include "unit2.h"

namespace kalderyn::ui {

TForm2::TForm2(core::Commun& commun, QWidget* parent) : QDialog(parent), m_commun(commun)
{
    setObjectName("Form2");
    setWindowTitle(QString::fromUtf8("Recherche des fichiers test"));
}

} // namespace kalderyn::ui
