#include "drivecombobox.h"

#include "shown.h"

#include <QByteArray>
#include <QStyle>

namespace kalderyn::ui {

namespace {

QIcon kindIcon(const QStyle* style, platform::VolumeKind kind)
{
    switch (kind) {
    case platform::VolumeKind::Optical:
        return style->standardIcon(QStyle::SP_DriveCDIcon);
    case platform::VolumeKind::Removable:
        return style->standardIcon(QStyle::SP_DriveFDIcon);
    case platform::VolumeKind::Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case platform::VolumeKind::Fixed:
        break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace

DriveComboBox::DriveComboBox(platform::VolumeSource& source, QWidget* parent) : QComboBox(parent), m_source(source)
{
}

std::string DriveComboBox::drive() const
{
    if (currentIndex() < 0)
        return {};
    return currentData().toByteArray().toStdString();
}

bool DriveComboBox::setDrive(const std::string& mountPoint)
{
    if (!m_read)
        refresh();
    const int index = findData(QByteArray::fromStdString(mountPoint));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void DriveComboBox::refresh()
{
    m_read = true;
    const std::string chosen = drive();
    clear();
    for (const platform::Volume& volume : m_source.volumes())
        addItem(kindIcon(style(), volume.kind), shownText(platform::volumeLine(volume)),
                QByteArray::fromStdString(volume.mountPoint));
    if (chosen.empty() || !setDrive(chosen))
        setCurrentIndex(count() > 0 ? 0 : -1);
}

void DriveComboBox::showPopup()
{
    // A disc or stick mounted while the window was open shows up here.
    refresh();
    QComboBox::showPopup();
}

} // namespace kalderyn::ui
